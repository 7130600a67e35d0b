// The entry points and the application object, driven as the host drives
// them: natives called on the host's own thread, background and foreground
// steps in their order.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game/scenes/hello_world.h"
#include "game/scenes/splash_scene.h"
#include "game/state/storage_notice.h"
#include "game/state/user_data.h"
#include "platform/engine/layer.h"
#include "platform/engine/notification_center.h"
#include "tests/game/scenes/scenes_fixture.h"

namespace {

using scenes_test::HostCall;
using scenes_test::ScenesTest;

// A tab layer that counts how often its visibility is set.
class CountingTab : public engine::Layer {
 public:
  // The result of init goes into autoreleased together with the layer. A caller that wants to keep
  // the layer must add it to a parent or retain it.
  static CountingTab* create() {
    auto* layer = new CountingTab();
    return engine::autoreleased(layer, layer->init());
  }
  // The count rises before the call is passed on, so setting the value the tab already has counts
  // as well. The tests use this to see a refresh that changes nothing visible.
  void setVisible(bool visible) override {
    ++visibilitySets;
    Layer::setVisible(visible);
  }
  int visibilitySets = 0;
};

// Records the state of music, schedule file and host calls at the moment the suspend notice
// arrives, which lets the tests check the order of steps and not only their final result. The
// server answers with a valid configuration unless a test changes that.
class LifecycleTest : public ScenesTest {
 protected:
  void SetUp() override {
    ScenesTest::SetUp();
    server_.answer(200, state_test::fixtureText());
    engine::NotificationCenter* center = engine::NotificationCenter::getInstance();
    center->addObserver(this, GameApplication::kAppSuspend, [this] { onSuspend(); });
    center->addObserver(this, GameApplication::kComeToForeground, [this] { ++foregroundPosts_; });
  }
  void TearDown() override {
    // Both observers capture this fixture, so they are removed before the base class takes the
    // rest down.
    engine::NotificationCenter::getInstance()->removeAllObservers(this);
    ScenesTest::TearDown();
  }

  // What had happened when "app_suspend" arrived.
  void onSuspend() {
    ++suspendPosts_;
    musicPausedAtSuspend_ = audio_->isMusicPaused();
    scheduleWrittenAtSuspend_ = engine::FileUtils::getInstance()->isFileExist(schedulePath());
    // Reading the host calls also empties the record. What a test reads after the background step
    // was therefore called after the suspend notice, and the earlier calls are found only here.
    callsAtSuspend_ = hostCalls();
  }
  std::string schedulePath() const { return dir() + "schedule.txt"; }

  // A player past the tutorial with one facility, on the main scene.
  HelloWorld* startOnMainScene() {
    UserData* user = UserData::getInstance();
    user->setTutorialStep(TutorialInfo::kDoneStep);
    user->setFacilityCount(0, 3);
    // The restart loads the player from storage, so changes that were not saved would be lost and
    // the game would open in the tutorial.
    user->saveIfChanged();
    restart();
    hostInitialisesSurface(720, 1280);
    // The main layer appears only after the splash has finished its work, so the number of ticks
    // is left open.
    tickUntil([] { return runningLayer<HelloWorld>() != nullptr; });
    return runningLayer<HelloWorld>();
  }

  int suspendPosts_ = 0;
  int foregroundPosts_ = 0;
  bool musicPausedAtSuspend_ = false;
  // Starts as true, the opposite of what the tests expect, so a suspend notice that never arrives
  // cannot pass for a schedule that was not yet written.
  bool scheduleWrittenAtSuspend_ = true;
  std::vector<HostCall> callsAtSuspend_;
};

TEST_F(LifecycleTest, NativesOnTheHostThreadOnlyQueueTheirWork) {
  hostInitialisesSurface(720, 1280);
  EXPECT_EQ(GameApplication::getInstance(), nullptr) << "nothing runs on the host's thread";
  // The call from the host leaves one queued task behind; the application is created when the next
  // tick runs it.
  EXPECT_EQ(engine::MainQueue::getInstance()->pending(), 1u);

  tick();
  ASSERT_NE(GameApplication::getInstance(), nullptr);
  const engine::Size design = director()->getDesignResolutionSize();
  EXPECT_FLOAT_EQ(design.width, 640.f);
  // The width is fixed at 640 and the height follows the surface: 1280 * 640 / 720 = 1137.78.
  EXPECT_NEAR(design.height, 1137.78f, 0.01f);
  EXPECT_EQ(engine::FileUtils::getInstance()->getSearchPaths(), std::vector<std::string>{dir()});
  tick();
  SplashScene* splash = runningSceneAs<SplashScene>();
  ASSERT_NE(splash, nullptr);

  // The surface made anew: no second application, no second splash.
  GameApplication* app = GameApplication::getInstance();
  hostInitialisesSurface(1080, 1920);
  // The second surface call is queued like the first, so the foreground notice must wait for the
  // tick.
  EXPECT_EQ(foregroundPosts_, 0);
  tick();
  EXPECT_EQ(GameApplication::getInstance(), app);
  EXPECT_EQ(foregroundPosts_, 1);
  EXPECT_EQ(director()->getFrameSize().width, 1080.f);
  // The count of served requests means something only when no request is still under way.
  tickUntil([] { return engine::HttpClient::getInstance()->pendingCount() == 0; });
  EXPECT_EQ(server_.served(), 1) << "one download only";
}

TEST_F(LifecycleTest, BackgroundStepInItsOrder) {
  HelloWorld* main = startOnMainScene();
  ASSERT_NE(main, nullptr);
  tick();
  ASSERT_TRUE(audio_->isMusicPlaying());
  // The old schedule is deleted so that a file found later must have been written by this
  // background step.
  engine::FileUtils::removeFile(schedulePath());
  // Throws away the calls made during the start, which could otherwise be taken for calls of the
  // background step.
  hostCalls();
  // The change leaves the player data dirty. Only a save in the background step can carry the 42
  // across the restart below.
  UserData::getInstance()->setTapCount(42);  // unsaved

  GameApplication::getInstance()->applicationDidEnterBackground();

  EXPECT_EQ(suspendPosts_, 1);
  EXPECT_TRUE(musicPausedAtSuspend_) << "music paused before app_suspend";
  EXPECT_FALSE(scheduleWrittenAtSuspend_) << "the plan is written after app_suspend";
  EXPECT_TRUE(callsNamed(callsAtSuspend_, "showLocalNotification").empty());
  EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(schedulePath()));
  EXPECT_FALSE(UserData::getInstance()->isDirty());
  EXPECT_FALSE(callsNamed(hostCalls(), "showLocalNotification").empty());
  EXPECT_FALSE(director()->isAnimating());
  restart();
  EXPECT_EQ(UserData::getInstance()->getTapCount(), 42u) << "the state was saved";
}

// A launch removes the temporary files of writes that a kill interrupted;
// a writable directory that refuses a write is shown to the player once,
// through a host message dialog, and play goes on.
TEST_F(LifecycleTest, LaunchClearsInterruptedWritesAndAWriteFailureIsShownOnce) {
  // The notice is shown once per process, so it is armed again here in case an earlier test used
  // it up, and once more at the end for later tests.
  storage_notice::reset();
  const std::string leftover = dir() + "init.json.tmp4242";
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(leftover, "{\"half\": "));
  HelloWorld* main = startOnMainScene();
  ASSERT_NE(main, nullptr);
  EXPECT_FALSE(engine::FileUtils::getInstance()->isFileExist(leftover));
  EXPECT_TRUE(callsNamed(hostCalls(), "showMessageDialog").empty());

  // An atomic write goes to a temporary file first, named after the target with .tmp and the
  // process id. A directory of that name makes opening it fail, while other files in the same
  // place can still be written.
  const std::string blocker = schedulePath() + ".tmp" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(blocker.c_str(), 0755), 0);  // the plan cannot be written
  GameApplication::getInstance()->applicationDidEnterBackground();
  GameApplication::getInstance()->applicationWillEnterForeground();
  EXPECT_EQ(callsNamed(hostCalls(), "showMessageDialog"),
            (std::vector<HostCall>{{"showMessageDialog", "", GameApplication::kStorageNotice}}));
  // The blocking directory is still there, so the schedule fails a second time; this round shows
  // that the failure is not reported again.
  GameApplication::getInstance()->applicationDidEnterBackground();
  GameApplication::getInstance()->applicationWillEnterForeground();
  // Both records are checked because the suspend handler has already taken the calls made before
  // it; looking only at the later ones could miss a dialog.
  EXPECT_TRUE(callsNamed(callsAtSuspend_, "showMessageDialog").empty());
  EXPECT_TRUE(callsNamed(hostCalls(), "showMessageDialog").empty()) << "once a run";
  tick();
  EXPECT_EQ(runningLayer<HelloWorld>(), main) << "play goes on";
  ::rmdir(blocker.c_str());
  storage_notice::reset();
}

TEST_F(LifecycleTest, ForegroundStepInItsOrder) {
  // The factory must be set before the main scene is built, as that is when the tab is made.
  main_tabs::setTabFactory(0, [] { return CountingTab::create(); });
  HelloWorld* main = startOnMainScene();
  ASSERT_NE(main, nullptr);
  tick();
  GameApplication::getInstance()->applicationDidEnterBackground();
  hostCalls();
  auto* tab = dynamic_cast<CountingTab*>(main->getTabLayer(0));
  ASSERT_NE(tab, nullptr);
  // Building the scene has already set the visibility some number of times, so only the difference
  // from here on counts.
  const int setsBefore = tab->visibilitySets;
  const unsigned long long before = GameData::getInstance()->getNumberOfMouse();
  // The clock moves 600 s on while the game is in the background, which gives the return some time
  // to make up for.
  setNow(state_test::kStartSeconds + 600);

  GameApplication::getInstance()->applicationWillEnterForeground();

  const std::vector<HostCall> calls = hostCalls();
  ASSERT_FALSE(calls.empty());
  // Notifications planned for the time away are cancelled before any other host call, as the
  // player is back.
  EXPECT_EQ(calls.front()[0], "cancelLocalNotification");
  EXPECT_GT(GameData::getInstance()->getNumberOfMouse(), before) << "the time away was applied";
  EXPECT_EQ(tab->visibilitySets, setsBefore + 1) << "the main scene refreshed its tabs";
  EXPECT_TRUE(audio_->isMusicPlaying());
  EXPECT_TRUE(director()->isAnimating());
}

TEST_F(LifecycleTest, ForegroundUnderADialogRefreshesNothing) {
  main_tabs::setTabFactory(0, [] { return CountingTab::create(); });
  HelloWorld* main = startOnMainScene();
  ASSERT_NE(main, nullptr);
  auto* tab = dynamic_cast<CountingTab*>(main->getTabLayer(0));
  ASSERT_NE(tab, nullptr);
  // The added layer becomes the last child of the scene and so lies over the main layer, which is
  // how the foreground step sees that the main scene is covered.
  director()->getRunningScene()->addChild(engine::Layer::create());  // a dialog on top
  GameApplication::getInstance()->applicationDidEnterBackground();
  // Taken after the background step, so that a visibility change made there does not count as a
  // refresh.
  const int setsBefore = tab->visibilitySets;
  const unsigned long long before = GameData::getInstance()->getNumberOfMouse();
  setNow(state_test::kStartSeconds + 600);
  GameApplication::getInstance()->applicationWillEnterForeground();
  EXPECT_EQ(tab->visibilitySets, setsBefore) << "the dialog, not the main scene, is on top";
  EXPECT_GT(GameData::getInstance()->getNumberOfMouse(), before) << "the time away counts all the same";
}

TEST_F(LifecycleTest, EndRunsTheBackgroundStepThenEndsTheDirector) {
  HelloWorld* main = startOnMainScene();
  ASSERT_NE(main, nullptr);
  engine::FileUtils::removeFile(schedulePath());
  hostCalls();
  hostEnds();
  // The host's end call is only queued, so the suspend notice must not have been posted before the
  // tick.
  EXPECT_EQ(suspendPosts_, 0);
  tick();
  EXPECT_EQ(suspendPosts_, 1);
  // The end takes the same order as the background step: the notice first, then the schedule, then
  // the director's end.
  EXPECT_FALSE(scheduleWrittenAtSuspend_);
  EXPECT_TRUE(engine::FileUtils::getInstance()->isFileExist(schedulePath()));
  EXPECT_FALSE(callsNamed(hostCalls(), "showLocalNotification").empty());
  EXPECT_TRUE(director()->isEnded());
  EXPECT_EQ(director()->getRunningScene(), nullptr);
}

// In the background the frame loop is stopped; the host's end call must
// still reach the game.
TEST_F(LifecycleTest, EndWhileInTheBackgroundStillEnds) {
  ASSERT_NE(startOnMainScene(), nullptr);
  GameApplication::getInstance()->applicationDidEnterBackground();
  // Confirms that the loop is really stopped; otherwise the end could arrive through an ordinary
  // frame and the test would show nothing.
  ASSERT_FALSE(director()->isAnimating());
  hostEnds();
  // With no frames running, this tick must still empty the queue that holds the end call.
  tick();
  EXPECT_TRUE(director()->isEnded());
  EXPECT_EQ(director()->getRunningScene(), nullptr);
}

TEST_F(LifecycleTest, BackgroundDuringTheFirstDownloadDoesNotSpoilIt) {
  engine::FileUtils::removeFile(initPath());
  // The server keeps its answer back, so the download is certain to be open when the game goes to
  // the background and returns.
  server_.hold(true);
  hostInitialisesSurface(720, 1280);
  tickUntil([] { return runningSceneAs<SplashScene>() != nullptr; });
  GameApplication::getInstance()->applicationDidEnterBackground();
  GameApplication::getInstance()->applicationWillEnterForeground();
  EXPECT_EQ(suspendPosts_, 1);
  server_.hold(false);
  // Both lookups must fail before the splash counts as gone, whether it is the running scene
  // itself or a layer in it.
  tickUntil([] { return runningLayer<SplashScene>() == nullptr && runningSceneAs<SplashScene>() == nullptr; });
  // The finish dialog is what a failed download brings up, so its absence shows that the
  // interruption was not taken for a failure.
  EXPECT_TRUE(callsNamed(hostCalls(), "showFinishDialog").empty());
  EXPECT_TRUE(InitData::exists());
  EXPECT_FALSE(InitData::getInstance()->hasError());
}

TEST_F(LifecycleTest, EndBeforeTheConfigurationLoadedEndsQuietly) {
  // Without a stored configuration the game depends on the server, whose status 500 then leaves it
  // with none.
  engine::FileUtils::removeFile(initPath());
  server_.answer(500, "");
  hostInitialisesSurface(720, 1280);
  // The finish dialog marks the point where the download has failed. Each check empties the call
  // record, so the loop stops on the tick that first shows it.
  tickUntil([this] { return !callsNamed(hostCalls(), "showFinishDialog").empty(); });
  hostEnds();
  tick();
  // The background step runs even with no configuration loaded, so its code must cope with missing
  // data; the last check shows that it does not create any.
  EXPECT_EQ(suspendPosts_, 1);
  EXPECT_TRUE(director()->isEnded());
  EXPECT_FALSE(InitData::exists());
}

}  // namespace
