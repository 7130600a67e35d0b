/*
 * Sends taps through the director and checks which layer receives them. A tap in frame pixels is
 * turned into design units and offered to touch-enabled layers on the stage in priority order, and
 * the layer that claims its beginning also gets its end. The layers report into a log and a
 * destruction counter owned by the fixture, so both can be read after a layer is gone.
 */
#include "platform/engine/layer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/engine/touch.h"

namespace {

using namespace engine;
using engine_test::EngineTest;

// A layer that claims touches inside its content rectangle and logs them;
// one that closes removes itself when its touch ends, as a dialog does.
class TapLayer : public Layer {
 public:
  static TapLayer* create(const std::string& name, std::vector<std::string>* log, int* destroyed) {
    auto* layer = new TapLayer(name, log, destroyed);
    return autoreleased(layer, layer->init());
  }
  bool onTouchBegan(Touch* touch) override {
    Vec2 local = convertTouchToNodeSpace(touch);
    bool inside = Rect(0, 0, getContentSize().width, getContentSize().height).containsPoint(local);
    // Logged before the answer is returned, so a touch the layer declines would show in the log
    // too.
    log_->push_back("began " + name_ + (inside ? " inside" : " outside"));
    return inside;
  }
  void onTouchEnded(Touch*) override {
    log_->push_back("ended " + name_);
    if (closes) {
      removeFromParent();
      // Members are read after the layer has left its parent, so this works only while something
      // else still holds the layer until the callback returns.
      log_->push_back(*destroyed_ == 0 ? "still alive" : "destroyed too early");
    }
  }
  ~TapLayer() override { ++*destroyed_; }
  bool closes = false;

 private:
  TapLayer(const std::string& name, std::vector<std::string>* log, int* destroyed)
      : name_(name), log_(log), destroyed_(destroyed) {}
  std::string name_;
  std::vector<std::string>* log_;
  int* destroyed_;
};

class LayerTest : public EngineTest {
 protected:
  // Both phases carry touch id 1, which ties the end to the beginning. Coordinates are frame
  // pixels with y growing downwards.
  void tap(float frameX, float frameY) {
    director()->handleTouch(TouchPhase::Began, 1, frameX, frameY);
    director()->handleTouch(TouchPhase::Ended, 1, frameX, frameY);
  }
  std::vector<std::string> log;
  int destroyed = 0;
};

TEST_F(LayerTest, LayersTakeTouchesOnlyOnTheStageAtTheirPriority) {
  director()->setFrameSize(Size(1280, 1920));  // two pixels a unit
  Scene* scene = runScene();
  TapLayer* playfield = TapLayer::create("playfield", &log, &destroyed);
  playfield->setTouchEnabled(true);
  playfield->setTouchPriority(-138);
  TapLayer* dialog = TapLayer::create("dialog", &log, &destroyed);
  dialog->setContentSize(Size(100, 100));
  dialog->setPosition(200, 300);
  // Lower values are asked first: -140 comes before the playfield's -138, and the dialog's claim
  // keeps the playfield out of the log. Priority is set before enabling here and after it above;
  // both orders must work.
  dialog->setTouchPriority(-140);
  dialog->setTouchEnabled(true);
  dialog->closes = true;
  scene->addChild(playfield);

  tap(10, 10);  // frame top left: design (5, 955)
  EXPECT_EQ(log, (std::vector<std::string>{"began playfield inside", "ended playfield"}));

  log.clear();
  scene->addChild(dialog);
  // Frame (500, 1220) halves to (250, 610), and 960 - 610 gives y 350. The dialog spans 200 to 300
  // by 300 to 400, so its local point is (50, 50).
  tap(500, 1920 - 700);  // design (250, 350): inside the dialog
  EXPECT_EQ(log, (std::vector<std::string>{"began dialog inside", "ended dialog", "still alive"}));
  EXPECT_EQ(destroyed, 0);
  tick(1 / 60.f);
  EXPECT_EQ(destroyed, 1) << "the closed dialog goes at the end of the next tick";

  log.clear();
  playfield->setTouchEnabled(false);
  // The same point as before, but the dialog is gone and the playfield no longer listens.
  tap(500, 1220);
  EXPECT_TRUE(log.empty());
}

}  // namespace
