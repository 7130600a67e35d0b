// A push button with a nine-slice background per state.
//
// States: normal, highlighted (while a touch that began on it is inside
// it) and disabled; a state without a background of its own shows the
// normal one. With adjustBackgroundImage off the button is the size of its
// normal background's picture; on, backgrounds take the button's preferred
// size. The button claims a touch that begins inside it while it and its
// ancestors are visible and it is enabled; when the touch ends inside, the
// touch-up-inside handlers run, outside the touch-up-outside ones. With
// zoom on touch down the button scales to 1.1 while highlighted. Its
// position is its centre.
#pragma once

#include <functional>
#include <vector>

#include "platform/engine/layer.h"
#include "platform/engine/scale9_sprite.h"

namespace engine {

class ControlButton : public Layer {
 public:
  enum class State { Normal, Highlighted, Disabled };
  enum ControlEvent : unsigned {
    kTouchDown = 1u << 0,
    kTouchUpInside = 1u << 1,
    kTouchUpOutside = 1u << 2,
    kTouchCancel = 1u << 3,
  };
  using Handler = std::function<void(Ref* sender, ControlEvent event)>;

  // Null when the background is null.
  static ControlButton* create(Scale9Sprite* background);

  void setBackgroundSpriteForState(Scale9Sprite* sprite, State state);
  Scale9Sprite* getBackgroundSpriteForState(State state) const;
  void setAdjustBackgroundImage(bool adjust);
  void setPreferredSize(const Size& size);
  void setZoomOnTouchDown(bool zoom) { zoomOnTouchDown_ = zoom; }
  void addTargetWithActionForControlEvents(const Handler& handler, unsigned events);

  void setEnabled(bool enabled);
  bool isEnabled() const { return enabled_; }
  bool isHighlighted() const { return highlighted_; }
  State getState() const;

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;

 protected:
  ControlButton() = default;

 private:
  bool initWithBackground(Scale9Sprite* background);
  bool isTouchInside(Touch* touch) const;
  void setHighlighted(bool highlighted);
  void send(ControlEvent event);
  void layout();

  RefPtr<Scale9Sprite> backgrounds_[3];
  std::vector<std::pair<unsigned, Handler>> handlers_;
  Size preferredSize_;
  bool adjustBackgroundImage_ = true;
  bool zoomOnTouchDown_ = true;
  bool enabled_ = true;
  bool highlighted_ = false;
  bool tracking_ = false;
};

}  // namespace engine
