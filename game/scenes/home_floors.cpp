// The facility floors of the home tab: the unit pictures laid out in rows,
// the name and rate labels, the buy buttons and their dialog, and the mist
// that lifts when a facility's first unit is bought.
#include <cmath>
#include <cstdio>
#include <string>

#include "game/host/analytics_helper.h"
#include "game/scenes/home_layer.h"
#include "game/ui/sound_manager.h"
#include "game/ui/facility_purchase_dialog.h"
#include "game/ui/sprites.h"
#include "game/state/text_util.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/director.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

constexpr float kLabelFontSize = 24.f;
constexpr float kFacilityMouseScale = 0.8f;
constexpr float kLabelInset = 4.f;
constexpr float kLabelDrop = 18.f;
constexpr float kUnitFadeSeconds = 0.3f;
// The first unit, with its margin, may take up at most the visible width divided by this.
constexpr float kFirstUnitShare = 2.5f;  // of the visible width
constexpr float kFirstUnitMargin = 10.f;
constexpr float kFacility8Scale = 0.7f;
constexpr float kRowShrink = 0.8f;
constexpr float kRowRise = 90.f;
constexpr float kButtonSlide = 100.f;
constexpr float kButtonSlideSeconds = 0.2f;
constexpr float kButtonEaseRate = 1.5f;
constexpr float kMistDelay = 1.f;
constexpr float kMistFadeSeconds = 3.f;
constexpr float kWordRunSeconds = 0.8333333f;
// 63 frames of this length run for about 2.95 s, so the colour bar ends just before the mist has
// finished its 3 s fade.
constexpr float kColourBarFrameSeconds = 0.046875f;
constexpr int kColourBarFrames = 63;
constexpr int kWordFrames = 8;
constexpr float kWordFrameSeconds = 0.1f;
const char* const kBarSheets[3] = {"bar_0.plist", "bar_1.plist", "bar_2.plist"};

// Decides which end of a too tall first picture is cut: for these facilities the bottom goes, for
// the others the top.
bool keepsTopOfPicture(int id) { return id == 2 || id == 5 || id == 6 || id == 7 || id == 8 || id == 9; }

std::string numbered(const char* pattern, int i) {
  char text[32];
  std::snprintf(text, sizeof text, pattern, i);
  return text;
}

}  // namespace

void HomeLayer::buildFacility(int id, float w) {
  // Differs from a rate of 0, so the updateLabels call at the end of buildFacility fills in the
  // texts.
  shownRates_[id] = -1.0;
  engine::Sprite* floor = floorSprites_[id];
  engine::Sprite* area = engine::Sprite::createWithSpriteFrameName("trans.png");
  // Leaving here keeps areaNodes_ and the labels of this facility unset, which updateFacilities
  // and updateLabels test before they do anything.
  if (!floor || !area) return;
  // The area copies the floor's size and place and becomes the parent of the units, so layoutUnits
  // can work in floor coordinates.
  area->setContentSize(floor->getContentSize());
  area->setPosition(floor->getPosition());
  characterBatch_->addChild(area);
  areaNodes_[id] = area;

  FacilityInfo* facility = GameData::getInstance()->getFacilityInfo(id);
  if (facility->getCount() == 0) {
    if (engine::Sprite* mist = Sprites::getMistSprite()) {
      mist->setPosition(floor->getPosition());
      // The mist is tagged with the facility id, which is how hideMist finds it after the first
      // purchase.
      noiseBatch_->addChild(mist, 0, id);
    }
  }

  float floorY = floor->getPositionY();
  if (engine::MenuItemImage* button = engine::MenuItemImage::create(
          "buy_btn.png", "buy_btn_pressed.png", [this](engine::Ref* sender) { onBuyButtonClick(sender); })) {
    // The tag carries the facility id to the dialog, and lets onCloseDialog find this button
    // again.
    button->setTag(id);
    button->setPosition(w - button->getContentSize().width, floorY);
    buyMenu_->addChild(button);
  }

  float floorTop = floorY + floor->getContentSize().height / 2.f;
  if (engine::Sprite* background = engine::Sprite::createWithSpriteFrameName("facility_label_bg.png")) {
    background->setAnchorPoint(engine::Vec2(0.f, 1.f));
    background->setPosition(0.f, floorTop);
    labelNode_->addChild(background);
  }
  float ly = floorTop - kLabelDrop;
  engine::Label* name = engine::Label::create("", kFont, kLabelFontSize);
  engine::Label* rate = engine::Label::create("", kFont, kLabelFontSize);
  if (name && rate) {
    for (engine::Label* label : {name, rate}) {
      label->enableShadow(engine::Size(2.f, -2.f), 0.5f, 0.5f);
      labelNode_->addChild(label);
    }
    // The texts are still empty, so these horizontal positions are provisional. updateLabels
    // places the labels again once their widths are known and keeps just the height set here.
    name->setPosition(kLabelInset + name->getContentSize().width / 2.f, ly);
    rate->setPosition(area->getContentSize().width - rate->getContentSize().width / 2.f - kLabelInset, ly);
    nameLabels_[id] = name;
    rateLabels_[id] = rate;
  }

  facilityManagers_[id] =
      std::make_unique<MouseManager>(area, floorCage_, facility->getMouseMax(), kFacilityMouseScale, false);
  updateFacilities(id);
  updateLabels(id);
}

void HomeLayer::updateFacilities(int id) {
  if (!validFacility(id) || !areaNodes_[id]) return;
  int c = GameData::getInstance()->getFacilityInfo(id)->getCount();
  if (c <= 0) return;
  engine::Sprite* area = areaNodes_[id];
  // Adds the missing units and leaves the present ones alone, so it can be called after any
  // purchase. Going from 3 units to 4, the tags for 0 to 2 are found and only unit 3 is made and
  // faded in.
  for (int k = 0; k < c; ++k) {
    if (area->getChildByTag(kUnitTagBase + k)) continue;
    // Facility 10 cycles through three pictures: units 0, 1, 2, 3 get 0, 1, 2, 0.
    engine::Sprite* unit = Sprites::getFacilitySprite(id, id == 10 ? k % 3 : 0);
    if (!unit) continue;
    unit->setTag(kUnitTagBase + k);
    area->addChild(unit);
    unit->runAction(engine::FadeIn::create(kUnitFadeSeconds));
  }
  layoutUnits(id, c);
}

// The first unit large at the left of the floor, the others smaller in
// rows, each row 0.8 times smaller and higher up than the one before.
void HomeLayer::layoutUnits(int id, int c) {
  engine::Sprite* area = areaNodes_[id];
  engine::Node* first = area->getChildByTag(kUnitTagBase);
  if (!first) return;
  // The first unit's unscaled width stands for that of all units. Cropping below changes heights
  // alone, so a later layout starts from the same width.
  float u = first->getContentSize().width;
  const engine::Size a = area->getContentSize();
  float visibleWidth = getContentSize().width;
  float scale = 1.f, firstScale = 1.f;
  int row = 0, col = 0, x = 0, y = 0;
  for (int k = 0; k < c; ++k) {
    auto* unit = dynamic_cast<engine::Sprite*>(area->getChildByTag(kUnitTagBase + k));
    if (!unit) continue;
    // Anchored at the bottom centre, so the positions computed below are where a unit stands.
    unit->setAnchorPoint(engine::Vec2(0.5f, 0.f));
    float sw = u * scale;
    int px;
    if (row == 0 && col == 0) {
      if (id == 8) {
        scale = kFacility8Scale;
      } else if (u + kFirstUnitMargin > visibleWidth / kFirstUnitShare) {
        // Shrinks a wide first unit to its share. With a visible width of 640 the limit is 256: a
        // picture 310 wide plus the margin of 10 gives a scale of 0.8, a drawn width of 248 and a
        // centre at 134.
        scale = (visibleWidth / kFirstUnitShare) / (u + kFirstUnitMargin);
      }
      sw = u * scale;
      px = static_cast<int>(kFirstUnitMargin + sw / 2.f);
      float hmax = a.height - 3.f;
      engine::Rect rect = unit->getTextureRect();
      if (keepsTopOfPicture(id)) {
        hmax -= 30.f;
        // Cuts from the bottom by shortening the rectangle alone. On an area 150 high the limit is
        // 117, so an unscaled picture of 130 loses its lowest 13. A later layout finds the
        // shortened picture fitting.
        if (scale * rect.size.height > hmax) {
          rect.size.height = hmax / scale;
          unit->setTextureRect(rect, unit->isTextureRectRotated(), rect.size);
        }
      } else if (scale * rect.size.height > hmax) {
        // Moves the start of the rectangle down by the part removed, so the top is lost and the
        // bottom stays. With a limit of 147, a picture 160 high at scale 1 starts 13 lower.
        rect.origin.y += rect.size.height - hmax / scale;
        rect.size.height = hmax / scale;
        unit->setTextureRect(rect, unit->isTextureRectRotated(), rect.size);
      }
      firstScale = scale;
    } else if (col == 0) {
      int swi = static_cast<int>(sw);
      // Splits the width left over by whole units between both sides. An area of 640 and units of
      // 90 leave 10, so the row starts at 5 and its first centre is 50. The test avoids a
      // remainder by zero when units shrink below one point.
      int rest = swi > 0 ? static_cast<int>(a.width) % swi : 0;
      px = static_cast<int>(rest / 2 + sw / 2.f);
    } else {
      px = static_cast<int>(x + sw / 2.f);
    }
    // In facility 10 every second unit of a row is lifted by half its height, which staggers the
    // row.
    if (id == 10 && col % 2 == 1) unit->setAnchorPoint(engine::Vec2(0.5f, -0.5f));
    unit->setPosition(static_cast<float>(px), static_cast<float>(y));
    unit->setScale(scale);
    // Units standing higher get a lower depth and are drawn behind the rows in front of them.
    area->reorderChild(unit, static_cast<int>(a.height - y));
    x = static_cast<int>(px + sw / 2.f);
    if (row == 0 && col == 0) {
      // From the second unit on, units stand 3 up and at half the first one's scale.
      y = 3;
      scale *= 0.5f;
    }
    // Starts a new row when less than half a unit's width is left, so the last unit of a row may
    // stick out a little. Dividing by firstScale keeps the rise independent of how far the first
    // unit was shrunk: with a first scale of 0.8 the next row has scale 0.32 and rises by 36, from
    // 3 to 39.
    if (x + sw / 2.f >= a.width) {
      scale *= kRowShrink;
      y = static_cast<int>(y + kRowRise * scale / firstScale);
      x = 0;
      col = 0;
      row += 1;
    } else {
      col += 1;
    }
  }
}

void HomeLayer::updateLabels(int id) {
  if (!validFacility(id) || !nameLabels_[id] || !rateLabels_[id]) return;
  FacilityInfo* facility = GameData::getInstance()->getFacilityInfo(id);
  double rate = facility->getTotalMps();
  // Skips the string and layout work while the rate equals the stored copy.
  if (rate == shownRates_[id]) return;
  shownRates_[id] = rate;
  std::string number;
  TextUtil::seperateByCommaF(number, rate, 1);
  engine::Label* rateLabel = rateLabels_[id];
  rateLabel->setString(number + " /秒");
  float areaWidth = areaNodes_[id] ? areaNodes_[id]->getContentSize().width : getContentSize().width;
  // Both labels are centred on their position, so a new text width means a new place: the rate
  // keeps its right edge, the name its left.
  rateLabel->setPosition(areaWidth - rateLabel->getContentSize().width / 2.f - kLabelInset, rateLabel->getPositionY());
  engine::Label* nameLabel = nameLabels_[id];
  nameLabel->setString(facility->getName() + " : " + std::to_string(facility->getCount()));
  nameLabel->setPosition(kLabelInset + nameLabel->getContentSize().width / 2.f, nameLabel->getPositionY());
}

void HomeLayer::onBuyButtonClick(engine::Ref* sender) {
  auto* button = dynamic_cast<engine::Node*>(sender);
  if (!button) return;
  SoundManager::getInstance()->playSeTap();
  // A relative move, undone by the opposite move in onCloseDialog; distance and duration must stay
  // the same in both.
  button->runAction(engine::EaseIn::create(engine::MoveBy::create(kButtonSlideSeconds, engine::Vec2(kButtonSlide, 0.f)),
                                           kButtonEaseRate));
  if (FacilityPurchaseDialog* dialog = FacilityPurchaseDialog::createWithItemId(button->getTag())) {
    // Hands the facility id on to onCloseDialog, which receives just the dialog.
    dialog->setTag(button->getTag());
    dialog->setOnCloseListener(this, &HomeLayer::onCloseDialog);
    dialog->show(this);
  }
  if (tutorialArrow_) {
    tutorialArrow_->pauseSchedulerAndActions();
    tutorialArrow_->setVisible(false);
  }
}

void HomeLayer::onCloseDialog(engine::Node* dialog) {
  int id = dialog ? dialog->getTag() : -1;
  auto* purchase = dynamic_cast<FacilityPurchaseDialog*>(dialog);
  // Any other kind of dialog, or one closed with cancelled set, counts as no purchase; the button
  // and the arrow are still restored.
  bool purchased = purchase && purchase->cancelled == 0;
  checkTutorial();
  if (tutorialArrow_) {
    tutorialArrow_->setVisible(true);
    tutorialArrow_->resumeSchedulerAndActions();
  }
  if (engine::Node* button = buyMenu_->getChildByTag(id)) {
    // The button rolls back in tilted: 0.2 s of sliding, a 0.1 s pause, then a turn of 45 degrees
    // in 0.3 s that ends upright.
    button->setRotation(-45.f);
    button->runAction(engine::Sequence::create(
        {engine::EaseIn::create(engine::MoveBy::create(kButtonSlideSeconds, engine::Vec2(-kButtonSlide, 0.f)), kButtonEaseRate),
         engine::DelayTime::create(0.1f), engine::EaseInOut::create(engine::RotateBy::create(0.3f, 45.f), 3.f)}));
  }
  if (!purchased || !validFacility(id)) return;
  // The count already includes this purchase, so 1 means the facility has just opened.
  if (GameData::getInstance()->getFacilityInfo(id)->getCount() == 1) {
    sendFirstUnitTracker(id);
    hideMist(id);
  }
  updateFacilities(id);
  updateLabels(id);
}

void HomeLayer::sendFirstUnitTracker(int id) {
  std::string day;
  TextUtil::formatYYYYMMDD(day, GameData::getInstance()->getDayMouseBornFirst());
  AnalyticsHelper::sendTracker("purchase", numbered("level:%d", id).c_str(), day.c_str(), id);
}

void HomeLayer::hideMist(int id) {
  auto* mist = dynamic_cast<engine::Sprite*>(noiseBatch_->getChildByTag(id));
  // Without a mist the whole show is skipped, including the sound and the startled mice.
  if (!mist) return;
  engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
  // Loaded ahead of the delayed onHideAnimation, which builds its sprites from cached frames and
  // drops these sheets again.
  for (const char* sheet : kBarSheets) frames->addSpriteFramesWithFile(sheet);
  // The delayed callback runs on the layer, not on the mist, so this reference keeps the mist
  // alive until then.
  engine::RefPtr<engine::Sprite> keep(mist);
  runAction(engine::Sequence::create(
      {engine::DelayTime::create(kMistDelay), engine::CallFunc::create([this, keep] { onHideAnimation(keep.get()); })}));
  SoundManager::getInstance()->playSeGogogo();
  roomManager_->surpriseAllMice();
  for (auto& manager : facilityManagers_) {
    // Facilities whose set-up stopped early have no manager.
    if (manager) manager->surpriseAllMice();
  }
}

void HomeLayer::onHideAnimation(engine::Sprite* mist) {
  float w = getContentSize().width;
  float mistY = mist->getPositionY();
  // This sequence belongs to the mist itself, so the plain pointer in the callback is valid
  // whenever it runs. The music paused below resumes in onHidMist, once the fade is over.
  mist->runAction(engine::Sequence::create(
      {engine::FadeOut::create(kMistFadeSeconds), engine::CallFunc::create([this, mist] { onHidMist(mist); })}));
  SoundManager::getInstance()->pauseBgm();
  if (engine::Sprite* bar = engine::Sprite::createWithSpriteFrameName("color_bar_0.png")) {
    bar->setPosition(w / 2.f, mistY);
    addChild(bar, 0);
    bar->runAction(engine::Sequence::create(
        {Sprites::generateAnimate("color_bar_%d.png", 0, kColourBarFrames, kColourBarFrameSeconds),
         engine::RemoveSelf::create()}));
  }
  for (int i = 0; i < 3; ++i) {
    engine::Sprite* word = engine::Sprite::createWithSpriteFrameName("word_0.png");
    if (!word) break;
    float ww = word->getContentSize().width;
    // Starts just outside the right edge; the move by the screen width plus the word's own width
    // carries it fully out on the left.
    word->setPosition(w + ww / 2.f, mistY);
    addChild(word, 3);
    engine::Animate* letters = Sprites::generateAnimate("word_%d.png", 0, kWordFrames, kWordFrameSeconds);
    letters->getAnimation()->setRestoreOriginalFrame(true);
    // An endless action cannot be part of a sequence, so the letters run beside the movement and
    // end when the word removes itself.
    word->runAction(engine::RepeatForever::create(letters));
    // The time a word needs to travel its own width, so the three follow one another without a
    // gap. With a screen of 640 and a word of 160 the starts are 0, 0.167 and 0.333 s.
    float delay = ww / (w + ww) * kWordRunSeconds * static_cast<float>(i);
    word->runAction(engine::Sequence::create({engine::DelayTime::create(delay),
                                              engine::MoveBy::create(kWordRunSeconds, engine::Vec2(-(w + ww), 0.f)),
                                              engine::RemoveSelf::create()}));
  }
  engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
  // Done after the animations are built, because they hold on to their own frames; just the
  // cache's entries go.
  for (const char* sheet : kBarSheets) frames->removeSpriteFramesFromFile(sheet);
}

void HomeLayer::onHidMist(engine::Sprite* mist) {
  SoundManager::getInstance()->resumeBgm();
  mist->stopAllActions();
  mist->removeFromParentAndCleanup(true);
}
