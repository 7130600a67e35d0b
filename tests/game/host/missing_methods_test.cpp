// The bridges against a host class that has none of their methods: each
// writes "ERROR" to the log and does nothing more.
#include <functional>

#include <gtest/gtest.h>

#include "game/host/ad_util.h"
#include "game/host/analytics_helper.h"
#include "game/host/host_notification_sink.h"
#include "game/host/local_notification.h"
#include "game/host/platform_utils.h"
#include "game/host/share_channels.h"
#include "tests/game/host/host_test_support.h"
#include "tests/game/state/state_test_fixture.h"
#include "tests/support/jvm_harness.h"

namespace {

// Calls the bridges one by one and counts log lines, which tells three outcomes apart: a miss that
// is logged, a skip that stays silent, and a miss after which no target or path is remembered. The
// fixture obtains a JNI environment and empties the resource path cache before a test body runs,
// so a path found earlier cannot answer in place of the host. The tests then deliver late results
// by hand to show that no callback is still registered.
class MissingMethodsTest : public state_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    testing_support::jniEnv();
    PlatformUtils::clearResourcePathCache();
  }
};

struct ShareListener {
  int results = 0;
  void onShareResult(Share*, ShareResult) { ++results; }
};

TEST_F(MissingMethodsTest, EachBridgeLogsErrorAndDoesNothingMore) {
  // The notification case captures this string by reference and passes its address, so it has to
  // outlive the loop that runs the cases.
  const std::string text = "x";
  const struct {
    const char* name;
    std::function<void()> call;
  } cases[] = {
      {"icon ads", [] { AdUtil::setIconAdVisibility(true); }},
      {"banner", [] { AdUtil::setBannerAdVisibility(true); }},
      {"wall button", [] { AdUtil::setWallAdsButtonVisibility(false); }},
      {"interstitial", [] { AdUtil::showInterstitialAds(); }},
      {"wall init", [] { AdUtil::initWallAds(); }},
      {"interstitial init", [] { AdUtil::initInterstitialAds(); }},
      {"banner height", [] { EXPECT_EQ(AdUtil::getBannerHeight(), 100); }},
      {"wall ad", [] { AdUtil::changeWallAd(0); }},
      {"tracker", [] { AnalyticsHelper::sendTracker("a", "b", "c", 1); }},
      {"notification", [&] { LocalNotification::show(&text, 1, 2, nullptr); }},
      {"browser", [] { PlatformUtils::launchBrowser("u"); }},
      {"finish dialog", [] { PlatformUtils::showFinishDialog("t", "m"); }},
      {"end dialog", [] { PlatformUtils::showEndDialog(); }},
      {"screen on", [] { PlatformUtils::keepScreenOn(false); }},
      {"share sheet", [] { AndroidIntent().share("t", "u", "i"); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new capture for each case keeps the expected count at 1; a shared one would already hold 2
    // at the second case.
    host_test::LogLines log;
    c.call();
    EXPECT_EQ(log.count("ERROR"), 1);
    // A failed JNI method lookup leaves a Java exception pending, and most JNI calls are not
    // allowed until it is cleared.
    EXPECT_FALSE(testing_support::jniEnv()->ExceptionCheck());
  }
}

TEST_F(MissingMethodsTest, CancelIsSkippedWithoutALogLine) {
  host_test::LogLines log;
  LocalNotification::cancel(100);
  HostNotificationSink::install();
  game()->cancelNotification();
  // The sink is installed statically, so it is taken out again before later tests can reach it.
  GameData::setNotificationSink(nullptr);
  EXPECT_TRUE(log.lines.empty());
}

TEST_F(MissingMethodsTest, ResourcePathFallsBackToTheFilesDirectoryUncached) {
  host_test::LogLines log;
  EXPECT_EQ(PlatformUtils::getResourceFilePath(), dir() + "res/");
  EXPECT_EQ(PlatformUtils::getResourceFilePath(), dir() + "res/");
  EXPECT_EQ(log.count("ERROR"), 2);  // asked again: nothing was cached
}

TEST_F(MissingMethodsTest, DialogAndChooserRememberNothing) {
  host_test::LogLines log;
  host_test::CountedTarget target;
  PlatformUtils::showDialog("t", "m", &target, &host_test::CountedTarget::onClose);
  EXPECT_FALSE(PlatformUtils::hasDialogListener());
  // The target starts with one reference, so 1 here means that the failed call kept none.
  EXPECT_EQ(target.references, 1);
  PlatformUtils::deliverDialogClosed(1);
  EXPECT_EQ(target.closes, 0);

  ShareListener listener;
  AndroidIntentList chooser;
  chooser.setListener(&listener, &ShareListener::onShareResult);
  chooser.share("t", "u", "i");
  EXPECT_EQ(AndroidIntentList::pending(), nullptr);
  AndroidIntentList::deliverAppPicked();
  EXPECT_EQ(listener.results, 0);
  // One line comes from the dialog and one from the chooser; the two late deliveries add none.
  EXPECT_EQ(log.count("ERROR"), 2);
}

}  // namespace
