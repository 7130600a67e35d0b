// Labels, render textures and transitions drawn and read back.
#include "platform/engine/label.h"

#include "platform/engine/image.h"
#include "platform/engine/layer.h"
#include "platform/engine/render_texture.h"
#include "platform/engine/transition.h"
#include "tests/platform/engine/render_fixture.h"

namespace {

using namespace engine_test;
using engine::Vec2;

// The label tests draw with this one face; the string in them needs a font with both kana and
// kanji glyphs.
const char kFont[] = "/usr/share/fonts/truetype/motoya-l-maruberi/MTLmr3m.ttf";

class LabelRender : public RenderTest {};

// Counts pixels brighter than `level` inside and outside a rectangle.
void countInk(int x0, int y0, int x1, int y1, int level, int* inside, int* outside) {
  // Four bytes a pixel, bottom row first as GL returns them, so y grows upwards as it does in node
  // coordinates and a bounding box can be compared without flipping.
  std::vector<uint8_t> p(static_cast<size_t>(kSurface) * kSurface * 4);
  glReadPixels(0, 0, kSurface, kSurface, GL_RGBA, GL_UNSIGNED_BYTE, p.data());
  *inside = *outside = 0;
  for (int y = 0; y < kSurface; ++y) {
    for (int x = 0; x < kSurface; ++x) {
      const uint8_t* c = &p[(static_cast<size_t>(y) * kSurface + x) * 4];
      // The brightest channel decides, so pure yellow or pure blue counts as fully as white, while
      // a black shadow on a black ground is not counted.
      if (std::max({c[0], c[1], c[2]}) <= level) continue;
      // The upper bounds are exclusive. A caller that has the last pixel of a box must pass that
      // pixel plus one.
      bool in = x >= x0 && x < x1 && y >= y0 && y < y1;
      ++(in ? *inside : *outside);
    }
  }
}

TEST_F(LabelRender, GlyphsInkOnlyWhereTheTextIs) {
  engine::Scene* scene = runScene();
  engine::Label* label = engine::Label::create("ねこ猫", kFont, 32);
  ASSERT_NE(label, nullptr);
  label->setPosition(Vec2(64, 64));
  label->setColor(engine::Color3B(255, 255, 0));
  scene->addChild(label);
  drawFrame(scene);
  engine::Rect box = label->boundingBox();
  int inside = 0, outside = 0;
  // The maxima are cut to whole pixels and raised by one because the bound is exclusive: a right
  // edge at 95.5 gives 96, so the partly covered pixel 95 still counts as inside.
  countInk(static_cast<int>(box.getMinX()), static_cast<int>(box.getMinY()), static_cast<int>(box.getMaxX()) + 1,
           static_cast<int>(box.getMaxY()) + 1, 20, &inside, &outside);
  EXPECT_GT(inside, 150);
  EXPECT_EQ(outside, 0);

  // The shadow, offset (2, -2) at opacity 0.5, inks below and right of the
  // text: it is grey where the yellow glyphs are not.
  label->enableShadow(engine::Size(2, -2), 0.5f, 0.5f);
  drawFrame(scene);
  int withShadow = 0, shadowOutside = 0;
  // The level falls from 20 to 2 and the box grows by a few pixels, so faint glyph edges that the
  // first count passed over are counted too.
  countInk(static_cast<int>(box.getMinX()) - 3, static_cast<int>(box.getMinY()) - 4,
           static_cast<int>(box.getMaxX()) + 5, static_cast<int>(box.getMaxY()) + 2, 2, &withShadow, &shadowOutside);
  EXPECT_GT(withShadow, inside);
  EXPECT_EQ(shadowOutside, 0);
  // The shadow is black: over black it shows nothing, so draw it on white.
  engine::LayerColor* white = engine::LayerColor::create(engine::Color4B(255, 255, 255, 255), 128, 128);
  // Z order -1 puts the white layer behind the label, which was added at the default order.
  scene->addChild(white, -1);
  drawFrame(scene);
  int darker = 0;
  for (int y = static_cast<int>(box.getMinY()) - 3; y < box.getMaxY(); ++y) {
    for (int x = static_cast<int>(box.getMinX()); x < box.getMaxX() + 3; ++x) {
      Rgba c = pixel(x, y);
      // Yellow on white keeps red and green at 255, so glyph pixels fail this check. Black at half
      // opacity over white gives about 128 in all three channels and passes.
      if (c.r < 200 && c.g < 200 && c.b < 200) ++darker;
    }
  }
  EXPECT_GT(darker, 50);
}

TEST_F(LabelRender, RenderTextureSavesAPngThatDecodesToWhatWasDrawn) {
  engine::RefPtr<engine::RenderTexture> target(engine::RenderTexture::create(16, 8));
  ASSERT_TRUE(target);
  engine::Sprite* sprite = engine::Sprite::create("quadrants.png");
  ASSERT_NE(sprite, nullptr);
  sprite->setAnchorPoint(Vec2(0, 0));
  // With its anchor at the lower-left corner the sprite starts at x 8, which leaves the left half
  // of the target showing only the clear colour.
  sprite->setPosition(Vec2(8, 0));
  // Without smoothing each quadrant keeps its flat colour up to its border, so the sampled points
  // need no blending tolerance.
  sprite->getTexture()->setAliasTexParameters();
  target->beginWithClear(0, 0, 1, 0.5f);
  target->drawNode(sprite);
  target->end();

  std::string error;
  ASSERT_TRUE(target->saveToFile("target.png", &error)) << error;
  engine::Image image;
  ASSERT_TRUE(engine::readPngFile(engine::FileUtils::getInstance()->getWritablePath() + "target.png", &image, &error))
      << error;
  ASSERT_EQ(image.width, 16);
  ASSERT_EQ(image.height, 8);
  ASSERT_EQ(image.channels, 4);
  // Captures `image` by reference, so after readImage() refills it the same lambda reads the new
  // pixels. The row length of 16 is fixed here, which is why the size and channel count are
  // asserted first.
  auto at = [&](int x, int y) {  // rows from the top
    const uint8_t* p = &image.pixels[(static_cast<size_t>(y) * 16 + x) * 4];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  auto same = [](Rgba a, Rgba b) { return near(a, b, 2) && std::abs(a.a - b.a) <= 2; };
  // Alpha 0.5 becomes 128 while blue stays 255: the file holds straight colour. Premultiplied
  // pixels would read 128 in blue as well.
  EXPECT_TRUE(same(at(1, 1), Rgba{0, 0, 255, 128})) << at(1, 1);   // the clear colour, alpha kept
  EXPECT_TRUE(same(at(9, 1), kRed)) << at(9, 1);                    // sprite top-left
  EXPECT_TRUE(same(at(14, 1), kGreen)) << at(14, 1);
  EXPECT_TRUE(same(at(9, 6), kBlue)) << at(9, 6);
  EXPECT_TRUE(same(at(14, 6), kWhite)) << at(14, 6);

  // After a lost context the target is made anew and draws again.
  engine::Texture2D::invalidateAll();
  // Only a green clear, without the sprite: (9, 1) was red before, so green there proves that the
  // pixels come from this pass.
  target->beginWithClear(0, 1, 0, 1);
  target->end();
  ASSERT_TRUE(target->readImage(&image));
  EXPECT_TRUE(same(at(9, 1), kGreen)) << at(9, 1);
  target->beginWithClear(0, 0, 1, 0.5f);
  target->drawNode(sprite);
  target->end();

  // The target shows as a sprite the right way up.
  engine::Scene* scene = runScene();
  target->setPosition(Vec2(0, 0));
  target->getSprite()->getTexture()->setAliasTexParameters();
  scene->addChild(target.get());
  drawFrame(scene);
  // Image rows count from the top and screen rows from the bottom. In a target 8 high, image row 1
  // is screen row 6, so the red seen at (9, 1) in the file must show at (9, 6) here.
  EXPECT_TRUE(near(pixel(9, 6), kRed)) << pixel(9, 6);
  EXPECT_TRUE(near(pixel(9, 1), kBlue)) << pixel(9, 1);
}

engine::Scene* colourScene(const engine::Color4B& colour) {
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(engine::LayerColor::create(colour, kSurface, kSurface));
  return scene;
}

TEST_F(LabelRender, CrossFadeHalfWayBlendsBothScenes) {
  director()->runWithScene(colourScene(engine::Color4B(255, 0, 0, 255)));
  tick(0.f);
  director()->replaceScene(engine::TransitionCrossFade::create(1.f, colourScene(engine::Color4B(0, 0, 255, 255))));
  // Drawn by the director's tick, as the runner draws.
  renderer_->beginFrame(kSize, kSize, engine::Size(kSize, kSize));
  // The renderer is lent to the director for this one tick, between beginFrame and endFrame. It is
  // taken back so that the later ticks do not draw outside a frame.
  director()->setRenderer(renderer_);
  tick(0.5f);
  director()->setRenderer(nullptr);
  renderer_->endFrame();
  ASSERT_TRUE(director()->isInTransition());
  // Half of 255 from each scene is 127.5, hence 128 in red and blue, with a tolerance of 3 for
  // rounding.
  EXPECT_TRUE(near(pixel(64, 64), Rgba{128, 0, 128, 255}, 3)) << pixel(64, 64);
  // The two half-second ticks fill the one-second duration; a further tick of no length follows
  // before the transition is expected to be over.
  tick(0.5f);
  tick(0.f);
  EXPECT_FALSE(director()->isInTransition());
  drawFrame(director()->getRunningScene());
  EXPECT_TRUE(near(pixel(64, 64), kBlue)) << pixel(64, 64);
}

TEST_F(LabelRender, TileFadeSweepsFromTheBottomLeft) {
  director()->runWithScene(colourScene(engine::Color4B(255, 0, 0, 255)));
  tick(0.f);
  director()->replaceScene(engine::TransitionFadeTR::create(1.f, colourScene(engine::Color4B(0, 0, 255, 255))));
  // Half way through, the two probes near opposite ends of the diagonal must differ: the sweep has
  // passed the first and has yet to reach the second.
  tick(0.5f);
  drawFrame(director()->getRunningScene());
  EXPECT_TRUE(near(pixel(4, 4), kBlue)) << pixel(4, 4);         // swept already
  EXPECT_TRUE(near(pixel(124, 124), kRed)) << pixel(124, 124);  // not reached yet
}

}  // namespace
