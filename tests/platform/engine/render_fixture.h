// A headless GL context with the engine's renderer for drawing tests: a
// 128 x 128 surface showing a 128 x 128 design area, the fixtures folder as
// the asset root, and read-back of single pixels (x, y from the bottom left).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/engine/file_utils.h"
#include "platform/engine/renderer.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"
#include "platform/gl/headless_context.h"
#include "tests/platform/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace engine_test {

struct Rgba {
  int r, g, b, a;
};

// The pixel of the bound frame buffer at (x, y) from the bottom left.
inline Rgba pixel(int x, int y) {
  uint8_t p[4] = {0, 0, 0, 0};
  glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
  return {p[0], p[1], p[2], p[3]};
}

inline bool near(const Rgba& got, const Rgba& want, int tolerance = 3) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance;
}

inline std::string fixturesDir() {
  return std::string(std::getenv("QD_SOURCE_DIR")) + "/tests/platform/engine/fixtures/";
}

// The side of the test surface and design area.
constexpr int kSurface = 128;

class RenderTest : public EngineTest {
 protected:
  static constexpr int kSize = kSurface;

  static void SetUpTestSuite() {
    std::string error;
    context_ = gl::HeadlessContext::create(kSize, kSize, &error).release();
    ASSERT_NE(context_, nullptr) << error;
    renderer_ = engine::Renderer::create(&error).release();
    ASSERT_NE(renderer_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    engine::AutoreleasePool::getInstance()->clear();
    delete renderer_;
    renderer_ = nullptr;
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    EngineTest::SetUp();
    director()->setFrameSize(engine::Size(kSize, kSize));
    director()->setDesignResolutionSize(engine::Size(kSize, kSize));
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setWritablePath(dir.path() + "writable");
    files->setAssetRoot(fixturesDir());
    files->setSearchPaths({files->getWritablePath()});
  }
  void TearDown() override {
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    engine::TextureCache::getInstance()->removeAllTextures();
    EngineTest::TearDown();
  }

  // Clears to black and draws the node (or scene) as a frame.
  void drawFrame(engine::Node* node) {
    renderer_->beginFrame(kSize, kSize, engine::Size(kSize, kSize));
    renderer_->drawScene(node);
    renderer_->endFrame();
  }

  static gl::HeadlessContext* context_;
  static engine::Renderer* renderer_;
  testing_support::TempDir dir;
};

inline gl::HeadlessContext* RenderTest::context_ = nullptr;
inline engine::Renderer* RenderTest::renderer_ = nullptr;

inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};

}  // namespace engine_test
