/*
 * Assembles the purchase and information panels piece by piece and plays the feedback for a
 * purchase attempt. A subclass's createView() calls buildPanel() first, because the add steps use
 * panel_ and menu_ unchecked, then the steps it wants, and finally complete(). A step that cannot
 * make its node sets failed_ and returns, so the later steps still run and one check at the end
 * decides. The price must come before the owned line and the owned line before the description,
 * since each is placed from the earlier one.
 */
#include "game/ui/item_panel_dialog.h"

#include <vector>

#include "game/state/text_util.h"
#include "game/ui/button_feedback.h"
#include "game/ui/sprites.h"
#include "game/ui/sound_manager.h"
#include "game/ui/ui_text.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

const engine::Vec2 kIconAt(123, 381);
constexpr float kNameX = 418;
constexpr float kNameMaxWidth = 310;
const engine::Vec2 kCountIconAt(75, 263);
constexpr float kNameSize = 30;
constexpr float kPriceSize = 28;
constexpr float kDescriptionSize = 24;
constexpr float kTextLeft = 40;
constexpr float kCountErrorSeconds = 1.f;
constexpr float kBlinkSeconds = 0.2f;
constexpr int kBlinks = 3;
constexpr float kPulseUp = 0.1f, kPulseDown = 0.2f, kPulseScale = 1.5f, kPulseRate = 1.5f;

std::string priceText(uint64_t price) {
  std::string digits;
  TextUtil::seperateByComma(digits, price);
  return "：" + digits;
}

}  // namespace

bool ItemPanelDialog::buildPanel() {
  panel_ = engine::Sprite::createWithSpriteFrameName("popup_buy_status.png");
  menu_ = engine::Menu::create();
  if (!panel_ || !menu_) return false;
  panel_->setPosition(visibleCentre());
  // With the menu at the panel's origin, the buttons inside it are placed in panel coordinates
  // like the labels.
  menu_->setPosition(0, 0);
  panel_->addChild(menu_, 1);
  return true;
}

// The close button, count icon and price label are required even if their step was never called.
// The buy button, the owned line and the other pieces are optional: they count only through
// failed_, when their step ran and could not make them.
bool ItemPanelDialog::complete() const { return !failed_ && panel_ && closeButton_ && countIcon_ && priceLabel_; }

void ItemPanelDialog::addIcon(const std::string& frame) {
  engine::Sprite* icon = engine::Sprite::createWithSpriteFrameName(frame);
  if (!icon) {
    failed_ = true;
    return;
  }
  icon->setPosition(kIconAt);
  panel_->addChild(icon);
}

void ItemPanelDialog::addName(const std::string& name) {
  nameLabel_ = ui_text::label(name, kNameSize);
  if (!nameLabel_) {
    failed_ = true;
    return;
  }
  nameLabel_->setPosition(kNameX, kIconAt.y);
  ui_text::fitWidth(nameLabel_, kNameMaxWidth);
  panel_->addChild(nameLabel_);
}

void ItemPanelDialog::addPrice(uint64_t price) {
  countIcon_ = engine::Sprite::createWithSpriteFrameName("img_popup_count.png");
  priceLabel_ = ui_text::label(priceText(price), kPriceSize);
  // If only one of the two was made, neither is added, and failed_ makes complete() reject the
  // panel.
  if (!countIcon_ || !priceLabel_) {
    failed_ = true;
    return;
  }
  countIcon_->setPosition(kCountIconAt);
  panel_->addChild(countIcon_);
  // Anchored at its left edge, the price keeps its start beside the icon when setPrice() changes
  // the number of digits. For an icon 40 wide it starts at 75 + 20 + 10 = 105, at height 263 - 5 =
  // 258.
  priceLabel_->setAnchorPoint(engine::Vec2(0, 0.5f));
  priceLabel_->setPosition(kCountIconAt.x + countIcon_->getContentSize().width / 2 + 10, kCountIconAt.y - 5);
  panel_->addChild(priceLabel_);
}

void ItemPanelDialog::setPrice(uint64_t price) {
  if (priceLabel_) priceLabel_->setString(priceText(price));
}

void ItemPanelDialog::addOwnedLine(const std::string& count) {
  // The line is measured from the price label, so addPrice() has to run first. Returning without
  // setting failed_ is enough, because complete() tests the price label itself.
  if (!priceLabel_) return;
  ownedTitleLabel_ = ui_text::label("所持数：", kPriceSize);
  ownedCountLabel_ = ui_text::label(count, kPriceSize);
  if (!ownedTitleLabel_ || !ownedCountLabel_) {
    failed_ = true;
    return;
  }
  // Leaves 30 units under the price label's lower edge: a label 28 high at 258 gives 258 - 14 - 30
  // = 214.
  const float y = priceLabel_->getPositionY() - priceLabel_->getContentSize().height / 2 - 30;
  ownedTitleLabel_->setAnchorPoint(engine::Vec2(0, 0.5f));
  ownedTitleLabel_->setPosition(kTextLeft, y);
  ownedCountLabel_->setAnchorPoint(engine::Vec2(0, 0.5f));
  ownedCountLabel_->setPosition(kTextLeft + ownedTitleLabel_->getContentSize().width + 10, y);
  panel_->addChild(ownedTitleLabel_);
  panel_->addChild(ownedCountLabel_);
}

void ItemPanelDialog::addDescription(const std::string& text) {
  // The text starts at kTextLeft, 40, so a width 60 less than the panel's leaves 20 free on the
  // right.
  const float width = panelSize().width - 60;
  descriptionLabel_ = ui_text::wrapped(text, kDescriptionSize, width, engine::TextHAlignment::Left);
  if (!descriptionLabel_) {
    failed_ = true;
    return;
  }
  // With the owned line at 214 the text starts at 194, without one at 263 - 40 = 223. The anchor
  // at the top edge makes longer texts grow downwards from there.
  const float top = ownedCountLabel_ ? ownedCountLabel_->getPositionY() - 20 : kCountIconAt.y - 40;
  descriptionLabel_->setAnchorPoint(engine::Vec2(0.5f, 1));
  descriptionLabel_->setPosition(kTextLeft + width / 2, top);
  panel_->addChild(descriptionLabel_);
}

void ItemPanelDialog::addBuyButton(bool locked) {
  engine::MenuItemSprite* button =
      locked ? Sprites::createPlainButton("popup_buy_btn_locked.png", "popup_buy_btn_locked.png")
             : Sprites::createPlainButton("popup_buy_btn.png", "popup_buy_btn_pressed.png");
  if (!button) {
    failed_ = true;
    return;
  }
  // The locked button gets no callback, so a tap on it does not reach onButton() or buy(). It is
  // still stored in buyButton_, so a non-null getBuyButton() does not mean that buying is
  // possible.
  if (!locked) {
    button->setTag(kBuyTag);
    button->setCallback([this](engine::Ref* sender) { onButton(sender); });
  }
  button->setPosition(panelSize().width / 2, 20 + button->getContentSize().height / 2);
  menu_->addChild(button);
  buyButton_ = button;
}

void ItemPanelDialog::addCloseButton(int tag) {
  engine::MenuItemSprite* button = Sprites::createPlainButton("close_btn.png", "close_btn_pressed.png");
  if (!button) {
    failed_ = true;
    return;
  }
  button->setTag(tag);
  button->setCallback([this](engine::Ref* sender) { onButton(sender); });
  placeCloseButton(button, panelSize());
  menu_->addChild(button);
  closeButton_ = button;
}

void ItemPanelDialog::onButton(engine::Ref* sender) {
  auto* item = static_cast<engine::Node*>(static_cast<engine::MenuItem*>(sender));
  button_feedback::bounce(item, kButtonPeriod);
  switch (item->getTag()) {
    case kBuyTag:
      // No sound is played here, because the right one depends on the result: settlePurchase()
      // picks the tap or the refusal sound.
      buy();
      break;
    case kCloseTag:
      SoundManager::getInstance()->playSeTap();
      close();
      break;
    default:
      break;
  }
}

void ItemPanelDialog::flashCountIcon() {
  // Ends a flash still running from an earlier refusal, so that two animations do not change the
  // picture at the same time.
  countIcon_->stopAllActions();
  std::vector<engine::SpriteFrame*> frames;
  // The normal picture comes last, so the icon shows it again when the flash is over. A frame that
  // cannot be resolved is left out.
  for (const char* name : {"img_popup_count_error.png", "img_popup_count.png"}) {
    if (engine::SpriteFrame* frame = engine::resolveSpriteFrame(name)) frames.push_back(frame);
  }
  countIcon_->runAction(engine::Animate::create(engine::Animation::create(frames, kCountErrorSeconds)));
}

// One blink takes 0.2 s to red and 0.2 s back, so the three last 1.2 s. Only the height is
// stretched. The way back goes to fixed values, black and scale 1, so a label of another colour or
// scale would not get its own look back. A null label is accepted for panels without that line.
void ItemPanelDialog::blinkRed(engine::Node* label) {
  if (!label) return;
  auto* toRed = engine::Spawn::create(
      {engine::TintTo::create(kBlinkSeconds, 255, 0, 0), engine::ScaleTo::create(kBlinkSeconds, 1.f, 1.5f)});
  auto* back = engine::Spawn::create(
      {engine::TintTo::create(kBlinkSeconds, 0, 0, 0), engine::ScaleTo::create(kBlinkSeconds, 1.f)});
  label->runAction(engine::Repeat::create(engine::Sequence::create({toRed, back}), kBlinks));
}

// Each refusal is shown as a price the player cannot pay, so a dialog with another reason to
// refuse must test it before it attempts the purchase. Once set to 0, cancelled stays so, even if
// a later attempt in the same dialog is refused.
bool ItemPanelDialog::settlePurchase(bool bought) {
  if (!bought) {
    SoundManager::getInstance()->playSeNg();
    notEnoughMouse();
    return false;
  }
  SoundManager::getInstance()->playSeTap();
  cancelled = 0;
  return true;
}

void ItemPanelDialog::notEnoughMouse() {
  flashCountIcon();
  blinkRed(priceLabel_);
}

void ItemPanelDialog::insufficientCapacity() {
  flashCountIcon();
  blinkRed(ownedCountLabel_);
  blinkRed(ownedTitleLabel_);
}

// Does nothing on a panel without the owned line. The pulse grows the label to 1.5 times its size
// in 0.1 s and brings it back to scale 1 in 0.2 s.
void ItemPanelDialog::updateOwnedCount(const std::string& count, bool animate) {
  if (!ownedCountLabel_) return;
  ownedCountLabel_->setString(count);
  if (!animate) return;
  ownedCountLabel_->runAction(engine::Sequence::create(
      {engine::EaseInOut::create(engine::ScaleTo::create(kPulseUp, kPulseScale), kPulseRate),
       engine::EaseInOut::create(engine::ScaleTo::create(kPulseDown, 1.f), kPulseRate)}));
}
