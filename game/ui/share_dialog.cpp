/*
 * Builds the share popup and turns a picked app into its reward. createView decides by type_ and
 * by canShare whether the panel gets a share button or an explanation. A tap reaches
 * menuButtonCallback, which goes by the item's tag; startShare then hands the content to the
 * chooser, and the answer comes back later through onShareResult. That method rewards according to
 * type_ and closes the dialog.
 */
#include "game/ui/share_dialog.h"

#include <string>

#include "game/host/analytics_helper.h"
#include "game/state/game_data.h"
#include "game/state/text_util.h"
#include "game/ui/share_content.h"
#include "game/ui/sprites.h"
#include "game/ui/sound_manager.h"
#include "game/ui/ui_text.h"
#include "platform/engine/menu.h"

namespace {

// Taken off the width once for both sides, which leaves 32 on each and matches the x of
// kTimeLowerLeft. A panel 600 wide wraps its text at 536.
constexpr float kTextMargin = 64;
constexpr float kDescriptionSize = 28;
constexpr float kDescriptionTop = 130;
constexpr float kTimeSize = 24;
const engine::Vec2 kTimeLowerLeft(32, 25);
constexpr float kShareButtonBase = 60;

}  // namespace

ShareDialog::ShareDialog(DialogType type) : type_(type), chooser_(std::make_unique<AndroidIntentList>()) {}

ShareDialog* ShareDialog::create(DialogType type) {
  auto* dialog = new ShareDialog(type);
  return finishCreate(dialog, dialog->ModalLayer::init());
}

engine::MenuItemSprite* ShareDialog::createMenuItem(const char* normal, const char* pressed) {
  engine::MenuItemSprite* item = Sprites::createPlainButton(normal, pressed);
  if (item) item->setCallback([this](engine::Ref* sender) { menuButtonCallback(sender); });
  return item;
}

// The photo share words its limit as time still to go, the incentive share as the moment of
// recovery. The text is made once with the view and does not count down by itself.
bool ShareDialog::addTimeLabel(float panelWidth) {
  std::string time;
  std::string text;
  if (type_ == kPhotoShare) {
    TextUtil::formatTimeString(time, GameData::getInstance()->getPhotoRetakeInfo()->getTimeLimit());
    text = "編集可能まで:   あと" + time;
  } else {
    TextUtil::formatTime(time, GameData::getInstance()->getIncentiveShare()->getTimeLimit());
    text = "回復時刻: " + time;
  }
  engine::Label* label = ui_text::wrapped(text, kTimeSize, panelWidth - kTextMargin, engine::TextHAlignment::Left);
  if (!label) return false;
  label->setAnchorPoint(engine::Vec2(0, 0));
  label->setPosition(kTimeLowerLeft);
  panel_->addChild(label);
  timeLabel_ = label;
  return true;
}

engine::Node* ShareDialog::createView() {
  panel_ = engine::Sprite::createWithSpriteFrameName(type_ == kIncentiveShare ? "popup_share_boost.png"
                                                                               : "popup_dnasignup_share.png");
  engine::Menu* menu = engine::Menu::create();
  engine::MenuItemSprite* close = createMenuItem("close_btn.png", "close_btn_pressed.png");
  if (!panel_ || !menu || !close) return nullptr;
  panel_->setPosition(visibleCentre());
  const engine::Size size = panel_->getContentSize();

  menu->setPosition(0, 0);
  panel_->addChild(menu, 1);
  close->setTag(kCloseTag);
  placeCloseButton(close, size);
  menu->addChild(close);
  closeButton_ = close;

  // A photo share passes without asking the incentive share, so the spent incentive never blocks
  // it.
  const bool pays = type_ == kPhotoShare || GameData::getInstance()->getIncentiveShare()->canShare();
  if (!pays) {
    engine::Label* description =
        ui_text::wrapped(GameData::getInstance()->getIncentiveShare()->getInvalidDesc(), kDescriptionSize,
                         size.width - kTextMargin, engine::TextHAlignment::Center);
    if (!description) return nullptr;
    // Anchored at its top centre, the description hangs from height 130, and further lines grow
    // downwards.
    description->setAnchorPoint(engine::Vec2(0.5f, 1));
    description->setPosition(size.width / 2, kDescriptionTop);
    panel_->addChild(description);
    descriptionLabel_ = description;
  } else {
    engine::MenuItemSprite* share = createMenuItem("share.png", "share_pressed.png");
    if (!share) return nullptr;
    share->setTag(kShareTag);
    // Adding half the height puts the button's lower edge at 60: a button 80 high is centred at
    // 100.
    share->setPosition(size.width / 2, kShareButtonBase + share->getContentSize().height / 2);
    menu->addChild(share);
    shareButton_ = share;
  }
  // The photo share shows its time beside the button, the incentive share only when it cannot be
  // used. An incentive share that can pay gets no time label.
  if ((type_ == kPhotoShare || !pays) && !addTimeLabel(size.width)) return nullptr;
  return panel_;
}

void ShareDialog::menuButtonCallback(engine::Ref* sender) {
  SoundManager::getInstance()->playSeTap();
  switch (static_cast<engine::MenuItem*>(sender)->getTag()) {
    case kCloseTag:
      close();
      break;
    case kShareTag:
      startShare();
      break;
    default:
      break;
  }
}

void ShareDialog::startShare() {
  const ShareContent content = buildShareContent();
  // The listener is set before the chooser opens, so even an immediate result finds its receiver.
  chooser_->setListener(this, &ShareDialog::onShareResult);
  // The three pointers belong to the local content and are good only until this method returns.
  chooser_->share(content.text.c_str(), content.link.c_str(), content.picture.c_str());
  // Counts the opening of the chooser, whatever the player does next; a pick is counted separately
  // in onShareResult.
  AnalyticsHelper::sendTracker("share", "twitter", firstBirthLabel().c_str(), 0);
}

void ShareDialog::onShareResult(Share* share, ShareResult result) {
  // With any other result the dialog stays open and nothing is earned, so the player can try
  // again.
  if (result != SHARE_RESULT_APP_PICKED) return;
  const std::string action = std::string(share->getName()) + "_post";
  AnalyticsHelper::sendTracker("share_boost", action.c_str(), firstBirthLabel().c_str(), 0);
  if (type_ == kIncentiveShare) {
    GameData::getInstance()->getIncentiveShare()->completed();
  } else {
    GameData::getInstance()->getPhotoRetakeInfo()->completed();
  }
  // Closing comes last, as it may release this dialog, and the reward above still reads type_.
  close();
}
