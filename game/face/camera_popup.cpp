/*
 * Builds the result pop-up from sprite frames chosen by its type and passes button taps to a
 * delegate. The type is stored at creation and decides the background, the buttons and whether the
 * photo is shown. Each button carries its ButtonType as its tag, which is how a single tap handler
 * tells them apart. The delegate has to be set after creation, and a pop-up without one still
 * closes on a tap.
 */
#include "game/face/camera_popup.h"

#include "game/ui/sound_manager.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture_cache.h"

namespace {

struct ButtonFrames {
  const char* normal;
  const char* highlighted;
};
// Indexed by ButtonType, so the rows must keep the order retake, ok, done.
constexpr ButtonFrames kButtonFrames[] = {
    {"btn_signup_ng_off.png", "btn_signup_ng_on.png"},
    {"btn_signup_ok_off.png", "btn_signup_ok_on.png"},
    {"btn_signup_done_off.png", "btn_signup_done_on.png"},
};
// Indexed by PopupType: ok, ng, done.
constexpr const char* kViewFrames[] = {"popup_certification_ok.png", "popup_certification_ng.png",
                                       "popup_signup_done.png"};

}  // namespace

CameraPopup* CameraPopup::createWithPopupType(PopupType type) {
  auto* popup = new CameraPopup();
  return finishCreate(popup, popup->initWithPopupType(type));
}

bool CameraPopup::initWithPopupType(PopupType type) {
  // Stored before the base init, because createView picks its frame and buttons by this value.
  type_ = type;
  if (!ModalLayer::init()) return false;
  setColor(engine::Color3B(255, 255, 255));
  setOpacity(0);
  return true;
}

engine::ControlButton* CameraPopup::createButton(ButtonType type) {
  const ButtonFrames& frames = kButtonFrames[type];
  engine::Scale9Sprite* normal = engine::Scale9Sprite::createWithSpriteFrameName(frames.normal);
  engine::Scale9Sprite* highlighted = engine::Scale9Sprite::createWithSpriteFrameName(frames.highlighted);
  engine::ControlButton* button = normal ? engine::ControlButton::create(normal) : nullptr;
  // A missing frame for either look gives no button, and createView then gives up as well.
  if (!button || !highlighted) return nullptr;
  button->setBackgroundSpriteForState(highlighted, engine::ControlButton::State::Highlighted);
  button->setAdjustBackgroundImage(false);
  button->addTargetWithActionForControlEvents(
      [this](engine::Ref* sender, engine::ControlButton::ControlEvent) { onTapButton(sender); },
      engine::ControlButton::kTouchUpInside);
  button->setZoomOnTouchDown(false);
  button->setTag(type);
  return button;
}

engine::Node* CameraPopup::createView() {
  engine::Sprite* view = engine::Sprite::createWithSpriteFrameName(kViewFrames[type_]);
  if (!view) return nullptr;
  // addPhoto places the photo through view_, so it must be set before that call.
  view_ = view;
  view->setPosition(visibleCentre());
  const engine::Size size = view->getContentSize();
  const float cx = size.width / 2;
  if (type_ == kPopupOk) {
    engine::ControlButton* retake = createButton(kButtonRetake);
    engine::ControlButton* ok = createButton(kButtonOk);
    if (!retake || !ok) return nullptr;
    const engine::Size button = retake->getContentSize();
    // Both centres lie half a button plus the gap from the middle: a button 100 wide gives cx - 62
    // and cx + 62, which leaves 24 units between the two. The retake button's size serves for
    // both.
    retake->setPosition(cx - button.width / 2 - kButtonGap, kButtonBottom + button.height / 2);
    ok->setPosition(cx + button.width / 2 + kButtonGap, kButtonBottom + button.height / 2);
    view->addChild(retake);
    view->addChild(ok);
  } else {
    engine::ControlButton* button = createButton(type_ == kPopupNg ? kButtonRetake : kButtonDone);
    if (!button) return nullptr;
    button->setPosition(cx, kButtonBottom + button->getContentSize().height / 2);
    view->addChild(button);
  }
  if (type_ != kPopupNg) addPhoto();
  return view;
}

// The photo's centred square, 300 units wide.
void CameraPopup::addPhoto() {
  engine::TextureCache* cache = engine::TextureCache::getInstance();
  // A new photo is read again from its file; the done pop-up shows the one
  // already read.
  if (type_ == kPopupOk) cache->removeTextureForKey(kPhotoFile);
  engine::Texture2D* texture = cache->addImage(kPhotoFile);
  // Without a readable photo the pop-up still appears, with its buttons but no picture.
  if (!texture) return;
  const float width = static_cast<float>(texture->getPixelsWide());
  const float height = static_cast<float>(texture->getPixelsHigh());
  // The longer side loses equal strips at both ends: a 640 x 480 photo is cut to the 480 square
  // starting at x = 80, which the scale of 300 / 480 = 0.625 then brings to the wanted width.
  const engine::Rect crop = width > height ? engine::Rect((width - height) / 2, 0, height, height)
                                           : engine::Rect(0, (height - width) / 2, width, width);
  engine::Sprite* photo = engine::Sprite::createWithTexture(texture, crop);
  if (!photo) return;
  photo->setScale(kPhotoWidth / photo->getContentSize().width);
  photo->setPosition(view_->getContentSize().width / 2, kPhotoCentreY);
  view_->addChild(photo);
}

void CameraPopup::onTapButton(engine::Ref* sender) {
  const auto button = static_cast<ButtonType>(static_cast<engine::Node*>(sender)->getTag());
  // The delegate runs while the pop-up is still attached, so a search of the scene's children
  // during this call still finds it. Closing comes last.
  if (delegate_) delegate_->onTapPopupButton(button);
  SoundManager::getInstance()->playSeTap();
  cbActionDone();
}

void CameraPopup::cbActionDone() { close(); }

bool CameraPopup::onTouchBegan(engine::Touch*) { return false; }

void CameraPopup::keyBackClicked() {}

void CameraPopup::onEnter() {
  ModalLayer::onEnter();
  // Follows the base call, so that a keypad enabled there is switched off again.
  setKeypadEnabled(false);
}
