// A playfield on a fresh game state: the state fixture (temporary store,
// configuration fixture, fixed clock), a 640 x 960 director, the packaged
// assets as the asset root, recording playfield services, and helpers that
// run frames the way the main scene does (the game state first, then the
// engine's tick) and tap the screen.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/scenes/home_layer.h"
#include "game/ui/modal_layer.h"
#include "game/ui/tutorial_popup.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/recording_audio_backend.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/director.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "tests/game/state/state_test_fixture.h"

namespace playfield_test {

// The effects played, counted by file, through a recording audio backend.
class SoundLog {
 public:
  SoundLog() {
    auto backend = std::make_unique<engine::RecordingAudioBackend>();
    backend_ = backend.get();
    engine::AudioEngine::getInstance()->setBackend(std::move(backend));
  }
  int count(const std::string& file) const {
    int n = 0;
    for (const std::string& call : backend_->calls()) n += call.rfind("playEffect " + file, 0) == 0;
    return n;
  }
  int taps() const { return count("sounds/ok.mp3"); }
  int catEats() const { return count("sounds/cat_eat.mp3"); }
  int catPlays() const { return count("sounds/cat_play.mp3"); }

 private:
  engine::RecordingAudioBackend* backend_;
};

class PlayfieldTest : public state_test::StateTest {
 protected:
  static constexpr float kFrame = 1.f / 60.f;

  void SetUp() override {
    state_test::StateTest::SetUp();
    srand48(7);
    Rand::setSource(nullptr);  // the seeded generator, for varied walks
    director()->end();
    director()->setFrameSize(engine::Size(640, 960));
    director()->setDesignResolutionSize(engine::Size(640, 960));
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setAssetRoot(std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/");
    files->setSearchPaths({files->getWritablePath()});
    HomeLayer::setCameraSceneFactory([this] {
      ++cameraTransitions;
      return engine::Scene::create();
    });
    user()->setTutorialStep(TutorialInfo::kDoneStep);
  }

  void TearDown() override {
    director()->end();
    engine::AutoreleasePool::getInstance()->clear();
    HomeLayer::setCameraSceneFactory(nullptr);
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

  // The tutorial pop-up on the stage, or null.
  static TutorialPopup* openPopup() {
    engine::Scene* scene = director()->getRunningScene();
    if (!scene) return nullptr;
    for (engine::Node* child : scene->getChildren()) {
      if (auto* popup = dynamic_cast<TutorialPopup*>(child)) return popup;
    }
    return nullptr;
  }
  // Closes the open pop-up as its OK button does; the step it showed, or 0.
  int closePopup() {
    TutorialPopup* popup = openPopup();
    if (!popup) return 0;
    int step = tutorialStepNow();
    popup->close();
    frames(1);
    return step;
  }

  SoundLog sounds;
  int cameraTransitions = 0;
};

}  // namespace playfield_test
