// The tutorial pop-up: which steps have one, its entrance without touches,
// and its exit through OK.
#include <gtest/gtest.h>

#include "game/ui/tutorial_popup.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

struct Closed {
  int count = 0;
  void onClose(engine::Node*) { ++count; }
};

using TutorialPopupTest = ui_test::UiTest;

TEST_F(TutorialPopupTest, OnlySixStepsHaveAPicture) {
  const int pictures[] = {0, 0, 1, 0, 2, 0, 0, 3, 0, 4, 0, 5, 0, 6, 0};
  for (int step = 0; step <= 14; ++step) {
    EXPECT_EQ(TutorialPopup::pictureForStep(step), pictures[step]) << step;
    TutorialPopup* popup = TutorialPopup::createWithTutorialStep(step);
    EXPECT_EQ(popup != nullptr, pictures[step] != 0) << step;
  }
}

TEST_F(TutorialPopupTest, TheEntranceTakesNoTouchesThenOkSendsItDownAndCloses) {
  engine::Scene* scene = runScene();
  ui_test::CountingLayer* below = ui_test::CountingLayer::create(-138);
  scene->addChild(below);
  Closed closed;
  TutorialPopup* popup = TutorialPopup::createWithTutorialStep(7);
  ASSERT_NE(popup, nullptr);
  popup->setOnCloseListener(&closed, &Closed::onClose);
  popup->show(scene);
  tick();
  EXPECT_FLOAT_EQ(popup->getChildren().front()->getRotation(), 3.f);
  tapAt(engine::Vec2(320, 568));
  EXPECT_EQ(below->began, 1);
  EXPECT_FALSE(popup->getOkButton()->isEnabled());

  tick(0.1f, 10);  // 0.5 + 0.3 + 0.1 s
  ASSERT_TRUE(popup->isReady());
  EXPECT_FLOAT_EQ(popup->getChildren().front()->getRotation(), 0.f);
  tapAt(engine::Vec2(320, 100));
  EXPECT_EQ(below->began, 1);  // swallowed now

  takeEffects();
  tap(popup->getOkButton());
  EXPECT_EQ(takeEffects(), std::vector<std::string>{"sounds/ok.mp3"});
  EXPECT_FALSE(popup->getOkButton()->isEnabled());
  tap(popup->getOkButton());  // a second tap during the exit does nothing
  EXPECT_TRUE(takeEffects().empty());
  EXPECT_EQ(closed.count, 0);
  tick(0.1f, 6);
  EXPECT_EQ(closed.count, 1);  // and the pop-up is gone
}

TEST_F(TutorialPopupTest, TheBackKeyClosesItEvenDuringTheEntrance) {
  runScene();
  Closed closed;
  TutorialPopup* popup = TutorialPopup::createWithTutorialStep(2);
  popup->setOnCloseListener(&closed, &Closed::onClose);
  popup->show(director()->getRunningScene());
  tick();
  backKey();
  EXPECT_EQ(closed.count, 1);
  tick(0.1f, 12);  // its entrance stopped with it: no call-back after the close
  EXPECT_EQ(closed.count, 1);
}

}  // namespace
