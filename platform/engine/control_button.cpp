/*
 * Turns touches on a nine-slice button into highlight changes and control events. A touch accepted
 * by onTouchBegan() sets tracking_, and the later callbacks do nothing without it. Highlight and
 * enabled changes go through layout(), which picks the visible background from getState(), and
 * events go out through send().
 */
#include "platform/engine/control_button.h"

#include "platform/engine/actions_interval.h"
#include "platform/engine/touch.h"

namespace engine {

namespace {
constexpr int kZoomActionTag = 0xc0b7;
constexpr float kZoomScale = 1.1f;
constexpr float kZoomSeconds = 0.05f;
}  // namespace

ControlButton* ControlButton::create(Scale9Sprite* background) {
  auto* button = new ControlButton();
  return autoreleased(button, button->initWithBackground(background));
}

bool ControlButton::initWithBackground(Scale9Sprite* background) {
  if (!background || !Layer::init()) return false;
  ignoreAnchorPointForPosition(false);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setTouchPriority(kMenuHandlerPriority);
  setTouchEnabled(true);
  setBackgroundSpriteForState(background, State::Normal);
  return true;
}

void ControlButton::setBackgroundSpriteForState(Scale9Sprite* sprite, State state) {
  // The slots follow the order of State, which is why layout() finds the normal background at
  // index 0.
  RefPtr<Scale9Sprite>& slot = backgrounds_[static_cast<int>(state)];
  // The old sprite leaves the node while the slot still holds a reference to it.
  if (slot) removeChild(slot.get(), true);
  slot = sprite;
  if (sprite) addChild(sprite);
  layout();
}

Scale9Sprite* ControlButton::getBackgroundSpriteForState(State state) const {
  return backgrounds_[static_cast<int>(state)].get();
}

void ControlButton::setAdjustBackgroundImage(bool adjust) {
  adjustBackgroundImage_ = adjust;
  layout();
}

void ControlButton::setPreferredSize(const Size& size) {
  preferredSize_ = size;
  layout();
}

ControlButton::State ControlButton::getState() const {
  if (!enabled_) return State::Disabled;
  return highlighted_ ? State::Highlighted : State::Normal;
}

void ControlButton::layout() {
  Scale9Sprite* normal = backgrounds_[0].get();
  if (!normal) return;
  Size size = normal->getOriginalSize();
  // The preferred size counts only when both sides are positive; 200 x 0 falls back to the
  // picture's size.
  if (adjustBackgroundImage_ && preferredSize_.width > 0 && preferredSize_.height > 0) size = preferredSize_;
  setContentSize(size);
  Scale9Sprite* shown = backgrounds_[static_cast<int>(getState())].get();
  if (!shown) shown = normal;
  for (auto& background : backgrounds_) {
    if (!background) continue;
    background->setPreferredSize(adjustBackgroundImage_ ? size : background->getOriginalSize());
    background->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
    background->setVisible(background.get() == shown);
  }
}

void ControlButton::addTargetWithActionForControlEvents(const Handler& handler, unsigned events) {
  if (handler) handlers_.emplace_back(events, handler);
}

void ControlButton::send(ControlEvent event) {
  RefPtr<ControlButton> keep(this);  // a handler may remove the button
  // Iterates over a copy, since a handler may add another and reallocate handlers_. The added one
  // first runs at the next event.
  std::vector<std::pair<unsigned, Handler>> handlers = handlers_;
  for (const auto& entry : handlers) {
    if (entry.first & event) entry.second(this, event);
  }
}

void ControlButton::setEnabled(bool enabled) {
  enabled_ = enabled;
  if (!enabled) {
    // Dropping the touch here means its later move or end sends no event.
    tracking_ = false;
    setHighlighted(false);
  }
  // Still needed after setHighlighted(), which returns early when the button was not highlighted
  // and would leave the old background showing.
  layout();
}

void ControlButton::setHighlighted(bool highlighted) {
  // Moves call this repeatedly; without the early return each one would restart the zoom.
  if (highlighted_ == highlighted) return;
  highlighted_ = highlighted;
  layout();
  if (zoomOnTouchDown_) {
    // Removes a zoom still running, so that two do not drive the scale at once.
    stopActionByTag(kZoomActionTag);
    Action* zoom = ScaleTo::create(kZoomSeconds, highlighted ? kZoomScale : 1.f);
    zoom->setTag(kZoomActionTag);
    runAction(zoom);
  }
}

bool ControlButton::isTouchInside(Touch* touch) const {
  Vec2 point = getParent() ? getParent()->convertTouchToNodeSpace(touch) : touch->getLocation();
  return boundingBox().containsPoint(point);
}

bool ControlButton::onTouchBegan(Touch* touch) {
  // One touch at a time: a second finger is refused while the first is tracked.
  if (!enabled_ || tracking_) return false;
  for (const Node* n = this; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
  }
  if (!isTouchInside(touch)) return false;
  tracking_ = true;
  setHighlighted(true);
  send(kTouchDown);
  return true;
}

void ControlButton::onTouchMoved(Touch* touch) {
  if (!tracking_) return;
  // Dragging out only drops the highlight; the touch stays tracked, and dragging back in restores
  // it.
  setHighlighted(isTouchInside(touch));
}

void ControlButton::onTouchEnded(Touch* touch) {
  if (!tracking_) return;
  // State is reset before the event goes out, so handlers see a button that is no longer pressed.
  tracking_ = false;
  setHighlighted(false);
  send(isTouchInside(touch) ? kTouchUpInside : kTouchUpOutside);
}

void ControlButton::onTouchCancelled(Touch*) {
  if (!tracking_) return;
  tracking_ = false;
  setHighlighted(false);
  send(kTouchCancel);
}

}  // namespace engine
