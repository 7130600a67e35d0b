// The share dialog and the status tab's share and maker buttons against
// the real host class: the chooser, the host's pick delivered through the
// registered native, the bonus only on result 0, texts and analytics.
#include <jni.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/state/text_util.h"
#include "game/ui/share_dialog.h"
#include "game/ui/status_layer.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/user_default.h"
#include "tests/game/ui/ui_test_fixture.h"
#include "tests/support/host_thread.h"
#include "tests/support/jvm_harness.h"

namespace {

using desktop::HostCall;
using testing_support::takeHostCalls;

struct Closed {
  int count = 0;
  void onClose(engine::Node*) { ++count; }
};

class ShareDialogTest : public ui_test::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    testing_support::jniEnv();
    // Discards host calls made before the test, since the checks below compare the whole recorded
    // list.
    takeHostCalls();
    engine::MainQueue::getInstance()->clear();
    // Uses both placeholders, so the expected text covers the count and the rate together.
    writeConfig(state_test::editedFixture([](picojson::object& root) {
      root["share_text"] = picojson::value(std::string("MUBが***匹、毎秒**匹！"));
    }));
    user()->setMouseCountByTap(123456);
    user()->setFacilityCount(0, 3);
    // Fixes the day of the first birth, from which the label expected in the tracker calls is
    // formatted.
    user()->setDayMouseBornFirst(state_test::kStartSeconds);
    TextUtil::formatYYYYMMDD(label, state_test::kStartSeconds);
    runScene();
  }
  void TearDown() override {
    // Host results still waiting are dropped before the base class tears the game down, so none of
    // them runs later or in the next test.
    engine::MainQueue::getInstance()->clear();
    UiTest::TearDown();
  }

  // The host's UI thread reports the app the player picked.
  static void hostPicksApp() { testing_support::callHostFromOwnThread("onClickShareApp", "()V", nullptr); }

  ShareDialog* open(ShareDialog::DialogType type) {
    ShareDialog* dialog = ShareDialog::create(type);
    EXPECT_NE(dialog, nullptr);
    dialog->setOnCloseListener(&closed, &Closed::onClose);
    dialog->show(director()->getRunningScene());
    settle();
    return dialog;
  }

  // What the template gives for the state set up above: 123456 taps read 12万3456, and three units
  // of facility 0 make 0.3 per second.
  const std::string text = "MUBが12万3456匹、毎秒0.3匹！";
  std::string label;
  Closed closed;
};

// Opening the chooser and picking an app are separate steps, and only the second one grants the
// bonus, closes the dialog and sends the boost event.
TEST_F(ShareDialogTest, TheIncentiveBonusComesOnlyWhenTheHostReportsAPickedApp) {
  ShareDialog* dialog = open(ShareDialog::kIncentiveShare);
  ASSERT_NE(dialog->getShareButton(), nullptr);
  EXPECT_EQ(dialog->getTimeLabel(), nullptr);
  tap(dialog->getShareButton());
  // The extra parentheses keep the commas inside the braces from being taken as macro argument
  // separators.
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{
                                 {"showShareAppList", text, "https://quindle.example/app", "share_1.png"},
                                 {"sendTracker", "share", "twitter", label, "0"},
                             }));
  // The chooser is open (result 2): nothing granted yet, the dialog stays.
  EXPECT_FALSE(game()->getIncentiveShare()->inBonusTime());
  EXPECT_EQ(dialog->getParent(), director()->getRunningScene());

  // The pick comes in on the host's own thread; the tick() after it gives the game a frame in
  // which to handle the result.
  hostPicksApp();
  tick();
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{{"sendTracker", "share_boost", "intent_list_post", label, "0"}}));
  EXPECT_TRUE(game()->getIncentiveShare()->inBonusTime());
  EXPECT_EQ(closed.count, 1);
  EXPECT_FALSE(ModalLayer::isVisibled());
  // The bonus must already be saved at this point, as the restarted game has to find it still
  // running.
  restart();
  EXPECT_TRUE(game()->getIncentiveShare()->inBonusTime());
}

TEST_F(ShareDialogTest, APickAfterTheDialogClosedGrantsNothing) {
  ShareDialog* dialog = open(ShareDialog::kIncentiveShare);
  tap(dialog->getShareButton());
  backKey();
  tick();  // the dialog and its chooser are gone
  // Removes the calls made by opening the chooser, so the empty list below speaks only for the
  // late pick.
  takeHostCalls();
  hostPicksApp();
  tick();
  EXPECT_TRUE(takeHostCalls().empty());
  EXPECT_FALSE(game()->getIncentiveShare()->inBonusTime());
  // The one close comes from the back key; the late pick adds no second.
  EXPECT_EQ(closed.count, 1);
}

TEST_F(ShareDialogTest, OnCoolDownTheIncentiveDialogShowsWhyAndWhenInsteadOfTheButton) {
  // Completing a share starts the cool-down. It has to come before open(), because the dialog is
  // built with either the button or the explanation.
  game()->getIncentiveShare()->completed();
  ShareDialog* dialog = open(ShareDialog::kIncentiveShare);
  EXPECT_EQ(dialog->getShareButton(), nullptr);
  auto* description = static_cast<engine::Label*>(dialog->getDescriptionLabel());
  ASSERT_NE(description, nullptr);
  EXPECT_EQ(description->getString(), game()->getIncentiveShare()->getInvalidDesc());
  std::string when;
  TextUtil::formatTime(when, game()->getIncentiveShare()->getTimeLimit());
  EXPECT_EQ(static_cast<engine::Label*>(dialog->getTimeLabel())->getString(), "回復時刻: " + when);
}

TEST_F(ShareDialogTest, ThePhotoShareAlwaysOffersItsButtonAndEarnsARetake) {
  // Setting the retake time to the start of the test clock makes a retake unavailable, which the
  // next line confirms before the share is asked to earn one.
  user()->setPhotoRetakeTime(state_test::kStartSeconds);
  ASSERT_FALSE(game()->getPhotoRetakeInfo()->canRetake());
  game()->getIncentiveShare()->completed();  // the incentive cool-down does not matter here
  ShareDialog* dialog = open(ShareDialog::kPhotoShare);
  ASSERT_NE(dialog->getShareButton(), nullptr);
  std::string wait;
  // This dialog shows the time left to wait, where the incentive dialog shows the clock time of
  // recovery.
  TextUtil::formatTimeString(wait, game()->getPhotoRetakeInfo()->getTimeLimit());
  EXPECT_EQ(static_cast<engine::Label*>(dialog->getTimeLabel())->getString(), "編集可能まで:   あと" + wait);
  tap(dialog->getShareButton());
  hostPicksApp();
  tick();
  EXPECT_TRUE(game()->getPhotoRetakeInfo()->canRetake());
  EXPECT_EQ(closed.count, 1);
  // The earned retake has to survive a restart as well.
  restart();
  EXPECT_TRUE(game()->getPhotoRetakeInfo()->canRetake());
}

TEST_F(ShareDialogTest, TheStatusTabSharesThroughThePlainSheetAndOpensTheMakersPage) {
  StatusLayer* status = StatusLayer::create();
  ASSERT_NE(status, nullptr);
  director()->getRunningScene()->addChild(status);
  tick();
  takeHostCalls();
  // Called directly with a null sender. This path uses the "share" host call instead of the app
  // chooser and grants no bonus.
  status->onShareButtonClick(nullptr);
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{
                                 {"share", text, "https://quindle.example/app", "share_1.png"},
                                 {"sendTracker", "share", "intent", label, "0"},
                             }));
  EXPECT_FALSE(game()->getIncentiveShare()->inBonusTime());

  // The first click finds no stored address and opens the default page; the second finds the one
  // stored in between. The address must therefore be looked up at each click.
  status->onProductClick(nullptr);
  engine::UserDefault::getInstance()->setStringForKey(StatusLayer::kProductUrlKey, "https://maker.example/kit");
  status->onProductClick(nullptr);
  EXPECT_EQ(takeHostCalls(), (std::vector<HostCall>{{"launchBrowser", StatusLayer::kDefaultProductUrl},
                                                    {"launchBrowser", "https://maker.example/kit"}}));
}

}  // namespace
