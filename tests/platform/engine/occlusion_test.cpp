// Quads cut where later quads overwrite them: frames drawn with the cut
// (and the kept picture) against the same frames drawn whole, byte for
// byte, with a cover picture from a sheet file (an opaque core inside a
// transparent gap, drawn at 1.125 so its edge pixels filter the gap in).
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/frame_readback.h"
#include "platform/engine/image.h"
#include "platform/engine/occlusion.h"
#include "platform/engine/renderer.h"
#include "platform/engine/texture.h"
#include "tests/platform/engine/render_fixture.h"

namespace {

using engine::Image;
using engine::RefPtr;
using engine::Texture2D;

// The cover's sheet: a kSheet square, transparent but for the opaque core
// [kGap, kSheet - kGap) on both axes; each texel its own colour.
constexpr int kSheet = 72;
constexpr int kGap = 3;

struct CoverCase {
  const char* name;
  int translucentX = -1, translucentY = -1;  // one texel of the core at alpha 254
  uint8_t tint = 255;                       // red and green of the corners
  bool flipped = false;                     // u runs right to left
};

Image sheetImage(const CoverCase& c) {
  Image image;
  image.width = image.height = kSheet;
  image.channels = 4;
  image.pixels.assign(kSheet * kSheet * 4, 0);
  for (int y = kGap; y < kSheet - kGap; ++y) {
    for (int x = kGap; x < kSheet - kGap; ++x) {
      uint8_t* p = &image.pixels[(y * kSheet + x) * 4];
      p[0] = static_cast<uint8_t>(x * 8);
      p[1] = static_cast<uint8_t>(y * 8);
      p[2] = static_cast<uint8_t>(255 - x * 4);
      p[3] = x == c.translucentX && y == c.translucentY ? 254 : 255;
    }
  }
  return image;
}

// A translucent picture with colours of its own (what moves under the cover).
Image movingImage() {
  Image image;
  image.width = image.height = 8;
  image.channels = 4;
  for (int i = 0; i < 64; ++i) {
    image.pixels.insert(image.pixels.end(), {static_cast<uint8_t>(i * 4), 200, static_cast<uint8_t>(250 - i * 3), 200});
  }
  return image;
}

engine::Quad quadOf(float x, float y, float w, float h, float u0, float v0, float u1, float v1, uint8_t tint) {
  return engine::rectangleQuad(engine::Mat4(), engine::Rect(x, y, w, h), u0, v1, u1, v0,
                               engine::Color3B(tint, tint, 255), 255);
}

class Occlusion : public engine_test::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    std::string error;
    full_ = engine::Renderer::create(&error);
    ASSERT_NE(full_, nullptr) << error;
    full_->setRetainedFrames(false);
    moving_ = Texture2D::createWithImage(movingImage());
    Image white;
    white.width = white.height = 1;
    white.channels = 4;
    white.pixels = {90, 120, 60, 255};
    ground_ = Texture2D::createWithImage(white);
  }
  void TearDown() override {
    full_.reset();
    RenderTest::TearDown();
  }

  RefPtr<Texture2D> coverTexture(const CoverCase& c) {
    const std::string path = dir.path() + "sheet.png";
    std::string error;
    EXPECT_TRUE(engine::writePngFile(path, sheetImage(c), &error)) << error;
    RefPtr<Texture2D> texture = Texture2D::createWithFile(path, &error);
    EXPECT_TRUE(texture) << error;
    return texture;
  }

  // The cover's frame in the sheet: the core and one texel of the gap.
  engine::Quad coverQuad(const CoverCase& c) const {
    const float lo = (kGap - 1.f) / kSheet, hi = (kSheet - kGap + 1.f) / kSheet;
    const float side = (kSheet - 2 * kGap + 2) * 1.125f;
    return c.flipped ? quadOf(40.3f, 50.7f, side, side, hi, lo, lo, hi, c.tint)
                     : quadOf(40.3f, 50.7f, side, side, lo, lo, hi, hi, c.tint);
  }

  // A frame: a still ground, a quad moving right under the cover's left
  // edge (and two rows below it), the cover, translucent quads over the
  // cover and over the moving quad's lower edge. `cutBefore` clips the
  // moving quad to the left of that x (a cut made by hand; the quad is
  // then drawn within the cover's rows).
  Image drawFrame(engine::Renderer* renderer, int frame, Texture2D* cover, const engine::Quad& coverQuad,
                  float cutBefore = -1.f) {
    const float movingY = cutBefore > 0 ? 55.2f : 50.2f;
    renderer->beginFrame(kSize, kSize, engine::Size(kSize, kSize));
    renderer->addQuad(ground_.get(), engine::BlendFunc::premultiplied(),
                      quadOf(0, 0, kSize, kSize, 0, 0, 1, 1, 255));
    if (cutBefore > 0) renderer->pushClip(engine::Rect(0, 0, cutBefore, kSize));
    renderer->addQuad(moving_.get(), engine::BlendFunc::premultiplied(),
                      quadOf(20.f + frame * 0.75f, movingY, 40.f, 20.f, 0, 0, 1, 1, 255));
    if (cutBefore > 0) renderer->popClip();
    renderer->addQuad(cover, engine::BlendFunc::premultiplied(), coverQuad);
    renderer->addQuad(moving_.get(), engine::BlendFunc::premultiplied(), quadOf(50.f, 60.f, 10.f, 10.f, 0, 0, 1, 1, 128));
    renderer->addQuad(moving_.get(), engine::BlendFunc::premultiplied(), quadOf(10.f, 46.f, 25.f, 7.f, 1, 0, 0, 1, 128));
    renderer->endFrame();
    Image image;
    EXPECT_TRUE(engine::readFrameBuffer(kSize, kSize, 4, &image));
    return image;
  }

  std::unique_ptr<engine::Renderer> full_;
  RefPtr<Texture2D> moving_, ground_;
};

size_t differingBytes(const Image& a, const Image& b) {
  size_t differing = a.pixels.size() == b.pixels.size() ? 0 : 1;
  for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) differing += a.pixels[i] != b.pixels[i];
  return differing;
}

TEST_F(Occlusion, FramesWithHiddenPartsCutAreTheFramesDrawnWhole) {
  const CoverCase cases[] = {
      {"opaque core in a transparent gap"},
      {"a translucent texel at the core's left edge", kGap, 58},
      {"a translucent texel one in from the edge", kGap + 1, 60},
      {"tinted", -1, -1, 90},
      {"flipped, a translucent texel at its right edge", kSheet - kGap - 1, 57, 255, true},
  };
  for (const CoverCase& c : cases) {
    SCOPED_TRACE(c.name);
    RefPtr<Texture2D> cover = coverTexture(c);
    ASSERT_TRUE(cover);
    const engine::Quad quad = coverQuad(c);
    // Past the frames a quad must stand still to go into the kept picture.
    for (int frame = 0; frame < 40; ++frame) {
      const Image cut = drawFrame(renderer_, frame, cover.get(), quad);
      const Image whole = drawFrame(full_.get(), frame, cover.get(), quad);
      ASSERT_EQ(differingBytes(cut, whole), 0u) << "frame " << frame;
    }
    EXPECT_GT(renderer_->framesFromPicture(), 0);
  }
}

TEST_F(Occlusion, CoverIsTheOpaquePartOnlyAndACutOverTheEdgeShows) {
  const CoverCase plain{"plain"};
  RefPtr<Texture2D> cover = coverTexture(plain);
  ASSERT_TRUE(cover);
  drawFrame(full_.get(), 0, cover.get(), coverQuad(plain));  // in GL now
  engine::DrawCommand command;
  command.quad = coverQuad(plain);
  command.texture = cover.get();
  engine::FrameSetup setup;
  setup.viewportWidth = setup.viewportHeight = kSize;
  setup.projectionWidth = setup.projectionHeight = kSize;
  const engine::PixelRect covered = engine::coveredPixels(command, setup);
  // The quad spans 40.3 .. 116.8 and 50.7 .. 127.2: the samples of pixels
  // 41 and 115 (rows 51 and 125) reach into the gap.
  EXPECT_EQ(covered, (engine::PixelRect{42, 52, 115, 125}));
  for (uint8_t alpha : {uint8_t{254}, uint8_t{0}}) {
    engine::DrawCommand faded = command;
    faded.quad.corners[2].a = alpha;
    EXPECT_TRUE(engine::coveredPixels(faded, setup).empty());
  }
  engine::DrawCommand added = command;
  added.blend = engine::BlendFunc::additive();
  EXPECT_TRUE(engine::coveredPixels(added, setup).empty());

  // Cutting the moving quad at the cover's box, not at its opaque part,
  // loses what shows through the cover's edge.
  const Image whole = drawFrame(full_.get(), 3, cover.get(), coverQuad(plain), kSize);
  const Image wrong = drawFrame(full_.get(), 3, cover.get(), coverQuad(plain), 40.3f);
  EXPECT_GT(differingBytes(wrong, whole), 0u);
  const Image right = drawFrame(full_.get(), 3, cover.get(), coverQuad(plain), static_cast<float>(covered.x0));
  EXPECT_EQ(differingBytes(right, whole), 0u);
}

}  // namespace
