// The real main scene (header, tab bar, the three tab layers) started from
// a committed save in tests/fixtures/saves, on a 720 x 1280 frame with a
// fixed clock and a fixed stream of random draws, so two runs show the same
// frames. With a GL context the frames can be drawn and read back.
//
// The rig owns a temporary writable directory holding the save and the
// configuration fixture; it puts every game singleton back when destroyed.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/scenes/game_application.h"
#include "game/scenes/hello_world.h"
#include "game/scenes/main_tabs.h"
#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/rand.h"
#include "game/state/user_data.h"
#include "platform/android/log.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/clock.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/frame_readback.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "platform/engine/user_default.h"
#include "platform/gl/headless_context.h"

namespace main_scene_rig {

constexpr int kWidth = 720;
constexpr int kHeight = 1280;
constexpr float kFrame = 1.f / 60.f;
// 2026-03-05 00:00:00 UTC, after both saves were written.
constexpr int64_t kNowMilliseconds = 1772668800000LL;

inline std::string sourcePath(const std::string& relative) {
  const char* root = std::getenv("QD_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + relative;
}

// The saves: "late_game" (every facility, gate and item, about a hundred
// creatures on the playfield) and "tutorial" (the first tutorial step).
inline std::string savePath(const std::string& save) {
  return sourcePath("tests/fixtures/saves/" + save + ".sqlite");
}

// The headless context at the rig's frame size and a renderer on it.
struct HeadlessRenderer {
  std::unique_ptr<gl::HeadlessContext> context;
  std::unique_ptr<engine::Renderer> renderer;
  std::string error;
  bool start() {
    context = gl::HeadlessContext::create(kWidth, kHeight, &error);
    if (context) renderer = engine::Renderer::create(&error);
    return renderer != nullptr;
  }
};

class MainSceneRig {
 public:
  // Copies the save into a fresh writable directory; the scene is not
  // built yet (build() does that, so its cost can be measured alone).
  explicit MainSceneRig(const std::string& save) {
    android_log_set_quiet(1);
    char pattern[] = "/tmp/qd-main-rig-XXXXXX";
    const char* made = mkdtemp(pattern);
    dir_ = std::string(made ? made : "/tmp") + "/";
    engine::FileUtils* files = engine::FileUtils::getInstance();
    std::string text;
    ok_ = files->readFile(sourcePath("tests/fixtures/config/init.json"), &text) &&
          engine::FileUtils::writeFileAtomically(dir_ + "init.json", text) && files->readFile(savePath(save), &text) &&
          engine::FileUtils::writeFileAtomically(dir_ + "UserDefault.sqlite", text);
    resetSingletons();
    files->setWritablePath(dir_);
    const char* build = std::getenv("QD_BINARY_DIR");
    files->setAssetRoot(std::string(build ? build : ".") + "/packaged/");
    files->setSearchPaths({dir_});
    engine::UserDefault::setDatabasePath(dir_ + "UserDefault.sqlite");
    engine::Clock::setFixedMilliseconds(kNowMilliseconds);
    // A fixed pseudo-random stream (a 31-bit linear congruential one).
    uint32_t seed = 12345;
    Rand::setSource([seed]() mutable {
      seed = seed * 1103515245u + 12345u;
      return static_cast<long>(seed & 0x7fffffffu);
    });
    engine::Director* director = engine::Director::getInstance();
    director->end();
    director->setFrameSize(engine::Size(kWidth, kHeight));
    director->setDesignResolutionSize(engine::Director::designSizeForFrame(engine::Size(kWidth, kHeight)));
    GameApplication::registerTabsAndRoutes();
  }

  ~MainSceneRig() {
    engine::Director* director = engine::Director::getInstance();
    director->setRenderer(nullptr);
    director->end();
    engine::AutoreleasePool::getInstance()->clear();
    for (int tab = 0; tab < main_tabs::kTabCount; ++tab) main_tabs::setTabFactory(tab, nullptr);
    main_tabs::setDialogShownQuery(nullptr);
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    resetSingletons();
    engine::Clock::clearFixed();
    Rand::setSource(nullptr);
    std::system(("rm -rf '" + dir_ + "'").c_str());
  }

  bool ok() const { return ok_; }

  // Builds the main scene and runs its first tick (dt 0): what the first
  // frame after the splash costs.
  HelloWorld* build() {
    engine::Director* director = engine::Director::getInstance();
    director->runWithScene(HelloWorld::scene());
    director->mainLoop(0.f);
    engine::Scene* scene = director->getRunningScene();
    main_ = scene && !scene->getChildren().empty() ? dynamic_cast<HelloWorld*>(scene->getChildren().back()) : nullptr;
    return main_;
  }

  // Every tab built (each shown once), the home tab shown again, and the
  // playfield given time to fill: the state a benchmark or a picture starts
  // from.
  HelloWorld* buildAndSettle(int frames = 120) {
    if (!build()) return nullptr;
    for (int tab : {GameData::TAB_SHOP, GameData::TAB_STATUS, GameData::TAB_HOME}) {
      main_->changeTab(tab);
      tick(2);
    }
    tick(frames);
    return main_;
  }

  static void tick(int frames = 1) {
    for (int i = 0; i < frames; ++i) engine::Director::getInstance()->mainLoop(kFrame);
  }

  // Draws the running scene into the bound frame buffer.
  static void draw(engine::Renderer* renderer) {
    engine::Director* director = engine::Director::getInstance();
    renderer->beginFrame(kWidth, kHeight, director->getDesignResolutionSize());
    renderer->drawScene(director->getRunningScene());
    renderer->endFrame();
  }

  static bool readBack(engine::Image* image) { return engine::readFrameBuffer(kWidth, kHeight, 3, image); }

  HelloWorld* main() const { return main_; }

 private:
  static void resetSingletons() {
    GameData::destroyInstance();
    UserData::destroyInstance();
    InitData::destroyInstance();
    engine::UserDefault::destroyInstance();
  }

  std::string dir_;
  bool ok_ = false;
  HelloWorld* main_ = nullptr;
};

}  // namespace main_scene_rig
