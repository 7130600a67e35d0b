/*
 * Drives the director through its main loop with hand-picked time steps and checks what happens in
 * which tick. Scenes wrapped in the Logged template append their enter, finish, exit and destroy
 * entries to a vector in the fixture, so one comparison covers both the calls and their order.
 * Starting or replacing a scene is only a request that a later tick carries out, so the tests tick
 * before they look at the stage; ending the director acts at once. Small layers defined here count
 * touches or log back keys.
 */
#include "platform/engine/director.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "lifecycle_log.h"
#include "platform/engine/layer.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/scene.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/transition.h"

namespace {

using namespace engine;
using engine_test::EngineTest;

using LoggingScene = engine_test::Logged<Scene>;

class DirectorTest : public EngineTest {
 protected:
  // Outlives the scenes that write to it: TearDown ends the director, which drops them, before the
  // fixture's members are destroyed.
  std::vector<std::string> log;
};

TEST(DirectorScreen, DesignSizeIs640WideWithTheFramesAspect) {
  struct Case {
    Size frame;
    float height;
  };
  // The height is 640 times the frame's height over its width: 640 * 1280 / 720 = 1137.78, and 640
  // * 2048 / 1536 = 853.33.
  for (const Case& c : {Case{{720, 1280}, 1137.78f}, Case{{1080, 1920}, 1137.78f},
                        Case{{640, 960}, 960.f}, Case{{1536, 2048}, 853.33f}}) {
    Size design = Director::designSizeForFrame(c.frame);
    EXPECT_EQ(design.width, 640.f);
    EXPECT_NEAR(design.height, c.height, 0.01f) << c.frame.width << " x " << c.frame.height;
  }
}

TEST_F(DirectorTest, NoBorderFitCutsTheOverflowAndMapsTouches) {
  director()->setFrameSize(Size(1080, 1920));
  director()->setDesignResolutionSize(Director::designSizeForFrame(Size(1080, 1920)));
  EXPECT_NEAR(director()->getVisibleSize().height, 1137.78f, 0.01f);
  // 1080 / 640 = 1.6875 frame pixels to a design unit, so x 540 maps to 320. Frame y runs down and
  // design y runs up, which takes 1920 to 0.
  EXPECT_NEAR(director()->getFrameScale(), 1.6875f, 1e-5f);
  Vec2 p = director()->frameToDesign(540, 1920);  // bottom centre of the frame
  EXPECT_NEAR(p.x, 320, 1e-3);
  EXPECT_NEAR(p.y, 0, 1e-3);

  // A design taller than the frame's aspect: the top and bottom are cut.
  director()->setFrameSize(Size(640, 960));
  // The width would fit at scale 1 and the height at 960 / 1136 = 0.85; the larger scale wins so
  // that no border shows. That leaves 1136 - 960 = 176 units over, half of them, 88, below the
  // visible area.
  director()->setDesignResolutionSize(Size(640, 1136));
  EXPECT_NEAR(director()->getVisibleSize().width, 640, 1e-3);
  EXPECT_NEAR(director()->getVisibleSize().height, 960, 1e-3);
  EXPECT_NEAR(director()->getVisibleOrigin().y, 88, 1e-3);
}

TEST_F(DirectorTest, ReplacingTakesEffectAtTheNextTickAndReleasesTheOldSceneThen) {
  // The scene gets the log's address, not a copy, so its entries show up here as soon as they are
  // made.
  LoggingScene* first = LoggingScene::create("first", &log);
  director()->runWithScene(first);
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  tick(1 / 60.f);
  EXPECT_EQ(director()->getRunningScene(), first);
  EXPECT_EQ(log, (std::vector<std::string>{"enter first", "finish first"}));

  log.clear();
  LoggingScene* second = LoggingScene::create("second", &log);
  director()->replaceScene(second);
  EXPECT_EQ(director()->getRunningScene(), first);
  EXPECT_TRUE(log.empty());
  tick(1 / 60.f);
  // The old scene leaves before the new one enters, but is destroyed last, once the new one is
  // fully on the stage.
  EXPECT_EQ(log, (std::vector<std::string>{"exit first", "enter second", "finish second",
                                           "destroy first"}));
  EXPECT_EQ(director()->getRunningScene(), second);
  EXPECT_EQ(second->ticks, 1) << "the new scene ticks in the tick it entered";

  log.clear();
  // No tick follows: end() takes the scene off and destroys it before it returns.
  director()->end();
  EXPECT_EQ(log, (std::vector<std::string>{"exit second", "destroy second"}));
  EXPECT_TRUE(director()->isEnded());
}

TEST_F(DirectorTest, FirstTickAfterAStartHasNoTimeAndAStoppedLoopOnlyRunsPostedWork) {
  LoggingScene* scene = LoggingScene::create("s", &log);
  std::vector<float> dts;
  scene->schedule([&](float dt) { dts.push_back(dt); }, "dt");
  director()->runWithScene(scene);
  // The half second is not passed on; the call-back gets 0, so a long load before the first tick
  // makes nothing jump.
  tick(0.5f);
  tick(1 / 60.f);
  director()->stopAnimation();
  int ran = 0;
  MainQueue::getInstance()->post([&] { ++ran; });
  // Taken while stopped, to show that the next tick runs the queue without counting as a frame.
  const uint64_t frames = director()->getTotalFrames();
  tick(1 / 60.f);
  EXPECT_EQ(ran, 1) << "work the host posted runs while the loop is stopped";
  EXPECT_EQ(director()->getTotalFrames(), frames);
  director()->startAnimation();
  // Restarting drops the time step again: these 3 seconds arrive as 0, and normal steps follow.
  tick(3.f);
  tick(1 / 60.f);
  EXPECT_EQ(dts, (std::vector<float>{0.f, 1 / 60.f, 0.f, 1 / 60.f})) << "no call-back while stopped";
  EXPECT_EQ(ran, 1);
  EXPECT_DOUBLE_EQ(director()->getAnimationInterval(), 1.0 / 60.0);
}

TEST_F(DirectorTest, PostedWorkRunsAtTheStartOfATickBeforeActionsAndCallBacks) {
  Scene* scene = runScene();
  std::vector<std::string> order;
  scene->schedule([&](float) { order.push_back("call-back"); }, "logic");
  MainQueue::getInstance()->post([&] {
    order.push_back("posted");
    // Work posted from posted work waits for the next tick, so a task that keeps posting itself
    // cannot hold one tick for ever.
    MainQueue::getInstance()->post([&] { order.push_back("posted while draining"); });
  });
  tick(1 / 60.f);
  EXPECT_EQ(order, (std::vector<std::string>{"posted", "call-back"}));
  tick(1 / 60.f);
  EXPECT_EQ(order.back(), "call-back");
  // Over two ticks the order is posted, call-back, posted while draining, call-back, which makes
  // the nested task index 2.
  EXPECT_EQ(order[2], "posted while draining");
}

// A layer that claims every touch and counts them.
class TouchLayer : public Layer {
 public:
  static TouchLayer* create() {
    auto* layer = new TouchLayer();
    layer->init();
    layer->setTouchEnabled(true);
    // From here the parent that the layer is added to keeps it alive; a caller that adds it
    // nowhere must not hold the pointer past the pool's next clearing.
    layer->autorelease();
    return layer;
  }
  bool onTouchBegan(Touch*) override {
    ++began;
    return true;
  }
  void onTouchCancelled(Touch*) override { ++cancelled; }
  int began = 0;
  int cancelled = 0;
};

TEST_F(DirectorTest, CrossFadeRunsBothScenesThenHandsOverWithTouchesBlocked) {
  LoggingScene* outgoing = LoggingScene::create("out", &log);
  TouchLayer* layer = TouchLayer::create();
  outgoing->addChild(layer);
  director()->runWithScene(outgoing);
  tick(0.f);
  director()->handleTouch(TouchPhase::Began, 1, 10, 10);  // held through the change
  EXPECT_EQ(layer->began, 1);

  log.clear();
  LoggingScene* incoming = LoggingScene::create("in", &log);
  director()->replaceScene(TransitionCrossFade::create(0.5f, incoming));
  tick(0.25f);
  // "exit out" is absent: the outgoing scene stays on the stage while the incoming one has already
  // entered.
  EXPECT_EQ(log, std::vector<std::string>{"enter in"});
  EXPECT_TRUE(director()->isInTransition());
  EXPECT_EQ(layer->cancelled, 1) << "the touch down is cancelled";
  // While the fade lasts, the running scene is the transition itself, so the cast holds only
  // before the hand-over. Its progress is 0.25 / 0.5 = 0.5.
  auto* fade = static_cast<TransitionScene*>(director()->getRunningScene());
  EXPECT_FLOAT_EQ(fade->getProgress(), 0.5f);
  director()->handleTouch(TouchPhase::Ended, 1, 10, 10);
  director()->handleTouch(TouchPhase::Began, 2, 10, 10);
  EXPECT_EQ(layer->began, 1) << "touches are blocked during the fade";
  tick(0.25f);
  EXPECT_EQ(incoming->ticks, 2);
  // One tick before the fade and two during it; the incoming scene saw only the last two.
  EXPECT_EQ(outgoing->ticks, 3) << "the outgoing scene ticks until the end";
  EXPECT_EQ(fade->getProgress(), 1.f);
  // Progress reaches 1 in one tick and the scenes change hands in the next, so the finished fade
  // still gets a frame of its own.
  tick(1 / 60.f);
  EXPECT_EQ(log, (std::vector<std::string>{"enter in", "exit out", "finish in", "destroy out"}));
  EXPECT_EQ(director()->getRunningScene(), incoming);
  EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
}

TEST_F(DirectorTest, TileFadeSweepsFromTheBottomLeftToTheTopRight) {
  director()->runWithScene(Scene::create());
  tick(0.f);
  director()->replaceScene(TransitionFadeTR::create(1.f, Scene::create()));
  tick(0.5f);
  auto* fade = static_cast<TransitionFadeTR*>(director()->getRunningScene());
  // Tile positions are fractions of the screen from the bottom left. Halfway through, the first
  // corner is done, the centre is half done and the far corner has not begun.
  EXPECT_FLOAT_EQ(fade->tileProgress(0, 0), 1.f);
  EXPECT_FLOAT_EQ(fade->tileProgress(0.5f, 0.5f), 0.5f);
  EXPECT_FLOAT_EQ(fade->tileProgress(1, 1), 0.f);
  // The nearer tile on the diagonal is further along: 0.2 + 0.3 = 0.5 against 0.3 + 0.4 = 0.7.
  EXPECT_GT(fade->tileProgress(0.2f, 0.3f), fade->tileProgress(0.3f, 0.4f));
  tick(0.5f);
  EXPECT_FLOAT_EQ(fade->tileProgress(1, 1), 1.f);
}

TEST_F(DirectorTest, AReplaceDuringAFadeFinishesTheFadeFirst) {
  LoggingScene* a = LoggingScene::create("a", &log);
  director()->runWithScene(a);
  tick(0.f);
  director()->replaceScene(TransitionCrossFade::create(1.f, LoggingScene::create("b", &log)));
  tick(0.1f);
  director()->replaceScene(LoggingScene::create("c", &log));
  tick(0.1f);
  // The fade is cut short at a tenth of its length, yet b still gets its finish before its exit,
  // so a scene sees its full set of calls even when it is replaced at once.
  EXPECT_EQ(log, (std::vector<std::string>{"enter a", "finish a", "enter b", "exit a", "finish b",
                                           "exit b", "enter c", "finish c", "destroy a",
                                           "destroy b"}));
  EXPECT_FALSE(director()->isInTransition());
}

TEST_F(DirectorTest, EndingDuringAFadeTakesBothScenesOffTheStage) {
  director()->runWithScene(LoggingScene::create("a", &log));
  tick(0.f);
  director()->replaceScene(TransitionFadeTR::create(1.f, LoggingScene::create("b", &log)));
  tick(0.5f);
  log.clear();
  director()->end();
  EXPECT_EQ(log, (std::vector<std::string>{"exit a", "exit b", "destroy a", "destroy b"}));
  EXPECT_EQ(director()->getRunningScene(), nullptr);
  // The fade had blocked touches and never reached its hand-over, so ending must unblock them or
  // the next scene would get none.
  EXPECT_TRUE(director()->getTouchDispatcher()->isDispatchEvents());
}

class BackKeyLayer : public Layer {
 public:
  static BackKeyLayer* create(const std::string& name, std::vector<std::string>* log) {
    auto* layer = new BackKeyLayer(name, log);
    layer->init();
    layer->setKeypadEnabled(true);
    layer->autorelease();
    return layer;
  }
  void keyBackClicked() override {
    log_->push_back(name_);
    // The layer leaves the stage in the middle of the key's dispatch, so the director's walk over
    // the layers has to bear a removal during a call.
    if (name_ == "dialog") removeFromParent();  // a dialog closes on the key
  }

 private:
  BackKeyLayer(const std::string& name, std::vector<std::string>* log) : name_(name), log_(log) {}
  std::string name_;
  // Not owned; it has to outlive the layer.
  std::vector<std::string>* log_;
};

TEST_F(DirectorTest, BackKeyReachesEveryEnabledLayerOnTheStageInRegistrationOrder) {
  Scene* scene = runScene();
  BackKeyLayer* off = BackKeyLayer::create("off stage", &log);
  // Keeps the parentless layer alive, so that its silence comes from being off the stage and not
  // from being gone. The release at the end balances it.
  off->retain();
  scene->addChild(BackKeyLayer::create("main", &log));
  scene->addChild(BackKeyLayer::create("dialog", &log));
  BackKeyLayer* disabled = BackKeyLayer::create("disabled", &log);
  scene->addChild(disabled);
  disabled->setKeypadEnabled(false);
  director()->handleBackKey();
  EXPECT_EQ(log, (std::vector<std::string>{"main", "dialog"}));
  // The dialog removed itself on the first key, so only "main" is added now.
  director()->handleBackKey();
  EXPECT_EQ(log, (std::vector<std::string>{"main", "dialog", "main"}));
  off->release();
}

}  // namespace
