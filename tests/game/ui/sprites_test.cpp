// The picture and button factories and the shop tags.
#include <string>

#include <gtest/gtest.h>

#include "game/ui/sprites.h"
#include "tests/game/ui/ui_test_fixture.h"

namespace {

// A null node and a node without a display frame both give "", so a missing picture fails as a
// name mismatch instead of crashing the test.
std::string frameOf(const engine::Node* node) {
  return node && node->getDisplayFrame() ? node->getDisplayFrame()->getName() : "";
}

using SpritesTest = ui_test::UiTest;

// Each generator is undone by its getters. Facility tags pack type and level three to a type from
// 100, so type 10 at level 2 gives 100 + 10 * 3 + 2 = 132.
TEST_F(SpritesTest, TagsRoundTripAndEveryOtherTagIsNoItem) {
  EXPECT_EQ(Sprites::getItemTypeFromTag(Sprites::generateNekojarashiTag()), Sprites::kItemNekojarashi);
  for (int level = 0; level < 6; ++level) {
    const int tag = Sprites::generateGateTag(level);
    EXPECT_EQ(Sprites::getItemTypeFromTag(tag), Sprites::kItemGate);
    EXPECT_EQ(Sprites::getGateLevelFromTag(tag), level);
  }
  for (int type = 0; type < 11; ++type) {
    for (int level = 0; level < 3; ++level) {
      const int tag = Sprites::generateFacilityTag(type, level);
      EXPECT_EQ(Sprites::getItemTypeFromTag(tag), Sprites::kItemFacility);
      EXPECT_EQ(Sprites::getFacilityTypeFromTag(tag), type);
      EXPECT_EQ(Sprites::getFacilityLevelFromTag(tag), level);
    }
  }
  for (int level = 0; level < 5; ++level) {
    EXPECT_EQ(Sprites::getNekojarashiCaseLevelFromTag(Sprites::generateNekojarashiCaseTag(level)), level);
  }
  // These values sit just outside the ranges in use: 9 and 16 around the gates, 99 and 133 around
  // the facilities, 499 and 505 around the cases. An off-by-one range check would take one of them
  // for an item.
  for (int tag : {0, 2, 9, 16, 99, 133, 499, 505, 1000, -1, -100}) {
    EXPECT_EQ(Sprites::getItemTypeFromTag(tag), Sprites::kItemNone) << tag;
  }
}

TEST_F(SpritesTest, FacilityPicturesCycleForTheLastFacilityAndWearCamoOnlyInReview) {
  const char* cycle[] = {"facilityK2.png", "facilityK3.png", "facilityK1.png", "facilityK2.png"};
  // The last facility's picture number is count % 3 + 1: a count of 1 gives K2, 2 gives K3, 3
  // wraps to K1 and 4 gives K2 again.
  for (int count = 1; count <= 4; ++count) EXPECT_EQ(frameOf(Sprites::getFacilitySprite(10, count)), cycle[count - 1]);
  EXPECT_EQ(frameOf(Sprites::getFacilitySprite(2, 1)), "facilityC.png");
  EXPECT_EQ(frameOf(Sprites::getFacilitySprite(6, 1)), "facilityG.png");

  writeConfig(state_test::editedFixture([](picojson::object& root) { root["camo"] = picojson::value(true); }));
  // The game data is dropped so that the next game() call is built from the rewritten config.
  GameData::destroyInstance();
  ASSERT_TRUE(game()->isInReview());
  EXPECT_EQ(frameOf(Sprites::getFacilitySprite(2, 1)), "facilityC_camo.png");
  EXPECT_EQ(frameOf(Sprites::getFacilitySprite(6, 1)), "facilityG_camo.png");
  // Type 3 keeps its ordinary picture in review, and the shadows of types 2 and 6 keep theirs
  // although the facilities themselves change.
  EXPECT_EQ(frameOf(Sprites::getFacilitySprite(3, 1)), "facilityD.png");
  EXPECT_EQ(frameOf(Sprites::getFacilityShadowSprite(2, 1)), "facilityC.png");
  EXPECT_EQ(frameOf(Sprites::getFacilityShadowSprite(6, 1)), "facilityG.png");
}

TEST_F(SpritesTest, ShopButtonsComeTaggedWithBothMarksHidden) {
  struct Case {
    engine::MenuItemSprite* button;
    int tag;
    const char* normal;
  } cases[] = {
      {Sprites::createNekojarashiButton(), 1, "item0.png"},
      {Sprites::createGateItemButton(3), 13, "item_hole4.png"},
      {Sprites::createFacilityItemButton(10, 2), 132, "itemK3.png"},
      {Sprites::createNekojarashiCaseButton(4), 504, "item_case5.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.normal);
    ASSERT_NE(c.button, nullptr);
    EXPECT_EQ(c.button->getTag(), c.tag);
    EXPECT_EQ(frameOf(c.button->getNormalImage()), c.normal);
    EXPECT_EQ(frameOf(c.button->getDisabledImage()), "item_unknown_pressed.png");
    engine::Node* purchased = c.button->getChildByTag(Sprites::kPurchasedMarkTag);
    engine::Node* lock = c.button->getChildByTag(Sprites::kLockMarkTag);
    ASSERT_NE(purchased, nullptr);
    ASSERT_NE(lock, nullptr);
    EXPECT_FALSE(purchased->isVisible());
    EXPECT_FALSE(lock->isVisible());
    // The purchased mark's corner lies one unit left of and one above the lock's.
    EXPECT_EQ(purchased->boundingBox().origin, engine::Vec2(-1, 1));
    EXPECT_EQ(lock->boundingBox().origin, engine::Vec2(0, 0));
  }
  // The history button has neither a disabled picture nor a purchased mark, so code that handles
  // shop buttons alike must allow for null here.
  engine::MenuItemSprite* history = Sprites::createCatHistoryButton();
  ASSERT_NE(history, nullptr);
  EXPECT_EQ(history->getDisabledImage(), nullptr);
  EXPECT_EQ(history->getChildByTag(Sprites::kPurchasedMarkTag), nullptr);
  engine::Node* badge = history->getChildByTag(Sprites::kHistoryBadgeTag);
  ASSERT_NE(badge, nullptr);
  EXPECT_FALSE(badge->isVisible());
  const engine::Size size = history->getContentSize(), b = badge->getContentSize();
  // The badge is set in from the top right corner by a quarter of its own size: 40 units wide, it
  // would stand 10 units left of the edge.
  EXPECT_EQ(badge->getPosition(), engine::Vec2(size.width - b.width / 4, size.height - b.height / 4));
}

TEST_F(SpritesTest, FrameAnimationsCoverTheHalfOpenRange) {
  engine::Animate* mist = Sprites::generateAnimate("noise_%d.png", 0, 9, 0.1f);
  ASSERT_EQ(mist->getAnimation()->getFrames().size(), 9u);
  EXPECT_EQ(mist->getAnimation()->getFrames().back()->getName(), "noise_8.png");
  EXPECT_FLOAT_EQ(mist->getDuration(), 0.9f);
  // An empty range gives an animation without frames, not a null pointer.
  EXPECT_TRUE(Sprites::generateAnimate("noise_%d.png", 3, 3, 0.1f)->getAnimation()->getFrames().empty());
  EXPECT_EQ(Sprites::createTutorialArrowForCat()->getRotation(), 180.f);
}

}  // namespace
