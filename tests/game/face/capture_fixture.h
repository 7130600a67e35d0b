// A capture scene over the stub kit for each test: the game state fixture,
// the packaged assets of the build, a 640 x 1136 design area, the recording
// audio backend and real worker threads. Frames are ticked until the
// scene's state or a condition is reached (workers report asynchronously).
#pragma once

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "game/face/camera_access.h"
#include "game/face/camera_scene.h"
#include "game/face/capture_worker.h"
#include "game/face/character_templates.h"
#include "game/face/vl_mub.h"
#include "game/scenes/main_tabs.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/recording_audio_backend.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "tests/game/face/stub_kit.h"
#include "tests/game/state/state_test_fixture.h"

namespace face_test {

constexpr float kDesignWidth = 640, kDesignHeight = 1136;
constexpr float kFrame = 1.f / 60;

class CaptureTest : public state_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    director()->end();
    director()->setFrameSize(engine::Size(kDesignWidth, kDesignHeight));
    director()->setDesignResolutionSize(engine::Size(kDesignWidth, kDesignHeight));
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setAssetRoot(std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/");
    files->setSearchPaths({files->getWritablePath()});
    engine::AudioEngine::getInstance()->setBackend(std::make_unique<engine::RecordingAudioBackend>());
    engine::MainQueue::getInstance()->clear();
    script = std::make_shared<StubScript>();
    std::shared_ptr<StubScript> shared = script;
    VlMub::setKitMaker([shared] { return std::make_unique<StubKit>(shared); });
    // Leaving goes to a plain scene: the main scene is not under test here.
    main_tabs::setTabFactory(0, [] { return engine::Layer::create(); });
    main_tabs::setTabFactory(1, [] { return engine::Layer::create(); });
    main_tabs::setTabFactory(2, [] { return engine::Layer::create(); });
  }

  void TearDown() override {
    script->release();
    // Workers still running finish before the next test changes the world.
    waitFor([this] { return script->active.load() == 0; });
    director()->end();
    director()->mainLoop(0);
    engine::MainQueue::getInstance()->drain();
    engine::AutoreleasePool::getInstance()->clear();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    VlMub::setKitMaker(nullptr);
    capture_worker::setLauncher(nullptr);
    StateTest::TearDown();
  }

  static engine::Director* director() { return engine::Director::getInstance(); }

  // A capture scene of the type, running and on the stage.
  CameraScene* startScene(CameraScene::SceneType type) {
    engine::Scene* scene = CameraScene::scene(type);
    EXPECT_NE(scene, nullptr);
    if (!scene) return nullptr;
    director()->runWithScene(scene);
    director()->mainLoop(0);
    return dynamic_cast<CameraScene*>(scene->getChildren().back());
  }

  static void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) director()->mainLoop(kFrame);
  }

  // Ticks until the condition holds (five seconds at most).
  static bool waitFor(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > until) return false;
      director()->mainLoop(kFrame);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }

  // A small photo as the picture native delivers it (malloc'd RGB).
  static unsigned char* photo(int width = 8, int height = 6) {
    auto* rgb = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(width) * height * 3));
    for (int i = 0; i < width * height * 3; ++i) rgb[i] = static_cast<unsigned char>(i * 7);
    return rgb;
  }
  static void deliverPhoto(CameraScene* scene, int width = 8, int height = 6) {
    scene->sendPictureData(photo(width, height), static_cast<float>(width), static_cast<float>(height));
  }

  // Delivers a photo and waits for the detection's pop-up.
  void detect(CameraScene* scene) {
    deliverPhoto(scene);
    ASSERT_TRUE(waitFor([scene] { return scene->getPopup() != nullptr; }));
  }

  static void tapPopup(CameraScene* scene, CameraPopup::ButtonType button) {
    CameraPopup* popup = scene->getPopup();
    ASSERT_NE(popup, nullptr);
    engine::Node* view = popup->getView();
    engine::Node* target = view->getChildByTag(button);
    ASSERT_NE(target, nullptr) << "no button " << button;
    popup->onTapButton(target);
  }

  std::shared_ptr<StubScript> script;
};

}  // namespace face_test
