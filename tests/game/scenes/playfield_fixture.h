// A playfield on a fresh game state: the state fixture (temporary store,
// configuration fixture, fixed clock), a 640 x 960 director, the packaged
// assets as the asset root, recording playfield services, and helpers that
// run frames the way the main scene does (the game state first, then the
// engine's tick) and tap the screen.
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/scenes/home_layer.h"
#include "game/scenes/playfield_services.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/director.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "tests/game/state/state_test_fixture.h"

namespace playfield_test {

// Sounds and dialogs recorded; the tutorial pop-up stays open until the
// test closes it.
class RecordingServices : public PlayfieldServices {
 public:
  void playSeTap() override { ++taps; }
  void playSeCatEat() override { ++catEats; }
  void playSeCatPlay() override { ++catPlays; }
  void playSeVoice() override { ++voices; }
  bool showTutorialPopup(engine::Node*, int step, PopupClosed closed) override {
    popupSteps.push_back(step);
    popupClosed = std::move(closed);
    return true;
  }
  bool isModalVisible() const override { return modalOpen || static_cast<bool>(popupClosed); }
  void closePopup() {
    PopupClosed closed = std::move(popupClosed);
    popupClosed = nullptr;
    if (closed) closed(nullptr);
  }
  void transitionCamera() override { ++cameraTransitions; }
  engine::Sprite* getFacilitySprite(int id, int count) override {
    engine::Sprite* unit = PlayfieldServices::getFacilitySprite(id, count);
    if (unit && unitWidth > 0.f) unit->setContentSize(engine::Size(unitWidth, unit->getContentSize().height));
    return unit;
  }

  int taps = 0, catEats = 0, catPlays = 0, voices = 0, cameraTransitions = 0;
  bool modalOpen = false;
  float unitWidth = 0.f;  // > 0: every facility unit this wide
  std::vector<int> popupSteps;
  PopupClosed popupClosed;
};

class PlayfieldTest : public state_test::StateTest {
 protected:
  static constexpr float kFrame = 1.f / 60.f;

  void SetUp() override {
    state_test::StateTest::SetUp();
    srand48(7);
    director()->end();
    director()->setFrameSize(engine::Size(640, 960));
    director()->setDesignResolutionSize(engine::Size(640, 960));
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setAssetRoot(std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/");
    files->setSearchPaths({files->getWritablePath()});
    PlayfieldServices::install(&services);
    user()->setTutorialStep(TutorialInfo::kDoneStep);
  }

  void TearDown() override {
    director()->end();
    engine::AutoreleasePool::getInstance()->clear();
    PlayfieldServices::install(nullptr);
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    state_test::StateTest::TearDown();
  }

  static engine::Director* director() { return engine::Director::getInstance(); }

  // A scene holding a new playfield, on the stage.
  HomeLayer* startPlayfield() {
    engine::Scene* scene = engine::Scene::create();
    HomeLayer* layer = HomeLayer::create();
    EXPECT_NE(layer, nullptr);
    if (!layer) return nullptr;
    scene->addChild(layer);
    director()->runWithScene(scene);
    director()->mainLoop(0.f);
    return layer;
  }

  // Frames as the main scene runs them: the game state advances first.
  void frames(int n, float dt = kFrame) {
    for (int i = 0; i < n; ++i) {
      game()->elapse(dt);
      director()->mainLoop(dt);
    }
  }
  // Whole seconds of frames, with the fixed clock moving along.
  void seconds(int s) {
    for (int i = 0; i < s * 60; ++i) {
      engine::Clock::advanceMilliseconds(i % 3 == 0 ? 16 : 17);
      frames(1);
    }
  }

  // A tap at a world point (design units, y up).
  void tap(const engine::Vec2& world) {
    float height = director()->getVisibleSize().height;
    director()->handleTouch(engine::TouchPhase::Began, 1, world.x, height - world.y);
    director()->handleTouch(engine::TouchPhase::Ended, 1, world.x, height - world.y);
  }
  static engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size& s = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(s.width / 2.f, s.height / 2.f));
  }

  static int tutorialStepNow() { return GameData::getInstance()->getTutorialInfo()->getStep(); }

  RecordingServices services;
};

}  // namespace playfield_test
