// The main scene: header, badges, music, tab bar with its tutorial locks
// and ad calls, tutorial clear bonuses, back key and leaving the scene.
#include <string>
#include <vector>

#include "game/host/platform_utils.h"
#include "game/scenes/hello_world.h"
#include "game/ui/sound_manager.h"
#include "game/state/user_data.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/label.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/scroll_view.h"
#include "platform/engine/sprite.h"
#include "tests/game/scenes/scenes_fixture.h"

namespace {

using scenes_test::HostCall;
using scenes_test::ScenesTest;

// Puts the main scene on the fixture's stage and checks what it shows, plays and asks of the host.
// A test sets up the user data, calls show() to build the scene at a tutorial step and run its
// first tick, then changes the game state or calls the scene directly. Label, badge and music
// checks that follow such a change come after a tick, while tab locks and the shop badge's flag
// are checked at once. The audio and host logs are shared by the whole test, so they are emptied
// before the step whose calls matter.
class MainSceneTest : public ScenesTest {
 protected:
  // The main scene on the stage for a player at the tutorial step.
  HelloWorld* show(int step) {
    // The step is set before the scene is built, so construction and the first tick both see it;
    // the tab locks and the first creature depend on this.
    UserData::getInstance()->setTutorialStep(step);
    engine::Scene* scene = HelloWorld::scene();
    director()->runWithScene(scene);
    tick();
    // Reading the host calls also empties their log, so the result is dropped here to leave a test
    // with just the calls it causes itself.
    hostCalls();
    audio_->clearCalls();
    return runningLayer<HelloWorld>();
  }
  // Writes the step straight into the user data. The tab lock test uses TutorialInfo::nextStep()
  // instead, because it expects the tabs and the bonus dialog to react without a tick.
  static void setStep(int step) { UserData::getInstance()->setTutorialStep(step); }
  static unsigned toggleIndex(HelloWorld* main, int tab) { return main->getTabToggle(tab)->getSelectedIndex(); }
  static bool toggleEnabled(HelloWorld* main, int tab) { return main->getTabToggle(tab)->isEnabled(); }
};

TEST_F(MainSceneTest, FirstFrameWritesTheCountAndTheRate) {
  HelloWorld* main = show(TutorialInfo::kDoneStep);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(main->getRateLabel()->getString(), "0.0 /秒") << "the rate is written even at 0";
  EXPECT_EQ(main->getCountLabel()->getString(), "0 匹");
  EXPECT_TRUE(main->getRateLabel()->isVisible());
}

TEST_F(MainSceneTest, FirstCreatureIsGivenEarlyInTheTutorial) {
  HelloWorld* main = show(1);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(GameData::getInstance()->getNumberOfMouse(), 1u);
  EXPECT_EQ(main->getCountLabel()->getString(), "1 匹");
  EXPECT_FALSE(main->getRateLabel()->isVisible()) << "no rate before step 5";
  setStep(5);
  tick();
  EXPECT_TRUE(main->getRateLabel()->isVisible());
}

TEST_F(MainSceneTest, MusicFollowsTheCat) {
  HelloWorld* main = show(7);
  ASSERT_NE(main, nullptr);
  EXPECT_EQ(audio_->currentMusic(), "sounds/bgm_mouse.mp3");
  EXPECT_EQ(main->getMusicState(), HelloWorld::kMusicMouse);
  EXPECT_FALSE(main->getHomeBadge()->isVisible());

  setStep(8);  // the tutorial's scripted cat comes in
  tick();
  EXPECT_EQ(audio_->currentMusic(), "sounds/bgm_cat.mp3");
  EXPECT_TRUE(main->getHomeBadge()->isVisible());
  EXPECT_EQ(main->getHomeBadge()->getOpacity(), 0) << "the badge fades in";
  tick(30);
  EXPECT_EQ(main->getHomeBadge()->getOpacity(), 255);

  // The log is compared whole and in order below, so the calls that started the cat's track must
  // be gone first.
  audio_->clearCalls();
  setStep(11);  // the cat has gone
  tick();
  EXPECT_EQ(audio_->calls(), (std::vector<std::string>{"stopMusic", "playMusic sounds/bgm_mouse.mp3 loop"}))
      << "the creature track restarts from its beginning";
  EXPECT_FALSE(main->getHomeBadge()->isVisible());

  // Unlike a pause, a track that ended by itself must be noticed on the next tick and started
  // again with the same two calls.
  audio_->clearCalls();
  audio_->finishMusic();  // the track stopped by itself
  tick();
  EXPECT_EQ(audio_->calls(), (std::vector<std::string>{"stopMusic", "playMusic sounds/bgm_mouse.mp3 loop"}));
}

TEST_F(MainSceneTest, MusicPausedByTheGameIsLeftAlone) {
  HelloWorld* main = show(TutorialInfo::kDoneStep);
  ASSERT_NE(main, nullptr);
  // Paused before the log is cleared, so the pause itself is not counted; three ticks must then
  // add no call, neither a stop nor a restart.
  SoundManager::getInstance()->pauseBgm();
  audio_->clearCalls();
  tick(3);
  EXPECT_TRUE(audio_->calls().empty());
  SoundManager::getInstance()->resumeBgm();
}

TEST_F(MainSceneTest, TutorialLocksAndOpensTheTabs) {
  HelloWorld* main = show(11);
  ASSERT_NE(main, nullptr);
  for (int tab : {GameData::TAB_SHOP, GameData::TAB_STATUS}) {
    EXPECT_EQ(toggleIndex(main, tab), HelloWorld::kToggleLocked);
    EXPECT_FALSE(toggleEnabled(main, tab));
  }
  EXPECT_EQ(toggleIndex(main, GameData::TAB_HOME), HelloWorld::kToggleSelected);

  // Step 12 opens the status tab alone; the shop stays locked until step 14. No tick runs before
  // the toggles are read.
  GameData::getInstance()->getTutorialInfo()->nextStep();  // 12
  EXPECT_EQ(toggleIndex(main, GameData::TAB_STATUS), HelloWorld::kToggleUnselected);
  EXPECT_TRUE(toggleEnabled(main, GameData::TAB_STATUS));
  EXPECT_EQ(toggleIndex(main, GameData::TAB_SHOP), HelloWorld::kToggleLocked);
  std::vector<HostCall> dialogs = callsNamed(hostCalls(), "showMessageDialog");
  ASSERT_EQ(dialogs.size(), 1u);
  // A host call holds its name at index 0 and its arguments after it, so index 2 is the second
  // argument, the message.
  EXPECT_EQ(dialogs[0][2], GameData::getInstance()->getTutorialInfo()->getTutorialBonusMessage(0));
  // Counted while the dialog is still open, so a bonus given on showing it instead of on closing
  // it would fail the check below.
  const unsigned long long before = GameData::getInstance()->getNumberOfMouse();
  PlatformUtils::deliverDialogClosed(0);
  EXPECT_GT(GameData::getInstance()->getNumberOfMouse(), before) << "the clear bonus is given on close";

  GameData::getInstance()->getTutorialInfo()->nextStep();  // 13
  GameData::getInstance()->getTutorialInfo()->nextStep();  // 14
  EXPECT_EQ(toggleIndex(main, GameData::TAB_SHOP), HelloWorld::kToggleUnselected);
  EXPECT_TRUE(toggleEnabled(main, GameData::TAB_SHOP));
  // The flag is up as soon as the step changes, but the badge is checked only after a tick has
  // run.
  EXPECT_TRUE(main->getShopBadgeFlag());
  tick();
  EXPECT_TRUE(main->getShopBadge()->isVisible());
}

TEST_F(MainSceneTest, ItemUnlockedRaisesTheShopBadgeOnlyAfterTheTutorial) {
  HelloWorld* main = show(10);
  ASSERT_NE(main, nullptr);
  // The same notification is posted twice, at step 10 and after the tutorial, so only the step can
  // explain the different result. The observer runs inside the post, hence no tick.
  engine::NotificationCenter::getInstance()->postNotification("item_unlocked");
  EXPECT_FALSE(main->getShopBadgeFlag());
  setStep(TutorialInfo::kDoneStep);
  engine::NotificationCenter::getInstance()->postNotification("item_unlocked");
  EXPECT_TRUE(main->getShopBadgeFlag());
  main->changeTab(GameData::TAB_SHOP);
  EXPECT_FALSE(main->getShopBadgeFlag()) << "opening the shop clears it";
}

TEST_F(MainSceneTest, ChangingTabsCallsTheAdsAndTappingTheSameTabDrawsNothingNew) {
  HelloWorld* main = show(TutorialInfo::kDoneStep);
  ASSERT_NE(main, nullptr);
  main->onTabChanged(main->getTabToggle(GameData::TAB_STATUS));
  EXPECT_EQ(main->getCurrentTab(), GameData::TAB_STATUS);
  EXPECT_EQ(GameData::getInstance()->getTab(), GameData::TAB_STATUS);
  EXPECT_TRUE(main->getTabLayer(GameData::TAB_STATUS)->isVisible());
  EXPECT_FALSE(main->getTabLayer(GameData::TAB_HOME)->isVisible());
  EXPECT_FLOAT_EQ(main->getTabToggle(GameData::TAB_STATUS)->getScale(), 0.95f);
  std::vector<HostCall> calls = hostCalls();
  // Hiding the icon ad must be the very first host call of a tab change.
  EXPECT_EQ(calls.front(), (HostCall{"setIconAdVisibility", "false"}));
  EXPECT_EQ(callsNamed(calls, "showInterstitialAds").size(), 1u);
  // Either of the two wall ads may be chosen, so their calls are added up: exactly one in total.
  EXPECT_EQ(callsNamed(calls, "setWallAdAMoAd").size() + callsNamed(calls, "setWallAdImobile").size(), 1u);
  EXPECT_EQ(audio_->playingEffects().size(), 1u) << "the tap sound";

  // The status tab is already current, so this tap asks for no interstitial and no wall ad, yet
  // still sends the banner's visibility once.
  main->onTabChanged(main->getTabToggle(GameData::TAB_STATUS));
  calls = hostCalls();
  EXPECT_TRUE(callsNamed(calls, "showInterstitialAds").empty());
  EXPECT_EQ(callsNamed(calls, "setWallAdAMoAd").size() + callsNamed(calls, "setWallAdImobile").size(), 0u);
  EXPECT_EQ(callsNamed(calls, "setBannerAdVisibility"), (std::vector<HostCall>{{"setBannerAdVisibility", "true"}}));
  tick(30);
  EXPECT_FLOAT_EQ(main->getTabToggle(GameData::TAB_STATUS)->getScale(), 1.f);
}

TEST_F(MainSceneTest, BonusTimeMakesTheRatePulseRed) {
  HelloWorld* main = show(TutorialInfo::kDoneStep);
  ASSERT_NE(main, nullptr);
  UserData::getInstance()->setBonusTimeByShare(1.0);
  tick();
  engine::Label* rate = main->getRateLabel();
  EXPECT_EQ(rate->getColor(), engine::Color3B(255, 0, 0));
  EXPECT_NE(rate->getActionByTag(HelloWorld::kBonusActionTag), nullptr);
  // The pulse can end at any point of its scaling, so colour, scale and the tagged action are all
  // checked to be back at rest.
  tick(70);  // the bonus second runs out
  EXPECT_EQ(rate->getColor(), engine::Color3B(255, 255, 255));
  EXPECT_FLOAT_EQ(rate->getScale(), 1.f);
  EXPECT_EQ(rate->getActionByTag(HelloWorld::kBonusActionTag), nullptr);
}

TEST_F(MainSceneTest, BackKeyAsksTheHostUnlessADialogIsUp) {
  HelloWorld* main = show(TutorialInfo::kDoneStep);
  ASSERT_NE(main, nullptr);
  director()->handleBackKey();
  EXPECT_EQ(callsNamed(hostCalls(), "showEndDialog").size(), 1u);
  // With the query answering true, the same key press must send the host nothing.
  main_tabs::setDialogShownQuery([] { return true; });
  director()->handleBackKey();
  EXPECT_TRUE(callsNamed(hostCalls(), "showEndDialog").empty());
}

TEST_F(MainSceneTest, LeavingWritesThePlanAndTheNextSceneAppliesTheTimeAway) {
  // Five of facility 0 give the game some production; without it the hour away below would add no
  // creatures.
  UserData::getInstance()->setFacilityCount(0, 5);
  ASSERT_NE(show(TutorialInfo::kDoneStep), nullptr);
  // Removed after the scene is up, so finding the file later proves that leaving the scene wrote
  // it.
  engine::FileUtils::removeFile(dir() + "schedule.txt");
  director()->replaceScene(engine::Scene::create());
  tick(2);
  EXPECT_TRUE(GameData::getInstance()->getExitFlag());
  EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(dir() + "schedule.txt"));
  EXPECT_EQ(engine::NotificationCenter::getInstance()->observerCount("item_unlocked"), 0u);

  const unsigned long long before = GameData::getInstance()->getNumberOfMouse();
  setNow(state_test::kStartSeconds + 3600);
  // Creating the scene is enough to add the hour's production and lower the exit flag; it is
  // neither put on the stage nor ticked.
  ASSERT_NE(HelloWorld::create(), nullptr);
  EXPECT_FALSE(GameData::getInstance()->getExitFlag());
  EXPECT_GT(GameData::getInstance()->getNumberOfMouse(), before);
}

// A process that dies without going to the background keeps what the last
// 30 s of play had saved.
TEST_F(MainSceneTest, OnlineProgressIsSavedEveryThirtySecondsOfPlay) {
  UserData::getInstance()->setFacilityCount(0, 5);
  // Saved before play starts, so the facilities survive the restart whatever the timed save does.
  UserData::getInstance()->saveIfChanged();
  ASSERT_NE(show(TutorialInfo::kDoneStep), nullptr);
  // Ticks of one second each: 29 stop short of the 30 s save and two more pass it, so the saved
  // count must lie above the first reading and not above the second.
  tick(29, 1.f);
  const unsigned long long afterTwentyNine = GameData::getInstance()->getNumberOfMouse();
  tick(2, 1.f);
  const unsigned long long afterThirtyOne = GameData::getInstance()->getNumberOfMouse();
  ASSERT_GT(afterTwentyNine, 0u);
  director()->end();
  restart();  // the crash: nothing more was saved
  const unsigned long long kept = GameData::getInstance()->getNumberOfMouse();
  EXPECT_GT(kept, afterTwentyNine);
  EXPECT_LE(kept, afterThirtyOne);
}

// Two main scenes overlap when one is built before the other is released,
// or follow each other with none between: either way the game was online
// all along, and a second away only counts that second.
TEST_F(MainSceneTest, NoOrderOfBuildingAndReleasingMainScenesCountsProductionTwice) {
  // Declared outside the loop, so the clock runs on into the second round and never steps back.
  int64_t now = state_test::kStartSeconds;
  for (bool newBuiltFirst : {true, false}) {
    SCOPED_TRACE(newBuiltFirst ? "new scene built before the old is released" : "old released, then new built");
    GameData* game = GameData::getInstance();
    UserData::getInstance()->setFacilityCount(0, 5);
    UserData::getInstance()->setTutorialStep(TutorialInfo::kDoneStep);
    engine::AutoreleasePool* pool = engine::AutoreleasePool::getInstance();
    // Built and held: the pool's reference dropped, so a release destroys.
    auto build = [pool] {
      HelloWorld* main = HelloWorld::create();
      // Retained before the pool is cleared: the other way round, the clear would drop the last
      // reference and destroy the new scene.
      if (main) main->retain();
      pool->clear();
      return main;
    };
    HelloWorld* old = build();
    ASSERT_NE(old, nullptr);
    HelloWorld* fresh = nullptr;
    if (newBuiltFirst) {
      fresh = build();
      // The new scene is alive by now, so the old one's end must not mark the game as left.
      old->release();
    } else {
      old->release();
      fresh = build();
    }
    ASSERT_NE(fresh, nullptr);
    EXPECT_FALSE(game->getExitFlag());

    // Clock and play advance together for 1000 s. Had the exit flag or an old leaving time stayed
    // behind, elapseBg() below would count these seconds again as time away, 1001 instead of 1.
    for (int s = 0; s < 1000; ++s) {
      setNow(++now);
      game->elapse(1.f);
    }
    game->save();  // the way to the background
    setNow(++now);
    const unsigned long long before = game->getNumberOfMouse();
    game->elapseBg();  // back in the foreground a second later
    // One second away yields the full rate times the inactive rate; the tolerance of 1 allows for
    // the count being whole creatures.
    const double oneSecond = game->getTotalMps() * InitData::getInstance()->getInactiveInfo()->inactiveMpsRate;
    EXPECT_NEAR(static_cast<double>(game->getNumberOfMouse() - before), oneSecond, 1.0);
    fresh->release();
    EXPECT_TRUE(game->getExitFlag()) << "the last main scene gone";
    restart();
  }
}

}  // namespace
