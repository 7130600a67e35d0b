/*
 * Looks up the picture of a step, shows it as a sprite with an OK button as its child, and drives
 * it with two action sequences. Button and touches stay off until the enter sequence ends in
 * cbEnterActionDone, which also sets ready_. A tap then runs the leaving sequence, whose last
 * step, cbActionDone, closes the popup. As the button is a child of the picture, one move, scale
 * or rotation carries both.
 */
#include "game/ui/tutorial_popup.h"

#include <cstdio>

#include "game/ui/sound_manager.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"
#include "platform/engine/scale9_sprite.h"

namespace {

constexpr float kRiseSeconds = 0.5f, kRiseRate = 2.f, kRestSeconds = 0.3f, kStraightenSeconds = 0.1f;
constexpr float kTilt = 3.f;
constexpr float kPressedScale = 0.95f, kSettleSeconds = 0.1f, kDropSeconds = 0.3f, kDropRate = 2.f;
constexpr float kOkAbovePictureBottom = 30;

struct StepPicture {
  int step;
  int picture;
};
constexpr StepPicture kPictures[] = {{2, 1}, {4, 2}, {7, 3}, {9, 4}, {11, 5}, {13, 6}};

}  // namespace

// Searches the table by step: 7 gives 3, while 8 matches no entry and gives 0, which makes
// initWithTutorialStep fail.
int TutorialPopup::pictureForStep(int step) {
  for (const StepPicture& entry : kPictures) {
    if (entry.step == step) return entry.picture;
  }
  return 0;
}

TutorialPopup* TutorialPopup::createWithTutorialStep(int step) {
  auto* popup = new TutorialPopup();
  return finishCreate(popup, popup->initWithTutorialStep(step));
}

bool TutorialPopup::initWithTutorialStep(int step) {
  // Stored before the base is set up because createView builds the file name from it.
  pictureNumber_ = pictureForStep(step);
  if (pictureNumber_ == 0 || !ModalLayer::init()) return false;
  ready_ = false;
  setTouchEnabled(false);
  return true;
}

engine::Node* TutorialPopup::createView() {
  char file[32];
  std::snprintf(file, sizeof file, "tutorial%d.png", pictureNumber_);
  picture_ = engine::Sprite::create(file);
  engine::Scale9Sprite* normal = engine::Scale9Sprite::create("btn_tuto_ok_off.png");
  engine::Scale9Sprite* highlighted = engine::Scale9Sprite::create("btn_tuto_ok_on.png");
  okButton_ = normal ? engine::ControlButton::create(normal) : nullptr;
  if (!picture_ || !highlighted || !okButton_) return nullptr;
  picture_->setPosition(visibleCentre());
  okButton_->setBackgroundSpriteForState(highlighted, engine::ControlButton::State::Highlighted);
  okButton_->setAdjustBackgroundImage(false);
  okButton_->setZoomOnTouchDown(false);
  // The position is in the picture's own space. With a centred anchor, a button 60 high gets y =
  // 30 + 30 = 60, so its lower edge is 30 above the picture's bottom.
  okButton_->setPosition(picture_->getContentSize().width / 2,
                         kOkAbovePictureBottom + okButton_->getContentSize().height / 2);
  okButton_->addTargetWithActionForControlEvents(
      [this](engine::Ref* sender, engine::ControlButton::ControlEvent event) { onTapOK(sender, event); },
      engine::ControlButton::kTouchUpInside);
  okButton_->setEnabled(false);
  picture_->addChild(okButton_);
  return picture_;
}

engine::Vec2 TutorialPopup::belowScreen() const {
  const float origin = engine::Director::getInstance()->getVisibleOrigin().y;
  // Half the height under the visible bottom edge puts the top of a centred picture on that edge:
  // origin 0 and height 600 give y = -300.
  return engine::Vec2(visibleCentre().x, origin - picture_->getContentSize().height / 2);
}

engine::Action* TutorialPopup::createEnterAction(engine::Node* view) {
  view->setPosition(belowScreen());
  view->setRotation(kTilt);
  // The callback runs after 0.5 + 0.3 + 0.1 = 0.9 seconds; until then OK cannot be tapped.
  return engine::Sequence::create({engine::EaseIn::create(engine::MoveTo::create(kRiseSeconds, visibleCentre()), kRiseRate),
                                   engine::DelayTime::create(kRestSeconds),
                                   engine::RotateTo::create(kStraightenSeconds, 0.f),
                                   engine::CallFunc::create([this] { cbEnterActionDone(); })});
}

void TutorialPopup::cbEnterActionDone() {
  setTouchEnabled(true);
  ready_ = true;
  okButton_->setEnabled(true);
}

void TutorialPopup::onTapOK(engine::Ref*, engine::ControlButton::ControlEvent) {
  // Disabled first, so a second tap cannot start another drop during the 0.4 seconds this one
  // takes.
  okButton_->setEnabled(false);
  SoundManager::getInstance()->playSeTap();
  picture_->setScale(kPressedScale);
  picture_->runAction(engine::Sequence::create(
      {engine::EaseBounceOut::create(engine::ScaleTo::create(kSettleSeconds, 1.f)),
       engine::EaseOut::create(engine::MoveTo::create(kDropSeconds, belowScreen()), kDropRate),
       engine::CallFunc::create([this] { cbActionDone(); })}));
}

void TutorialPopup::cbActionDone() {
  if (ready_) close();
}

void TutorialPopup::onTouchEnded(engine::Touch*) {}
