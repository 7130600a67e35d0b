// The prologue: its roll, the skip button, the tutorial's first step and
// the screen lock.
#include <string>
#include <vector>

#include "game/scenes/hello_world.h"
#include "game/scenes/prologue_scene.h"
#include "game/state/user_data.h"
#include "platform/engine/control_button.h"
#include "platform/engine/label.h"
#include "tests/game/scenes/scenes_fixture.h"

namespace {

using scenes_test::HostCall;
using scenes_test::ScenesTest;

class PrologueSceneTest : public ScenesTest {
 protected:
  // The step is stored before the scene is built, so the prologue sees it from the start. The
  // result is null when the running scene's first child is not a PrologueScene, hence the
  // assertion in each test.
  PrologueScene* show(int step) {
    UserData::getInstance()->setTutorialStep(step);
    director()->runWithScene(PrologueScene::scene());
    tick();
    return runningLayer<PrologueScene>();
  }
  static int step() { return GameData::getInstance()->getTutorialInfo()->getStep(); }
};

TEST_F(PrologueSceneTest, StartsTheCatMusicAndKeepsTheScreenOn) {
  PrologueScene* prologue = show(0);
  ASSERT_NE(prologue, nullptr);
  EXPECT_EQ(audio_->currentMusic(), "sounds/bgm_cat.mp3");
  // Reading the host calls also takes them, so the check after the scene change sees only what was
  // called since this point.
  const std::vector<HostCall> calls = hostCalls();
  EXPECT_EQ(callsNamed(calls, "keepScreenOn"), (std::vector<HostCall>{{"keepScreenOn", "true"}}));
  director()->replaceScene(engine::Scene::create());
  tick();
  EXPECT_EQ(callsNamed(hostCalls(), "keepScreenOn"), (std::vector<HostCall>{{"keepScreenOn", "false"}}));
}

TEST_F(PrologueSceneTest, TheRollEndsByItselfAfterItsLastBlock) {
  PrologueScene* prologue = show(0);
  ASSERT_NE(prologue, nullptr);
  // 0.5 s, each block's height at 70 units a second, then the last block's
  // whole way up.
  const float visibleHeight = director()->getVisibleSize().height;
  // Adds up the roll independently of the scene. With blocks of 140 and 70 units and a visible
  // height of 1120, it gives 0.5 + 2 + 1 + 16 = 19.5 s.
  float expected = PrologueScene::kFirstDelay;
  const engine::Label* last = nullptr;
  for (engine::Node* child : prologue->getChildren()) {
    if (auto* label = dynamic_cast<engine::Label*>(child)) {
      expected += label->getContentSize().height / PrologueScene::kRollSpeed;
      last = label;
    }
  }
  ASSERT_NE(last, nullptr);
  expected += visibleHeight / PrologueScene::kRollSpeed;
  EXPECT_NEAR(prologue->getRollDuration(), expected, 1e-3f);
  EXPECT_GT(expected, 20.f) << "the story takes a while";

  // Stops just short of the end, then steps just past it. For 25.37 s this is 253 - 2 = 251 ticks,
  // or 25.1 s; the four ticks below reach 25.5 s.
  const int frames = static_cast<int>(expected * 10) - 2;
  tick(frames, 0.1f);
  EXPECT_EQ(step(), 0) << "still rolling";
  EXPECT_GT(last->getPositionY(), visibleHeight * 0.5f);
  tick(4, 0.1f);
  EXPECT_EQ(step(), 1);
  EXPECT_FALSE(prologue->getSkipButton()->isEnabled());
  // Another 1.5 s lets the change of scene finish, since the main layer is looked up in the
  // running scene.
  tick(15, 0.1f);
  EXPECT_NE(runningLayer<HelloWorld>(), nullptr);
}

TEST_F(PrologueSceneTest, SkippingAdvancesTheTutorialOnce) {
  PrologueScene* prologue = show(0);
  ASSERT_NE(prologue, nullptr);
  // Drops the calls made while the scene was starting, so that entry 0 is the first call the skip
  // causes.
  audio_->clearCalls();
  prologue->onTapSkip(prologue->getSkipButton(), engine::ControlButton::kTouchUpInside);
  EXPECT_EQ(step(), 1);
  EXPECT_EQ(audio_->calls().at(0).rfind("playEffect sounds/ok.mp3", 0), 0u) << "the tap sound first";
  // Calls the end directly, as the roll running out after a skip would; a second advance would
  // show as step 2.
  prologue->nextScene();
  EXPECT_EQ(step(), 1) << "the end runs once";
  tick(70);
  EXPECT_NE(runningLayer<HelloWorld>(), nullptr);
}

// Starting from step 9, the same skip must not move the tutorial, unlike the start from step 0.
TEST_F(PrologueSceneTest, ShownAgainLaterItLeavesTheStep) {
  PrologueScene* prologue = show(9);
  ASSERT_NE(prologue, nullptr);
  prologue->onTapSkip(prologue->getSkipButton(), engine::ControlButton::kTouchUpInside);
  EXPECT_EQ(step(), 9);
}

}  // namespace
