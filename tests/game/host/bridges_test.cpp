// The bridges against the real host class, in a VM with -Xcheck:jni.
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/host/ad_util.h"
#include "game/host/analytics_helper.h"
#include "game/host/host_call.h"
#include "game/host/host_notification_sink.h"
#include "game/host/local_notification.h"
#include "game/host/platform_utils.h"
#include "game/host/share_channels.h"
#include "game/state/schedule_file.h"
#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/engine/main_queue.h"
#include "tests/game/host/host_test_support.h"
#include "tests/game/state/state_test_fixture.h"
#include "tests/support/host_thread.h"
#include "tests/support/jvm_harness.h"

namespace {

using desktop::HostCall;
using testing_support::takeHostCalls;

// Checks the calls between the game and the Android host class in both directions. Going out, a
// test calls a bridge and compares the host methods recorded since the last takeHostCalls(), which
// also empties the record. Coming in, the helpers call the host's entry points from a separate
// thread, and the effect appears only once the main queue is drained. The record, the queue and
// the resource path cache outlive a single test, so SetUp clears all three; otherwise a path
// cached by one test would hide the host call that another expects.
class BridgesTest : public state_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    testing_support::jniEnv();
    takeHostCalls();
    engine::MainQueue::getInstance()->clear();
    PlatformUtils::clearResourcePathCache();
  }
  void TearDown() override {
    engine::MainQueue::getInstance()->clear();
    StateTest::TearDown();
  }

  static void callFromHostThread(const char* name, const char* signature, const jvalue* args) {
    testing_support::callHostFromOwnThread(name, signature, args);
  }
  static void hostClosesDialog(int result) {
    jvalue arg;
    arg.i = result;
    callFromHostThread("onCloseMessageDialog", "(I)V", &arg);
  }
  static void hostPicksApp() { callFromHostThread("onClickShareApp", "()V", nullptr); }
  static size_t drainMainQueue() { return engine::MainQueue::getInstance()->drain(); }
  // Sets a value on the host class through a static method taking one argument. The local
  // reference is deleted by hand because this native thread does not return to Java, which would
  // free it. The final takeHostCalls() also throws away whatever was recorded earlier, so check
  // earlier calls before using this.
  static void callHostSetter(const char* name, const char* signature, jvalue arg) {
    JNIEnv* env = testing_support::jniEnv();
    jclass cls = env->FindClass(android_host::kHostActivityClass);
    env->CallStaticVoidMethodA(cls, env->GetStaticMethodID(cls, name, signature), &arg);
    env->DeleteLocalRef(cls);
    takeHostCalls();
  }
};

// Keeps each reported result with the channel that sent it, in order of arrival. In the tests
// below, 2 arrives when the text is handed over and 0 when an app is picked.
struct ShareListener {
  std::vector<std::pair<const Share*, int>> results;
  void onShareResult(Share* share, ShareResult result) { results.emplace_back(share, result); }
};

TEST_F(BridgesTest, EveryBridgeReachesItsHostMethodWithoutJniWarnings) {
  const std::string text = "MUBが増えた🐭✨";
  const std::string sound = "cat_play";
  // Each case lists the exact host calls it must cause, with arguments as text. An empty list
  // means that the bridge must reach no host method at all.
  struct Case {
    const char* name;
    std::function<void()> call;
    std::vector<HostCall> expected;
  } cases[] = {
      {"icon ads", [] { AdUtil::setIconAdVisibility(true); }, {{"setIconAdVisibility", "true"}}},
      {"banner", [] { AdUtil::setBannerAdVisibility(false); }, {{"setBannerAdVisibility", "false"}}},
      {"wall button", [] { AdUtil::setWallAdsButtonVisibility(true); }, {{"setWallAdsButtonVisibility", "true"}}},
      {"interstitial", [] { AdUtil::showInterstitialAds(); }, {{"showInterstitialAds"}}},
      {"wall init", [] { AdUtil::initWallAds(); }, {{"initWallAds", "60", "40"}}},
      {"interstitial init", [] { AdUtil::initInterstitialAds(); }, {{"initInterstitialAds", "70", "30"}}},
      {"banner init", [] { AdUtil::initBannerAds(); }, {}},
      {"banner height", [] { EXPECT_EQ(AdUtil::getBannerHeight(), 100); }, {{"getBannerHeight"}}},
      {"wall ad 0", [] { AdUtil::changeWallAd(2); }, {{"setWallAdAMoAd", "2"}}},
      {"tracker", [] { AnalyticsHelper::sendTracker("share", "intent", "20260305", 0); },
       {{"sendTracker", "share", "intent", "20260305", "0"}}},
      {"notification", [&] { LocalNotification::show(&text, 600, 100, &sound); },
       {{"showLocalNotification", text, "600", "100", "cat_play"}}},
      {"notification without sound", [&] { LocalNotification::show(&text, 5, 0, nullptr); },
       {{"showLocalNotification", text, "5", "0", ""}}},
      {"cancel", [] { LocalNotification::cancel(1003); }, {{"cancelLocalNotification", "1003"}}},
      {"cancel all", [] { LocalNotification::cancelAll(); }, {}},
      {"browser", [] { PlatformUtils::launchBrowser("https://quindle.example/"); },
       {{"launchBrowser", "https://quindle.example/"}}},
      {"app store", [] { PlatformUtils::showAppStore("https://quindle.example/store"); },
       {{"launchBrowser", "https://quindle.example/store"}}},
      {"finish dialog", [] { PlatformUtils::showFinishDialog("通信エラー", "終了します"); },
       {{"showFinishDialog", "通信エラー", "終了します"}}},
      {"end dialog", [] { PlatformUtils::showEndDialog(); }, {{"showEndDialog"}}},
      {"screen on", [] { PlatformUtils::keepScreenOn(true); }, {{"keepScreenOn", "true"}}},
      {"reward", [] { PlatformUtils::showReward(); }, {}},
      {"message dialog", [] { PlatformUtils::showDialog("", "ボーナス🎁", nullptr, nullptr); },
       {{"showMessageDialog", "", "ボーナス🎁"}}},
      {"resource path", [] { EXPECT_EQ(PlatformUtils::getResourceFilePath(), ""); }, {{"getResourceFilePath"}}},
      {"share sheet", [&] { AndroidIntent().share(text.c_str(), "https://q.example", "/tmp/a.png"); },
       {{"share", text, "https://q.example", "/tmp/a.png"}}},
      {"chooser", [&] { AndroidIntentList().share(text.c_str(), "https://q.example", "/tmp/a.png"); },
       {{"showShareAppList", text, "https://q.example", "/tmp/a.png"}}},
      {"other channels", [] {
         // These three channels must leave no trace on the host, whatever they are given.
         Facebook().share("a", "b", "c");
         Twitter().share("a", "b", "c");
         Line().share("a", "b", "c");
       }, {}},
  };
  // Capturing starts before the first bridge call, so that warnings printed by the JNI checks
  // during the calls are caught.
  host_test::CapturedOutput output;
  std::vector<std::vector<HostCall>> seen;
  for (const Case& c : cases) {
    c.call();
    // Taking the record after every case ties each host call to the case that made it. The
    // comparison waits until the capture has finished.
    seen.push_back(takeHostCalls());
  }
  // Many calls in a row: a leaked local reference shows as a JNI warning.
  for (int i = 0; i < 600; ++i) AnalyticsHelper::sendTracker("a", "b", "c", i);
  ASSERT_EQ(takeHostCalls().size(), 600u);
  const std::string jvmOutput = output.finish();
  EXPECT_EQ(jvmOutput.find("WARNING"), std::string::npos) << jvmOutput;
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], cases[i].expected) << cases[i].name;
  // A Java exception left pending by a bridge would fail here even if its host call was recorded
  // correctly.
  EXPECT_FALSE(testing_support::jniEnv()->ExceptionCheck());
}

TEST_F(BridgesTest, HostAnswersComeBack) {
  jvalue height;
  height.i = 57;
  callHostSetter("setBannerHeight", "(I)V", height);
  EXPECT_EQ(AdUtil::getBannerHeight(), 57);
  // The height goes back to 100, the value the table test expects, because the host class keeps it
  // after this test. This setter call also drops the record of getBannerHeight, so the wall ad
  // comparison below sees one call only.
  height.i = 100;
  callHostSetter("setBannerHeight", "(I)V", height);

  forceDraw(2147483647L);  // roll 98: the second wall network
  // The table test expects setWallAdAMoAd from this same function; the forced draw must lead to
  // the other network.
  AdUtil::changeWallAd(1);
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{{"setWallAdImobile", "1"}}));

  // A null answer is not cached; a path is, and the host is asked once.
  EXPECT_EQ(PlatformUtils::getResourceFilePath(), "");
  JNIEnv* env = testing_support::jniEnv();
  host_bridge::JavaString path(env, "/data/ねこ/res/");
  jvalue arg;
  arg.l = path.get();
  callHostSetter("setResourcePath", "(Ljava/lang/String;)V", arg);
  EXPECT_EQ(PlatformUtils::getResourceFilePath(), "/data/ねこ/res/");
  EXPECT_EQ(PlatformUtils::getResourceFilePath(), "/data/ねこ/res/");
  // The setter dropped the record of the earlier null answer. Of the two reads since then, the
  // first asked the host and the second came from the cache, which leaves one call.
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{{"getResourceFilePath"}}));
  // SetUp clears the cache on the game's side only, so the host's own value is put back to null
  // here for later tests.
  arg.l = nullptr;
  callHostSetter("setResourcePath", "(Ljava/lang/String;)V", arg);
}

TEST_F(BridgesTest, DialogCloseIsQueuedToTheMainThreadAndTheTargetLivesUntilThen) {
  host_test::CountedTarget first;
  host_test::CountedTarget second;
  // A target starts with one reference, its own, and the open dialog adds the second.
  PlatformUtils::showDialog("", "one", &first, &host_test::CountedTarget::onClose);
  EXPECT_EQ(first.references, 2);  // retained while the dialog is open
  PlatformUtils::showDialog("", "two", &second, &host_test::CountedTarget::onClose);
  EXPECT_EQ(first.references, 1);  // replaced: released
  EXPECT_EQ(second.references, 2);
  takeHostCalls();

  hostClosesDialog(3);  // from the host's own thread
  EXPECT_EQ(second.closes, 0);  // nothing runs on the host's thread
  // Exactly one piece of work was queued by the close. Draining runs it on this thread, and only
  // the target of the latest dialog is told.
  EXPECT_EQ(drainMainQueue(), 1u);
  EXPECT_EQ(first.closes, 0);
  EXPECT_EQ(second.closes, 1);
  EXPECT_EQ(second.lastResult, 3);
  EXPECT_EQ(second.lastNode, &second);
  // The dialog's reference is still held during the callback and given up afterwards, so the count
  // is 2 inside and 1 here. Releasing it first could destroy a target while its own callback runs.
  EXPECT_EQ(second.referencesDuringClose, 2);
  EXPECT_EQ(second.references, 1);
  EXPECT_FALSE(PlatformUtils::hasDialogListener());

  hostClosesDialog(4);  // a second close runs nothing
  drainMainQueue();
  EXPECT_EQ(second.closes, 1);
}

TEST_F(BridgesTest, ChooserReportsHandedAtOnceAndPickedOnce) {
  ShareListener listener;
  // The chooser is held by pointer because the test destroys it halfway, while a pick is still
  // outstanding.
  auto chooser = std::make_unique<AndroidIntentList>();
  chooser->setListener(&listener, &ShareListener::onShareResult);
  chooser->share("t", "u", "i");
  ASSERT_EQ(listener.results.size(), 1u);
  // The result 2 arrives inside share() itself, with no draining of the queue, and the chooser
  // then stays pending until an app is picked.
  EXPECT_EQ(listener.results[0], (std::pair<const Share*, int>(chooser.get(), 2)));
  EXPECT_EQ(AndroidIntentList::pending(), chooser.get());
  hostPicksApp();
  // The pick came from the host's thread, so it is still waiting in the queue and the count has
  // not moved.
  EXPECT_EQ(listener.results.size(), 1u);
  drainMainQueue();
  ASSERT_EQ(listener.results.size(), 2u);
  EXPECT_EQ(listener.results[1].second, 0);
  // The first pick used up the pending chooser, so another one adds nothing.
  hostPicksApp();
  drainMainQueue();
  EXPECT_EQ(listener.results.size(), 2u);

  // A chooser destroyed before the pick is forgotten with it.
  chooser->share("t", "u", "i");
  chooser.reset();
  EXPECT_EQ(AndroidIntentList::pending(), nullptr);
  hostPicksApp();
  drainMainQueue();
  // Two results came from the first share and its pick, and the third from handing over the second
  // share. The pick after the chooser's destruction adds none.
  EXPECT_EQ(listener.results.size(), 3u);

  AndroidIntent sheet;
  sheet.setListener(&listener, &ShareListener::onShareResult);
  sheet.share("t", "u", "i");
  EXPECT_EQ(listener.results.back().second, 2);
  Twitter twitter;
  twitter.setListener(&listener, &ShareListener::onShareResult);
  twitter.share("t", "u", "i");
  // The share sheet added the fourth result, and the Twitter channel reports nothing to its
  // listener.
  EXPECT_EQ(listener.results.size(), 4u);
  EXPECT_STREQ(twitter.getName(), "twitter");
  EXPECT_STREQ(sheet.getName(), "intent");
  EXPECT_STREQ(AndroidIntentList().getName(), "intent_list");
  takeHostCalls();
}

TEST_F(BridgesTest, GameNotificationsReachTheHost) {
  user()->setNekojarashiCount(1);
  // The game data is dropped before the schedule file is written, so what was in memory before
  // cannot stand in for the file's contents.
  GameData::destroyInstance();
  ASSERT_TRUE(schedule_file::write(dir() + schedule_file::kFileName,
                                   {{state_test::kStartSeconds + 100, 0}, {state_test::kStartSeconds + 200, 1}}));
  HostNotificationSink::install();
  game()->scheduleNotification();
  GameData::setNotificationSink(nullptr);
  game()->scheduleNotification();  // nothing without a sink
  // Two records and not four show that the second scheduleNotification(), made without a sink,
  // reached nobody.
  const auto shown = takeHostCalls();
  ASSERT_EQ(shown.size(), 2u);  // no production: the visits alone
  // After the text come the delay and the notification id. The visit at start + 100 gives a delay
  // of 100 seconds under id 100; the one at start + 200 gives 200 seconds under id 300.
  EXPECT_EQ(shown[0], (HostCall{"showLocalNotification", "往復ビンタマシーン起動！REZEを追い払いました！", "100", "100",
                                "cat_play"}));
  EXPECT_EQ(shown[1], (HostCall{"showLocalNotification", "REZE襲来！あなたの種（MUB）を守らねば！！", "200", "300",
                                "pimroy_help"}));
  // The sink was set to null above, so it must be installed again or the cancellations would not
  // reach the host. It is removed once more afterwards, as it would otherwise stay in place for
  // later tests.
  HostNotificationSink::install();
  game()->cancelNotification();
  GameData::setNotificationSink(nullptr);
  std::vector<std::string> cancelled;
  // Element 0 of a recorded call is the method name, so the cancelled id is element 1.
  for (const auto& call : takeHostCalls()) cancelled.push_back(call.at(1));
  // Both visit ids used above, 100 and 300, come first. The other ids are cancelled as well,
  // although nothing was shown under them in this test.
  EXPECT_EQ(cancelled, (std::vector<std::string>{"100", "300", "1000", "1001", "1002", "1003", "0"}));
}

}  // namespace
