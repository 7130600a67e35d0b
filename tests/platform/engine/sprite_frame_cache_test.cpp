// Texture and sprite-frame caches without GL: what is cached, replaced,
// removed and kept alive.
#include "platform/engine/sprite_frame_cache.h"

#include <gtest/gtest.h>

#include "platform/engine/animation.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/property_list.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"
#include "tests/platform/engine/engine_fixture.h"
#include "tests/support/temp_dir.h"

namespace {

using engine::FileUtils;
using engine::SpriteFrameCache;
using engine::TextureCache;

// QD_SOURCE_DIR must be set, since a std::string cannot be built from a null pointer. The result
// ends in a slash, so callers append a bare file name.
std::string fixtures() { return std::string(std::getenv("QD_SOURCE_DIR")) + "/tests/platform/engine/fixtures/"; }

// A failed ASSERT returns from this helper alone: the failure is recorded, but the calling test
// carries on with its next statement. Such assertions also need the helper to return void.
void copyFixture(const std::string& name, const std::string& to) {
  std::string bytes;
  ASSERT_TRUE(FileUtils::getInstance()->readFile(fixtures() + name, &bytes));
  ASSERT_TRUE(FileUtils::writeFileAtomically(to, bytes));
}

class CacheTest : public engine_test::EngineTest {
 protected:
  // With the writable directory as search path and the fixtures as asset root, a bare name such as
  // quadrants.png means the fixture until a test writes a file of that name into the writable
  // directory.
  void SetUp() override {
    EngineTest::SetUp();
    FileUtils* files = FileUtils::getInstance();
    files->setWritablePath(dir.path() + "writable");
    files->setAssetRoot(fixtures());
    files->setSearchPaths({files->getWritablePath()});
  }
  // Both caches and the pool are singletons that outlive a test, and leftovers would upset the
  // size() checks of the next one. Frames hold textures, so they go first; clearing the pool then
  // lets go of what the test left to it, before the base class tears down.
  void TearDown() override {
    SpriteFrameCache::getInstance()->removeSpriteFrames();
    TextureCache::getInstance()->removeAllTextures();
    engine::AutoreleasePool::getInstance()->clear();
    EngineTest::TearDown();
  }
  // Belongs to the fixture object, which GoogleTest builds anew for each test, so it still exists
  // while TearDown runs.
  testing_support::TempDir dir;
};

TEST_F(CacheTest, TexturesAreKeyedByFullPathAndMissingFilesGiveNothing) {
  TextureCache* textures = TextureCache::getInstance();
  engine::Texture2D* byName = textures->addImage("quadrants.png");
  ASSERT_NE(byName, nullptr);
  // The bare name resolves to this same path, so the second call finds the first texture instead
  // of making another.
  EXPECT_EQ(textures->addImage(fixtures() + "quadrants.png"), byName);
  EXPECT_EQ(byName->getContentSize(), engine::Size(8, 8));
  EXPECT_TRUE(byName->hasAlpha());

  EXPECT_EQ(textures->addImage("missing.png"), nullptr);
  // A file that is not a picture gives nothing and is not cached.
  ASSERT_TRUE(FileUtils::writeFileAtomically(FileUtils::getInstance()->getWritablePath() + "broken.png", "no png"));
  EXPECT_EQ(textures->addImage("broken.png"), nullptr);
  // The one entry is quadrants.png; neither failed load left a placeholder behind.
  EXPECT_EQ(textures->size(), 1u);

  // A picture written later under a packaged name shadows it by full path.
  copyFixture("rgb3.png", FileUtils::getInstance()->getWritablePath() + "quadrants.png");
  engine::Texture2D* shadowing = textures->addImage("quadrants.png");
  ASSERT_NE(shadowing, nullptr);
  EXPECT_NE(shadowing, byName);
  // rgb3.png is 3 x 2 without alpha and quadrants.png 8 x 8 with it, so these checks show that the
  // picture was read from the copy.
  EXPECT_FALSE(shadowing->hasAlpha());
  EXPECT_EQ(shadowing->getContentSize(), engine::Size(3, 2));
}

TEST_F(CacheTest, PicturesLoadedTogetherMatchThoseLoadedOneByOne) {
  TextureCache* textures = TextureCache::getInstance();
  ASSERT_TRUE(FileUtils::writeFileAtomically(FileUtils::getInstance()->getWritablePath() + "broken.png", "no png"));
  // Loaded beforehand so that the list below mixes a cached picture, a new one, a repeated one, a
  // missing one and one that cannot be decoded.
  engine::Texture2D* cached = textures->addImage("rgb3.png");
  const std::vector<engine::RefPtr<engine::Texture2D>> together =
      textures->addImages({"quadrants.png", "missing.png", "rgb3.png", "broken.png", "quadrants.png"});
  // There is one slot for each name asked for, in the same order, with null where loading failed.
  ASSERT_EQ(together.size(), 5u);
  ASSERT_NE(together[0].get(), nullptr);
  EXPECT_EQ(together[1].get(), nullptr);
  EXPECT_EQ(together[2].get(), cached) << "a cached picture is not loaded again";
  EXPECT_EQ(together[3].get(), nullptr);
  EXPECT_EQ(together[4].get(), together[0].get()) << "a name given twice is one texture";
  // Of five names two fail and one repeats, which leaves rgb3.png and quadrants.png.
  EXPECT_EQ(textures->size(), 2u);
  EXPECT_EQ(textures->addImage("quadrants.png"), together[0].get());
  // The same texture as one loaded alone: size, alpha, opacity.
  engine::RefPtr<engine::Texture2D> alone(engine::Texture2D::createWithFile(fixtures() + "quadrants.png", nullptr));
  EXPECT_EQ(together[0]->getContentSize(), alone->getContentSize());
  EXPECT_EQ(together[0]->hasAlpha(), alone->hasAlpha());
  EXPECT_EQ(together[0]->isOpaque(), alone->isOpaque());
  // Held, they survive a sweep of unused textures.
  engine::AutoreleasePool::getInstance()->clear();
  textures->removeUnusedTextures();
  EXPECT_EQ(textures->textureForKey("quadrants.png"), together[0].get());
}

TEST_F(CacheTest, UnusedTexturesGoButFramesAndSpritesHoldTheirs) {
  TextureCache* textures = TextureCache::getInstance();
  ASSERT_TRUE(SpriteFrameCache::getInstance()->addSpriteFramesWithFile("sheet_format2.plist"));
  engine::RefPtr<engine::Sprite> sprite(engine::Sprite::create("quadrants.png"));
  // Nobody keeps this result, so once the pool is cleared the cache alone holds the texture and
  // the sweep may drop it. Without the clearing, a reference still waiting in the pool could count
  // as a use.
  textures->addImage("rgb3.png");
  engine::AutoreleasePool::getInstance()->clear();
  textures->removeUnusedTextures();
  EXPECT_NE(textures->textureForKey("sheet.png"), nullptr);   // held by the frame cache
  EXPECT_NE(textures->textureForKey("quadrants.png"), nullptr);  // held by the sprite
  EXPECT_EQ(textures->textureForKey("rgb3.png"), nullptr);
  // Purging drops frames nobody shows, then their textures.
  engine::RefPtr<engine::Sprite> framed(engine::Sprite::createWithSpriteFrameName("plain.png"));
  engine::purgeCachedData();
  // The frame left is plain.png, which the sprite shows; it keeps the sheet's texture too.
  EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 1u);
  EXPECT_NE(textures->textureForKey("sheet.png"), nullptr);
  // With both sprites gone, nothing outside the caches and the pool should hold a frame or a
  // texture, so clearing the pool before the purge lets both counts reach zero.
  framed.reset();
  sprite.reset();
  engine::AutoreleasePool::getInstance()->clear();
  engine::purgeCachedData();
  EXPECT_EQ(SpriteFrameCache::getInstance()->size(), 0u);
  EXPECT_EQ(textures->size(), 0u);
}

TEST_F(CacheTest, FramesOfBothFormatsWithAliasesShowTheirGeometry) {
  SpriteFrameCache* frames = SpriteFrameCache::getInstance();
  ASSERT_TRUE(frames->addSpriteFramesWithFile("sheet_format3.plist"));
  // The pointers are equal: an alias is a second name for one frame, not a copy.
  EXPECT_EQ(frames->getSpriteFrameByName("plain3_alias.png"), frames->getSpriteFrameByName("plain3.png"));
  engine::Sprite* trimmed = engine::Sprite::createWithSpriteFrameName("trimmed3.png");
  ASSERT_NE(trimmed, nullptr);
  EXPECT_EQ(trimmed->getContentSize(), engine::Size(8, 8));
  EXPECT_EQ(trimmed->getOffsetPosition(), engine::Vec2(4, 0));
  trimmed->setFlipX(true);
  // Mirroring swaps the margins: a picture 4 wide at x 4 in a frame 8 wide has 8 - 4 - 4 = 0 to
  // its left once flipped. The y offset is untouched.
  EXPECT_EQ(trimmed->getOffsetPosition(), engine::Vec2(0, 0));
  EXPECT_EQ(engine::Sprite::createWithSpriteFrameName("nothing.png"), nullptr);
  EXPECT_FALSE(frames->addSpriteFramesWithFile("nothing.plist"));
}

TEST_F(CacheTest, ReaddedNameReplacesTheFrameAndRemovingASheetKeepsAnimationsSafe) {
  SpriteFrameCache* frames = SpriteFrameCache::getInstance();
  ASSERT_TRUE(frames->addSpriteFramesWithFile("sheet_format2.plist"));
  // Held so that the replaced frame stays alive. Were it freed, the new frame could land at the
  // same address and comparing the pointers would prove nothing.
  engine::RefPtr<engine::SheetFrame> first(frames->getSpriteFrameByName("plain.png"));
  // The same frame names in a second description (as a composed sheet has).
  std::string writable = FileUtils::getInstance()->getWritablePath();
  copyFixture("sheet.png", writable + "compose_sheet.png");
  engine::PlistValue root;
  std::string error;
  ASSERT_TRUE(engine::readPropertyListFile("sheet_format2.plist", &root, &error));
  // Only the texture name changes, so the frame names in the copy clash with those already cached.
  root.find("metadata")->set("textureFileName", engine::PlistValue::string("compose_sheet.png"));
  ASSERT_TRUE(engine::writePropertyListFile(writable + "compose_sheet.plist", root, &error));
  ASSERT_TRUE(frames->addSpriteFramesWithFile("compose_sheet.plist"));
  engine::SheetFrame* second = frames->getSpriteFrameByName("plain.png");
  ASSERT_NE(second, first.get());
  EXPECT_EQ(second->getTexture()->getPath(), writable + "compose_sheet.png");
  // Removing the older sheet leaves the names the newer one took over.
  frames->removeSpriteFramesFromFile("sheet_format2.plist");
  EXPECT_EQ(frames->getSpriteFrameByName("plain.png"), second);

  // An animation over frames whose sheet is removed while it runs.
  engine::Scene* scene = runScene();
  engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("plain.png");
  scene->addChild(sprite);
  // These raw pointers own nothing. Once the sheet is removed below, the frames must live on
  // through what the running action holds.
  std::vector<engine::SpriteFrame*> shown = {frames->getSpriteFrameByName("rotated.png"),
                                             frames->getSpriteFrameByName("trimmed.png")};
  sprite->runAction(engine::Animate::create(engine::Animation::create(shown, 0.1f, 3)));
  // Half of the first 0.1 s frame has passed, so the sheet goes while trimmed.png has yet to be
  // shown.
  tick(0.05f);
  frames->removeSpriteFramesFromFile("compose_sheet.plist");
  EXPECT_EQ(frames->size(), 0u);
  // Ten ticks of 0.1 s run past the end of two 0.1 s frames played three times, 0.6 s in all.
  tick(0.1f, 10);
  EXPECT_EQ(sprite->getContentSize(), engine::Size(8, 8));  // the trimmed frame, last shown
  // A rotated frame was shown before this one, so changing frames has to reset the flag as well as
  // the size.
  EXPECT_TRUE(sprite->isTextureRectRotated() == false);
}

}  // namespace
