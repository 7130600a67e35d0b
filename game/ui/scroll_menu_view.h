// The tab scroll view: it owns every touch that begins inside its window
// (priority -129, swallowing) and forwards it to the current tab's menu
// while the finger stays within 30 units of where it began; a longer drag
// cancels the menu's press and only scrolls.
#pragma once

#include "platform/engine/scroll_view.h"

namespace engine {
class Menu;
}

class ScrollMenuView : public engine::ScrollView {
 public:
  static constexpr int kTouchPriority = -129;
  static constexpr float kTapTravel = 30.f;

  static ScrollMenuView* create();

  // The menu that gets forwarded touches (null stops forwarding); a
  // ScrollMenu is clipped to the view's current window.
  void setMenu(engine::Menu* menu);
  engine::Menu* getMenu() const { return menu_; }

  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchMoved(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch* touch) override;
  void onTouchCancelled(engine::Touch* touch) override;

 protected:
  ScrollMenuView() = default;

 private:
  float travel(engine::Touch* touch) const;
  void cancelMenuTouch(engine::Touch* touch);

  engine::Vec2 touchStart_;  // view coordinates
  engine::Menu* menu_ = nullptr;  // not owned: the tab holds it
  bool menuTouch_ = false;
};
