// Sprites, sheet frames, batches and colour layers drawn on the headless
// context and read back. The quadrant fixture is red top-left, green
// top-right, blue bottom-left and white bottom-right.
#include "platform/engine/sprite.h"

#include "platform/engine/layer.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite_batch_node.h"
#include "tests/platform/engine/render_fixture.h"

namespace {

using namespace engine_test;
using engine::Sprite;
using engine::Vec2;

class SpriteRender : public RenderTest {};

// The four quadrants of a square of side 2h centred at (cx, cy), sampled
// half way into each: top-left, top-right, bottom-left, bottom-right.
void expectQuadrants(int cx, int cy, int h, Rgba tl, Rgba tr, Rgba bl, Rgba br) {
  int d = h / 2;
  EXPECT_TRUE(near(pixel(cx - d, cy + d), tl)) << pixel(cx - d, cy + d);
  EXPECT_TRUE(near(pixel(cx + d, cy + d), tr)) << pixel(cx + d, cy + d);
  EXPECT_TRUE(near(pixel(cx - d, cy - d), bl)) << pixel(cx - d, cy - d);
  EXPECT_TRUE(near(pixel(cx + d, cy - d), br)) << pixel(cx + d, cy - d);
}

TEST_F(SpriteRender, PositionAnchorAndClockwiseRotation) {
  engine::Scene* scene = runScene();
  Sprite* sprite = Sprite::create("quadrants.png");
  ASSERT_NE(sprite, nullptr);
  sprite->setScale(4);  // 32 x 32
  sprite->setPosition(Vec2(64, 64));
  scene->addChild(sprite);
  drawFrame(scene);
  expectQuadrants(64, 64, 16, kRed, kGreen, kBlue, kWhite);
  EXPECT_TRUE(near(pixel(64 - 17, 64), kBlack));
  EXPECT_TRUE(near(pixel(64 + 17, 64), kBlack));

  // Anchor (0, 0): the position is the lower-left corner.
  sprite->setAnchorPoint(Vec2(0, 0));
  sprite->setPosition(Vec2(10, 20));
  drawFrame(scene);
  expectQuadrants(26, 36, 16, kRed, kGreen, kBlue, kWhite);
  EXPECT_TRUE(near(pixel(9, 25), kBlack));
  EXPECT_TRUE(near(pixel(15, 19), kBlack));

  // 90 degrees clockwise about the centre: red moves to the top right.
  sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
  sprite->setPosition(Vec2(64, 64));
  sprite->setRotation(90);
  drawFrame(scene);
  expectQuadrants(64, 64, 16, kBlue, kRed, kWhite, kGreen);

  // Flipped horizontally: left and right swap.
  sprite->setRotation(0);
  sprite->setFlipX(true);
  drawFrame(scene);
  expectQuadrants(64, 64, 16, kGreen, kRed, kWhite, kBlue);
}

TEST_F(SpriteRender, RotatedAndTrimmedSheetFrames) {
  ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format2.plist"));
  // Nearest sampling, so the frames' edges do not blend with their neighbours.
  engine::TextureCache::getInstance()->addImage("sheet.png")->setAliasTexParameters();
  engine::Scene* scene = runScene();
  // Shows 8 x 4: left half red, right half blue, its top row green.
  Sprite* rotated = Sprite::createWithSpriteFrameName("rotated.png");
  ASSERT_NE(rotated, nullptr);
  EXPECT_EQ(rotated->getContentSize(), engine::Size(8, 4));
  rotated->setScale(4);  // 32 x 16, spanning x 16..48, y 88..104
  rotated->setPosition(Vec2(32, 96));
  scene->addChild(rotated);
  // An 8 x 8 frame whose 4 x 4 red picture sits in the bottom-right quarter.
  Sprite* trimmed = Sprite::createWithSpriteFrameName("trimmed.png");
  ASSERT_NE(trimmed, nullptr);
  trimmed->setScale(4);  // 32 x 32 around (96, 32)
  trimmed->setPosition(Vec2(96, 32));
  scene->addChild(trimmed);
  drawFrame(scene);

  EXPECT_TRUE(near(pixel(22, 92), kRed)) << pixel(22, 92);
  EXPECT_TRUE(near(pixel(42, 92), kBlue)) << pixel(42, 92);
  EXPECT_TRUE(near(pixel(22, 102), kGreen)) << pixel(22, 102);
  EXPECT_TRUE(near(pixel(42, 102), kGreen)) << pixel(42, 102);
  EXPECT_TRUE(near(pixel(32, 86), kBlack));

  expectQuadrants(96, 32, 16, kBlack, kBlack, kBlack, kRed);
  // Flipped, the picture moves to the bottom-left quarter.
  trimmed->setFlipX(true);
  drawFrame(scene);
  expectQuadrants(96, 32, 16, kBlack, kBlack, kRed, kBlack);
}

TEST_F(SpriteRender, BatchDrawsItsSubtreeInOneCallAndRefusesOtherTextures) {
  ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format3.plist"));
  engine::TextureCache::getInstance()->addImage("sheet.png")->setAliasTexParameters();
  engine::Scene* scene = runScene();
  engine::SpriteBatchNode* batch = engine::SpriteBatchNode::create("sheet.png");
  ASSERT_NE(batch, nullptr);
  scene->addChild(batch);
  for (int i = 0; i < 16; ++i) {
    Sprite* s = Sprite::createWithSpriteFrameName(i % 2 ? "plain3.png" : "trimmed3.png");
    s->setPosition(Vec2(8.f + 16.f * (i % 8), 8.f + 16.f * (i / 8)));
    batch->addChild(s);
  }
  // A grandchild draws from the batch texture too.
  Sprite* parent = Sprite::createWithSpriteFrameName("plain3.png");
  parent->setPosition(Vec2(64, 100));
  parent->setScale(2);
  batch->addChild(parent);
  Sprite* child = Sprite::createWithSpriteFrameName("rotated3.png");
  child->setPosition(Vec2(4, 12));
  parent->addChild(child);
  batch->addChild(Sprite::create("quadrants.png"));
  EXPECT_EQ(batch->getChildrenCount(), 17u);

  drawFrame(scene);
  EXPECT_EQ(renderer_->drawCalls(), 1);
  EXPECT_EQ(renderer_->quadsDrawn(), 18);
  // Sprite 1 (plain) at (24, 8): red top-left; sprite 0 (trimmed) at (8, 8).
  EXPECT_TRUE(near(pixel(22, 10), kRed)) << pixel(22, 10);
  EXPECT_TRUE(near(pixel(26, 6), kWhite)) << pixel(26, 6);
  EXPECT_TRUE(near(pixel(10, 6), kRed)) << pixel(10, 6);
  EXPECT_TRUE(near(pixel(6, 10), kBlack)) << pixel(6, 10);
  // The rotated grandchild: its box (0..8, 10..14) in the parent, whose
  // origin lies at (56, 92) at scale 2, so x 56..72 and y 112..120.
  EXPECT_TRUE(near(pixel(59, 114), kRed)) << pixel(59, 114);
  EXPECT_TRUE(near(pixel(69, 114), kBlue)) << pixel(69, 114);
  EXPECT_TRUE(near(pixel(59, 119), kGreen)) << pixel(59, 119);
}

TEST_F(SpriteRender, QuadsWhollyOutsideTheViewAreDroppedAndEdgeQuadsDrawn) {
  engine::Scene* scene = runScene();
  struct Case {
    Vec2 position;  // of a 32 x 32 sprite, centred
    bool drawn;
  } cases[] = {
      {Vec2(-16, 64), false}, {Vec2(-15, 64), true},   {Vec2(kSize + 16, 64), false},
      {Vec2(64, kSize + 15), true}, {Vec2(64, -16), false}, {Vec2(kSize + 15, kSize + 15), true},
  };
  for (const Case& c : cases) {
    Sprite* sprite = Sprite::create("quadrants.png");
    sprite->setScale(4);
    sprite->setPosition(c.position);
    scene->addChild(sprite);
    drawFrame(scene);
    EXPECT_EQ(renderer_->quadsDrawn(), c.drawn ? 1 : 0) << c.position.x << ", " << c.position.y;
    sprite->removeFromParent();
  }
  // The edge column of a sprite one pixel inside the left edge is drawn:
  // its bottom-right (white) quadrant.
  Sprite* sprite = Sprite::create("quadrants.png");
  sprite->setScale(4);
  sprite->setPosition(Vec2(-15, 64));
  scene->addChild(sprite);
  drawFrame(scene);
  EXPECT_TRUE(near(pixel(0, 56), kWhite)) << pixel(0, 56);
}

TEST_F(SpriteRender, TintOpacityAndColourLayer) {
  engine::Scene* scene = runScene();
  engine::LayerColor* layer = engine::LayerColor::create(engine::Color4B(0, 0, 255, 128), 64, 128);
  scene->addChild(layer);
  Sprite* sprite = Sprite::create("quadrants.png");
  sprite->setScale(4);
  sprite->setPosition(Vec2(96, 64));
  sprite->setColor(engine::Color3B(255, 0, 0));
  sprite->setOpacity(128);
  scene->addChild(sprite);
  drawFrame(scene);
  EXPECT_TRUE(near(pixel(10, 10), Rgba{0, 0, 128, 255}, 2)) << pixel(10, 10);
  EXPECT_TRUE(near(pixel(70, 10), kBlack));
  // White tinted red at half opacity over black; green tinted red is black.
  EXPECT_TRUE(near(pixel(104, 56), Rgba{128, 0, 0, 255}, 2)) << pixel(104, 56);
  EXPECT_TRUE(near(pixel(104, 72), kBlack)) << pixel(104, 72);
  // Opacity cascades from a parent node.
  sprite->setColor(engine::Color3B::white());
  sprite->setOpacity(255);
  engine::Node* holder = engine::Node::create();
  sprite->retain();
  sprite->removeFromParent();
  holder->addChild(sprite);
  sprite->release();
  holder->setOpacity(64);
  scene->addChild(holder);
  drawFrame(scene);
  EXPECT_TRUE(near(pixel(104, 56), Rgba{64, 64, 64, 255}, 2)) << pixel(104, 56);
}

TEST_F(SpriteRender, RgbRowsOfOddLengthAndReloadAfterContextLoss) {
  engine::Scene* scene = runScene();
  Sprite* sprite = Sprite::create("rgb3.png");  // 9-byte rows
  ASSERT_NE(sprite, nullptr);
  EXPECT_FALSE(sprite->getTexture()->hasAlpha());
  sprite->getTexture()->setAliasTexParameters();
  EXPECT_FALSE(sprite->getTexture()->generateMipmap());  // 3 x 2 is no power of two
  sprite->setScale(10);  // 30 x 20
  sprite->setPosition(Vec2(64, 64));
  scene->addChild(sprite);
  auto check = [&] {
    EXPECT_TRUE(near(pixel(54, 69), kRed)) << pixel(54, 69);
    EXPECT_TRUE(near(pixel(64, 69), kGreen)) << pixel(64, 69);
    EXPECT_TRUE(near(pixel(74, 69), kBlue)) << pixel(74, 69);
    EXPECT_TRUE(near(pixel(64, 58), Rgba{255, 255, 0, 255})) << pixel(64, 58);
  };
  drawFrame(scene);
  check();
  // A mipmapped power-of-two texture draws the same.
  Sprite* mipmapped = Sprite::create("quadrants.png");
  EXPECT_TRUE(mipmapped->getTexture()->generateMipmap());

  // As after a new surface: every GL object is made again from its source.
  GLuint before = sprite->getTexture()->getName();
  std::string error;
  ASSERT_TRUE(renderer_->reloadAfterContextLoss(&error)) << error;
  engine::TextureCache::getInstance()->reloadAllTextures();
  EXPECT_EQ(sprite->getTexture()->getName(), 0u);
  drawFrame(scene);
  check();
  EXPECT_NE(sprite->getTexture()->getName(), 0u);
  glDeleteTextures(1, &before);
}

TEST_F(SpriteRender, NineSliceKeepsItsCornersAndStretchesTheMiddle) {
  engine::Scene* scene = runScene();
  engine::Scale9Sprite* panel = engine::Scale9Sprite::create("quadrants.png", engine::Rect(2, 2, 4, 4));
  ASSERT_NE(panel, nullptr);
  engine::TextureCache::getInstance()->addImage("quadrants.png")->setAliasTexParameters();
  panel->setPreferredSize(engine::Size(40, 20));  // x 44..84, y 54..74
  panel->setPosition(Vec2(64, 64));
  scene->addChild(panel);
  drawFrame(scene);
  EXPECT_TRUE(near(pixel(45, 73), kRed)) << pixel(45, 73);
  EXPECT_TRUE(near(pixel(83, 73), kGreen)) << pixel(83, 73);
  EXPECT_TRUE(near(pixel(45, 55), kBlue)) << pixel(45, 55);
  EXPECT_TRUE(near(pixel(83, 55), kWhite)) << pixel(83, 55);
  EXPECT_TRUE(near(pixel(50, 73), kRed)) << pixel(50, 73);  // the stretched top edge
  EXPECT_TRUE(near(pixel(43, 64), kBlack));
  EXPECT_TRUE(near(pixel(85, 64), kBlack));
}

}  // namespace
