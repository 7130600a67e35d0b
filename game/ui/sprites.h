// Factories of the pictures and buttons shared by the playfield, the shop,
// the status tab and the dialogs, and the tags by which a shop button says
// what it sells. Every picture is a frame of a sheet the screen loaded; a
// factory never loads a sheet. Factories give null when a frame is unknown.
//
// Tags: 1 the cat toy; 10 + level a gate level (0-5); 100 + facility * 3 +
// item a facility item (facility 0-10, item 0-2); 500 + level a cat-toy
// case (0-4). Inside a shop button: 222 the purchased mark, 666 the lock
// mark; inside the cat-history button: 300 the cat-toy badge.
#pragma once

#include "platform/engine/animation.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"

class Sprites {
 public:
  enum ItemType { kItemNone = 0, kItemNekojarashi = 1, kItemGate = 2, kItemFacility = 3, kItemCase = 4 };
  static constexpr int kPurchasedMarkTag = 222;
  static constexpr int kLockMarkTag = 666;
  static constexpr int kHistoryBadgeTag = 300;

  static int getItemTypeFromTag(int tag);
  static int getGateLevelFromTag(int tag) { return tag - 10; }
  static int getFacilityTypeFromTag(int tag) { return (tag - 100) / 3; }
  static int getFacilityLevelFromTag(int tag) { return (tag - 100) % 3; }
  static int getNekojarashiCaseLevelFromTag(int tag) { return tag - 500; }
  static int generateNekojarashiTag() { return 1; }
  static int generateGateTag(int level) { return 10 + level; }
  static int generateFacilityTag(int type, int level) { return 100 + type * 3 + level; }
  static int generateNekojarashiCaseTag(int level) { return 500 + level; }

  // Facility 10 cycles through its three pictures with the units owned;
  // facilities 2 and 6 wear their "_camo" pictures while in review.
  static engine::Sprite* getFacilitySprite(int id, int count);
  // The same pictures, never the "_camo" ones.
  static engine::Sprite* getFacilityShadowSprite(int id, int count);
  // Loops through "noise_0.png" .. "noise_8.png", 0.1 s each.
  static engine::Sprite* getMistSprite();
  static engine::Sprite* createTutorialArrow();
  static engine::Sprite* createTutorialArrowForCat();
  // The frames format % i for i in [from, to), delay seconds each.
  static engine::Animate* generateAnimate(const char* format, int from, int to, float delay);

  // A two-picture button with the disabled picture "item_unknown_pressed.png"
  // and the hidden purchased and lock marks.
  static engine::MenuItemSprite* createMenuItem(const char* normal, const char* pressed);
  static engine::MenuItemSprite* createNekojarashiButton();
  static engine::MenuItemSprite* createGateItemButton(int level);
  static engine::MenuItemSprite* createFacilityItemButton(int type, int level);
  static engine::MenuItemSprite* createNekojarashiCaseButton(int level);
  static engine::MenuItemSprite* createDnaButton();
  static engine::MenuItemSprite* createShareButton();
  static engine::MenuItemSprite* createCatHistoryButton();

  // A two-picture button of two frames, no marks (null when either is unknown).
  static engine::MenuItemSprite* createPlainButton(const char* normal, const char* pressed);
};
