/*
 * Registers closures under a target address and a name, posts names, and compares the order in
 * which the closures ran. A post runs its observers before it returns, so `seen` can be checked
 * straight after it. Changes made from inside an observer are covered as well.
 */
#include "platform/engine/notification_center.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::NotificationCenter;

TEST(NotificationCenter, ObserversRunInRegistrationOrderBeforePostReturns) {
  NotificationCenter nc;
  std::vector<std::string> seen;
  // The integers are never read; their addresses serve as distinct targets.
  int a = 0, b = 0, c = 0;
  nc.addObserver(&a, "item_unlocked", [&] { seen.push_back("a"); });
  nc.addObserver(&b, "app_suspend", [&] { seen.push_back("b-suspend"); });
  nc.addObserver(&c, "item_unlocked", [&] { seen.push_back("c"); });
  nc.addObserver(&b, "item_unlocked", [&] { seen.push_back("b"); });
  nc.postNotification("item_unlocked");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c", "b"}));
  // Clears `b` under both names at once, so the later app_suspend post reaches nobody.
  nc.removeAllObservers(&b);
  seen.clear();
  nc.postNotification("item_unlocked");
  nc.postNotification("app_suspend");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(nc.observerCount("item_unlocked"), 2u);
}

TEST(NotificationCenter, ChangesDuringAPost) {
  NotificationCenter nc;
  std::vector<std::string> seen;
  int a = 0, b = 0, c = 0, d = 0;
  nc.addObserver(&a, "n", [&] {
    seen.push_back("a");
    nc.removeObserver(&b, "n");      // later in this post: skipped
    nc.addObserver(&d, "n", [&] { seen.push_back("d"); });  // waits for the next post
    nc.removeAllObservers(&a);       // itself: safe
  });
  nc.addObserver(&b, "n", [&] { seen.push_back("b"); });
  nc.addObserver(&c, "n", [&] { seen.push_back("c"); });
  nc.postNotification("n");
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));
  seen.clear();
  // `a` and `b` are gone by now, and `d` was registered after `c`, so it runs last.
  nc.postNotification("n");
  EXPECT_EQ(seen, (std::vector<std::string>{"c", "d"}));
}

TEST(NotificationCenter, UnknownNamesAndTargetsAreHarmless) {
  NotificationCenter nc;
  int a = 0;
  nc.removeAllObservers(&a);
  nc.removeObserver(&a, "x");
  nc.postNotification("nobody");
  EXPECT_EQ(nc.observerCount("nobody"), 0u);
}

}  // namespace
