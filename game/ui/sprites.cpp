/*
 * Turns levels, facility numbers and picture names into sprites and menu buttons. Private helpers
 * build a frame name and create the sprite; the public factories combine these parts and hand a
 * null on to the caller. The shop buttons leave with a tag that encodes kind and level, which
 * getItemTypeFromTag and the decoders of the class turn back.
 */
#include "game/ui/sprites.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/state/game_data.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

constexpr int kCyclingFacility = 10;
constexpr float kMistFrameSeconds = 0.1f;
constexpr int kMistFrames = 9;
constexpr float kArrowBlinkSeconds = 1.f;

// The format must hold exactly one %d. A name longer than 63 characters is cut off instead of
// running past the buffer.
std::string frameName(const char* format, int value) {
  char name[64];
  std::snprintf(name, sizeof name, format, value);
  return name;
}

std::string frameName(const char* format, char letter, int value) {
  char name[64];
  std::snprintf(name, sizeof name, format, letter, value);
  return name;
}

engine::Sprite* facilitySprite(int id, int count, bool camo) {
  // The remainder plus 1 keeps the number in 1 to 3 for counts from 0 up: 0 gives facilityK1.png,
  // 2 gives K3 and 3 starts again at K1.
  if (id == kCyclingFacility) return engine::Sprite::createWithSpriteFrameName(frameName("facilityK%d.png", count % 3 + 1));
  // Facility 0 is A and facility 6 is G, so the two _camo cases below are C and G.
  const char letter = static_cast<char>('A' + id);
  const char* format = camo && (id == 2 || id == 6) ? "facility%c_camo.png" : "facility%c.png";
  char name[64];
  std::snprintf(name, sizeof name, format, letter);
  return engine::Sprite::createWithSpriteFrameName(name);
}

engine::Sprite* blinkingArrow(float rotation) {
  engine::Sprite* arrow = engine::Sprite::createWithSpriteFrameName("arrow_for_cat.png");
  if (!arrow) return nullptr;
  arrow->setRotation(rotation);
  arrow->runAction(engine::RepeatForever::create(engine::Blink::create(kArrowBlinkSeconds, 1)));
  return arrow;
}

engine::Sprite* hiddenMark(const char* frame, int tag, const engine::Vec2& lowerLeft) {
  engine::Sprite* mark = engine::Sprite::createWithSpriteFrameName(frame);
  if (!mark) return nullptr;
  // With the anchor in the corner, lowerLeft places the mark's own corner, not its centre.
  mark->setAnchorPoint(engine::Vec2(0, 0));
  mark->setPosition(lowerLeft);
  mark->setTag(tag);
  mark->setVisible(false);
  return mark;
}

engine::MenuItemSprite* taggedItem(engine::MenuItemSprite* item, int tag) {
  // A null item passes through, so the button factories need no check of their own.
  if (item) item->setTag(tag);
  return item;
}

}  // namespace

// The ranges don't overlap, so the order of the tests is free. The end 132 is 100 + 10 * 3 + 2,
// the last facility's last item. The mark tags 222, 300 and 666 fall outside and give kItemNone.
int Sprites::getItemTypeFromTag(int tag) {
  if (tag == 1) return kItemNekojarashi;
  if (tag >= 500 && tag <= 504) return kItemCase;
  if (tag >= 10 && tag <= 15) return kItemGate;
  if (tag >= 100 && tag <= 132) return kItemFacility;
  return kItemNone;
}

engine::Sprite* Sprites::getFacilitySprite(int id, int count) {
  return facilitySprite(id, count, GameData::getInstance()->isInReview());
}

engine::Sprite* Sprites::getFacilityShadowSprite(int id, int count) { return facilitySprite(id, count, false); }

engine::Sprite* Sprites::getMistSprite() {
  engine::Sprite* mist = engine::Sprite::createWithSpriteFrameName("noise_0.png");
  if (!mist) return nullptr;
  mist->runAction(engine::RepeatForever::create(generateAnimate("noise_%d.png", 0, kMistFrames, kMistFrameSeconds)));
  return mist;
}

engine::Sprite* Sprites::createTutorialArrow() { return blinkingArrow(0.f); }

engine::Sprite* Sprites::createTutorialArrowForCat() { return blinkingArrow(180.f); }

engine::Animate* Sprites::generateAnimate(const char* format, int from, int to, float delay) {
  std::vector<engine::SpriteFrame*> frames;
  for (int i = from; i < to; ++i) {
    // An unknown frame is left out rather than ending the loop, so the animation gets shorter by
    // one delay for each missing picture.
    if (engine::SpriteFrame* frame = engine::resolveSpriteFrame(frameName(format, i))) frames.push_back(frame);
  }
  return engine::Animate::create(engine::Animation::create(frames, delay));
}

engine::MenuItemSprite* Sprites::createPlainButton(const char* normal, const char* pressed) {
  engine::Sprite* normalImage = engine::Sprite::createWithSpriteFrameName(normal);
  engine::Sprite* pressedImage = engine::Sprite::createWithSpriteFrameName(pressed);
  if (!normalImage || !pressedImage) return nullptr;
  return engine::MenuItemSprite::create(normalImage, pressedImage);
}

engine::MenuItemSprite* Sprites::createMenuItem(const char* normal, const char* pressed) {
  engine::Sprite* normalImage = engine::Sprite::createWithSpriteFrameName(normal);
  engine::Sprite* pressedImage = engine::Sprite::createWithSpriteFrameName(pressed);
  engine::Sprite* disabledImage = engine::Sprite::createWithSpriteFrameName("item_unknown_pressed.png");
  if (!normalImage || !pressedImage || !disabledImage) return nullptr;
  engine::MenuItemSprite* item = engine::MenuItemSprite::create(normalImage, pressedImage, disabledImage);
  engine::Sprite* purchased = hiddenMark("purchased.png", kPurchasedMarkTag, engine::Vec2(-1, 1));
  engine::Sprite* lock = hiddenMark("btn_lock.png", kLockMarkTag, engine::Vec2(0, 0));
  // The marks are attached after this check, so a caller gets null or a button that has both
  // marks.
  if (!item || !purchased || !lock) return nullptr;
  item->addChild(purchased);
  item->addChild(lock);
  return item;
}

engine::MenuItemSprite* Sprites::createNekojarashiButton() {
  return taggedItem(createMenuItem("item0.png", "item0_pressed.png"), generateNekojarashiTag());
}

// Levels count from 0 and pictures from 1: level 0 shows item_hole1.png and has tag 10. The
// temporary strings behind c_str() live until createMenuItem has returned.
engine::MenuItemSprite* Sprites::createGateItemButton(int level) {
  return taggedItem(createMenuItem(frameName("item_hole%d.png", level + 1).c_str(),
                                   frameName("item_hole%d_pressed.png", level + 1).c_str()),
                    generateGateTag(level));
}

// Type 2 with level 1 shows itemC2.png and gets tag 107, which decodes as 7 / 3 = 2 and 7 % 3 = 1.
// A level above 2 would decode as an item of another facility.
engine::MenuItemSprite* Sprites::createFacilityItemButton(int type, int level) {
  const char letter = static_cast<char>('A' + type);
  return taggedItem(createMenuItem(frameName("item%c%d.png", letter, level + 1).c_str(),
                                   frameName("item%c%d_pressed.png", letter, level + 1).c_str()),
                    generateFacilityTag(type, level));
}

engine::MenuItemSprite* Sprites::createNekojarashiCaseButton(int level) {
  return taggedItem(createMenuItem(frameName("item_case%d.png", level + 1).c_str(),
                                   frameName("item_case%d_pressed.png", level + 1).c_str()),
                    generateNekojarashiCaseTag(level));
}

engine::MenuItemSprite* Sprites::createDnaButton() {
  return createMenuItem("btn_status_dna_off.png", "btn_status_dna_on.png");
}

engine::MenuItemSprite* Sprites::createShareButton() { return createMenuItem("btn_share.png", "btn_share_pressed.png"); }

engine::MenuItemSprite* Sprites::createCatHistoryButton() {
  engine::MenuItemSprite* button = createPlainButton("btn_item_scope.png", "btn_item_blank_on.png");
  engine::Sprite* badge = engine::Sprite::createWithSpriteFrameName("badge_hirate.png");
  if (!button || !badge) return nullptr;
  const engine::Size size = button->getContentSize();
  const engine::Size badgeSize = badge->getContentSize();
  // The badge's centre lies a quarter of its size inside the upper right corner, so a quarter of
  // it sticks out past both edges.
  badge->setPosition(size.width - badgeSize.width / 4, size.height - badgeSize.height / 4);
  badge->setTag(kHistoryBadgeTag);
  badge->setVisible(false);
  button->addChild(badge);
  return button;
}
