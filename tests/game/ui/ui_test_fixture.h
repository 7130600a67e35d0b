// A fresh game state and a clean director on a 640 x 1136 design area for
// each interface test, with the packaged sheets loaded as the main scene
// loads them and a recording audio backend. Touches are given in design
// units from the bottom left.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/engine/audio_engine.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/keypad_dispatcher.h"
#include "platform/engine/layer.h"
#include "platform/engine/recording_audio_backend.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "tests/game/state/state_test_fixture.h"
#include "tests/platform/engine/counting_layer.h"

namespace ui_test {

constexpr float kDesignWidth = 640, kDesignHeight = 1136;

using CountingLayer = engine_test::CountingLayer;

class UiTest : public state_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    director()->end();
    director()->setFrameSize(engine::Size(kDesignWidth, kDesignHeight));
    director()->setDesignResolutionSize(engine::Size(kDesignWidth, kDesignHeight));
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setAssetRoot(std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/");
    files->setSearchPaths({files->getWritablePath()});
    for (const char* sheet : {"game.plist", "popup.plist", "shop.plist", "character.plist", "noise.plist"}) {
      ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet)) << sheet;
    }
    auto backend = std::make_unique<engine::RecordingAudioBackend>();
    audio_ = backend.get();
    engine::AudioEngine::getInstance()->setBackend(std::move(backend));
  }

  void TearDown() override {
    director()->end();
    engine::AutoreleasePool::getInstance()->clear();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    StateTest::TearDown();
  }

  static engine::Director* director() { return engine::Director::getInstance(); }

  // Runs a new scene and ticks once so that it is on the stage.
  engine::Scene* runScene() {
    engine::Scene* scene = engine::Scene::create();
    director()->runWithScene(scene);
    director()->mainLoop(0.f);
    return scene;
  }
  static void tick(float dt = 1.f / 60, int times = 1) {
    for (int i = 0; i < times; ++i) director()->mainLoop(dt);
  }
  // Lets every entrance and press animation finish.
  static void settle() { tick(0.1f, 20); }

  static void touch(engine::TouchPhase phase, const engine::Vec2& at) {
    director()->handleTouch(phase, 0, at.x, kDesignHeight - at.y);
  }
  static void tapAt(const engine::Vec2& at) {
    touch(engine::TouchPhase::Began, at);
    touch(engine::TouchPhase::Ended, at);
  }
  // The centre of a node in world coordinates.
  static engine::Vec2 centreOf(const engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return node->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
  }
  static void tap(const engine::Node* node) { tapAt(centreOf(node)); }
  static void backKey() { director()->handleBackKey(); }

  // The effects played since the last call, by file.
  std::vector<std::string> takeEffects() {
    std::vector<std::string> effects;
    for (const std::string& call : audio_->calls()) {
      const std::string prefix = "playEffect ";
      if (call.compare(0, prefix.size(), prefix) == 0) effects.push_back(call.substr(prefix.size(), call.find(" ->") - prefix.size()));
    }
    audio_->clearCalls();
    return effects;
  }

  // Gives the player creatures to spend.
  static void giveCreatures(unsigned long long n) {
    UserData* u = user();
    u->setMouseCountByTap(u->getMouseCountByTap() + n);
  }
  static unsigned long long creatures() { return game()->getNumberOfMouse(); }

  // The dialog of type T shown last over the running scene; null when none.
  template <typename T>
  static T* shownDialog() {
    std::vector<T*> dialogs = childrenOf<T>(director()->getRunningScene());
    return dialogs.empty() ? nullptr : dialogs.back();
  }

  // Children of node that are of type T, in drawing order.
  template <typename T>
  static std::vector<T*> childrenOf(const engine::Node* node) {
    std::vector<T*> found;
    for (engine::Node* child : node->getChildren()) {
      if (auto* typed = dynamic_cast<T*>(child)) found.push_back(typed);
    }
    return found;
  }

  engine::RecordingAudioBackend* audio_ = nullptr;
};

}  // namespace ui_test
