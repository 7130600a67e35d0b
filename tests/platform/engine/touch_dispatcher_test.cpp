/*
 * Checks which delegates a touch dispatcher offers a touch to, in what order, and who hears of the
 * moves, end or cancel that follow. Recording handlers append to one shared log, so a single
 * comparison covers the order of the calls and also shows that nobody else was called. The
 * dispatcher is given plain pointers to them, and each test declares it after its handlers so that
 * it is destroyed first. The last test leaves the dispatcher out and checks the coordinates of a
 * touch by itself.
 */
#include "platform/engine/touch_dispatcher.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/touch.h"

namespace {

using engine::TouchDelegate;
using engine::TouchDispatcher;
using engine::Vec2;

// Logs each event as a word and its name, and answers an offer with the fixed value `claims`. The
// log is borrowed and must outlive the handler.
struct Handler : TouchDelegate {
  Handler(std::string n, bool c, std::vector<std::string>* l) : name(std::move(n)), claims(c), log(l) {}
  bool onTouchBegan(engine::Touch*) override {
    log->push_back("began " + name);
    if (onBegan) onBegan();
    return claims;
  }
  void onTouchMoved(engine::Touch*) override { log->push_back("moved " + name); }
  void onTouchEnded(engine::Touch*) override { log->push_back("ended " + name); }
  void onTouchCancelled(engine::Touch*) override { log->push_back("cancelled " + name); }
  std::string name;
  bool claims;
  std::vector<std::string>* log;
  // Runs in the middle of an offer, after it is logged and before the answer is given, which lets
  // a test change the dispatcher during a dispatch.
  std::function<void()> onBegan;
};

struct Registration {
  const char* name;
  // Lower numbers are asked first: -143 comes before -128.
  int priority;
  bool claims;
  // Counts only together with a claim. In the dialog case `view` has this set but declines, and
  // the offer still goes on to `dialog`.
  bool swallows;
};

struct RoutingCase {
  const char* what;
  std::vector<Registration> handlers;  // in registration order
  std::vector<std::string> expected;   // for a tap: began offers, then ends
};

// The priorities in use: dialog content -142 and below, the dialog's view
// -141, the dialog layer -140, header and tab menus -139, the cat, the gate
// and the tutorial playfield -138, the tab scroll view -129, menus -128.
TEST(TouchDispatcher, RoutesATapByPriorityClaimAndSwallowing) {
  // The second case, traced: content (-142) and view (-141) decline, dialog (-140) claims and
  // swallows, so cat (-138) hears nothing and the end goes to dialog alone.
  const RoutingCase cases[] = {
      {"a dialog button takes the tap before anything",
       {{"menu", -128, true, true}, {"scroll", -129, true, true}, {"cat", -138, true, true},
        {"header", -139, true, true}, {"dialog", -140, true, true}, {"view", -141, false, true},
        {"button", -143, true, true}},
       {"began button", "ended button"}},
      {"the dialog swallows a tap beside its buttons",
       {{"cat", -138, true, true}, {"dialog", -140, true, true}, {"view", -141, false, true},
        {"content", -142, false, true}},
       {"began content", "began view", "began dialog", "ended dialog"}},
      {"without a dialog the cat comes after the header menus",
       {{"scroll", -129, true, true}, {"cat", -138, true, true}, {"header", -139, false, true}},
       {"began header", "began cat", "ended cat"}},
      {"the scroll view comes before ordinary menus",
       {{"menu", -128, true, true}, {"scroll", -129, true, true}, {"cat", -138, false, true}},
       {"began cat", "began scroll", "ended scroll"}},
      {"equal priorities: the newest first",
       {{"gate", -138, true, true}, {"cat", -138, true, true}},
       {"began cat", "ended cat"}},
      {"a non-swallowing claimer lets the offer go on; both get the end",
       {{"watcher", -139, true, false}, {"cat", -138, true, true}, {"menu", -128, true, true}},
       {"began watcher", "began cat", "ended watcher", "ended cat"}},
      {"nobody claims: the end goes nowhere",
       {{"cat", -138, false, true}, {"menu", -128, false, true}},
       {"began cat", "began menu"}},
  };
  for (const RoutingCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> log;
    // Handlers are allocated one by one so that their addresses, which the dispatcher is given,
    // stay valid when the vector grows.
    std::vector<std::unique_ptr<Handler>> handlers;
    TouchDispatcher dispatcher;
    for (const Registration& r : c.handlers) {
      handlers.push_back(std::make_unique<Handler>(r.name, r.claims, &log));
      dispatcher.addTargetedDelegate(handlers.back().get(), r.priority, r.swallows);
    }
    dispatcher.touchBegan(1, Vec2(5, 5), 960);
    dispatcher.touchEnded(1, Vec2(5, 5));
    EXPECT_EQ(log, c.expected);
  }
}

TEST(TouchDispatcher, TheClaimerAloneGetsMovesEndAndCancelOfItsOneTouch) {
  std::vector<std::string> log;
  Handler cat("cat", true, &log), menu("menu", true, &log);
  TouchDispatcher dispatcher;
  dispatcher.addTargetedDelegate(&menu, -128, true);
  dispatcher.addTargetedDelegate(&cat, -138, true);
  dispatcher.touchBegan(1, Vec2(1, 1), 960);
  dispatcher.touchBegan(2, Vec2(9, 9), 960);  // a second finger is ignored
  // Two moves are sent but the log holds one: the finger that was ignored when it came down stays
  // ignored.
  dispatcher.touchMoved(2, Vec2(9, 9));
  dispatcher.touchMoved(1, Vec2(2, 2));
  dispatcher.touchCancelled(1, Vec2(2, 2));
  dispatcher.touchEnded(1, Vec2(2, 2));  // already over
  EXPECT_EQ(log, (std::vector<std::string>{"began cat", "moved cat", "cancelled cat"}));
  // Cancelling finished the touch, and the late end neither reached a handler nor revived it.
  EXPECT_FALSE(dispatcher.hasActiveTouch());
}

TEST(TouchDispatcher, ChangesDuringADispatchTakeEffectAfterIt) {
  std::vector<std::string> log;
  Handler dialog("dialog", false, &log), cat("cat", true, &log), popup("popup", true, &log);
  TouchDispatcher dispatcher;
  dispatcher.addTargetedDelegate(&cat, -138, true);
  dispatcher.addTargetedDelegate(&dialog, -140, true);
  // The dialog is asked before the cat, so the hook removes the cat while its turn is still to
  // come. The popup's -150 would put it first, yet it must wait for the next touch.
  dialog.onBegan = [&] {
    dispatcher.removeDelegate(&cat);
    dispatcher.addTargetedDelegate(&popup, -150, true);
    dialog.onBegan = nullptr;
  };
  dispatcher.touchBegan(1, Vec2(), 960);
  // The cat claimed this touch, but its removal has taken effect by now, so no "ended cat" is
  // logged.
  dispatcher.touchEnded(1, Vec2());
  EXPECT_EQ(log, (std::vector<std::string>{"began dialog", "began cat"}))
      << "the removed cat was still offered this touch; it gets nothing after it";
  EXPECT_FALSE(dispatcher.isRegistered(&cat));

  log.clear();
  // The popup is now asked first and swallows the touch, so the dialog, though still registered,
  // is not asked.
  dispatcher.touchBegan(1, Vec2(), 960);
  dispatcher.touchEnded(1, Vec2());
  EXPECT_EQ(log, (std::vector<std::string>{"began popup", "ended popup"}));
}

TEST(TouchDispatcher, PriorityChangeReordersAndSwitchingOffCancelsTheTouchDown) {
  std::vector<std::string> log;
  Handler a("a", true, &log), b("b", true, &log);
  TouchDispatcher dispatcher;
  dispatcher.addTargetedDelegate(&a, -128, true);
  dispatcher.addTargetedDelegate(&b, -129, true);
  // Moves `a` from behind `b` to ahead of it; without the reordering the log would start with
  // "began b".
  dispatcher.setPriority(&a, -141);
  dispatcher.touchBegan(1, Vec2(), 960);
  // The touch is still down here, so its claimer is told at once that it is cancelled. The end
  // that follows and the new touch made while dispatching is off reach nobody, and switching it on
  // again does not replay them.
  dispatcher.setDispatchEvents(false);
  dispatcher.touchEnded(1, Vec2());
  dispatcher.touchBegan(1, Vec2(), 960);
  dispatcher.setDispatchEvents(true);
  EXPECT_EQ(log, (std::vector<std::string>{"began a", "cancelled a"}));
}

TEST(Touch, ViewCoordinatesRunFromTheTopLeft) {
  // Touches arrive with y running upwards and 960 as the height to flip by: 960 - 860 = 100 now
  // and 960 - 900 = 60 at the start. The delta and the previous location stay unflipped, so moving
  // down from 900 to 860 gives -40.
  engine::Touch touch(1, Vec2(100, 900), 960);
  touch.moveTo(Vec2(130, 860));
  EXPECT_EQ(touch.getLocationInView(), Vec2(130, 100));
  EXPECT_EQ(touch.getStartLocationInView(), Vec2(100, 60));
  EXPECT_EQ(touch.getDelta(), Vec2(30, -40));
  EXPECT_EQ(touch.getPreviousLocation(), Vec2(100, 900));
}

}  // namespace
