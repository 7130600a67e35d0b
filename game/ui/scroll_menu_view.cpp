/*
 * Lets one finger both press buttons and scroll. A beginning touch goes to the menu and to the
 * base scroll view, and menuTouch_ records whether the menu holds it. Moves and the end reach the
 * menu only while that flag is set, but they reach the scroll view in either case.
 */
#include "game/ui/scroll_menu_view.h"

#include <cmath>

#include "game/ui/scroll_menu.h"
#include "platform/engine/touch.h"

ScrollMenuView* ScrollMenuView::create() {
  auto* view = new ScrollMenuView();
  const bool ok = view->initWithViewSize(engine::Size(200, 200), nullptr);
  if (ok) view->setTouchPriority(kTouchPriority);
  return engine::autoreleased(view, ok);
}

void ScrollMenuView::setMenu(engine::Menu* menu) {
  menu_ = menu;
  if (auto* scrollMenu = dynamic_cast<ScrollMenu*>(menu)) scrollMenu->setClipRect(getViewRect());
}

// Straight distance from the starting point, not the length of the path: an offset of (18, 24)
// gives 30, which no longer counts as a tap.
float ScrollMenuView::travel(engine::Touch* touch) const {
  const engine::Vec2 d = touch->getLocationInView() - touchStart_;
  return std::hypot(d.x, d.y);
}

void ScrollMenuView::cancelMenuTouch(engine::Touch* touch) {
  menu_->onTouchCancelled(touch);
  menuTouch_ = false;
}

bool ScrollMenuView::onTouchBegan(engine::Touch* touch) {
  touchStart_ = touch->getLocationInView();
  // While the menu still holds a press, a further touch is not offered to it.
  if (menu_ && !menuTouch_) menuTouch_ = menu_->onTouchBegan(touch);
  const bool claimed = ScrollView::onTouchBegan(touch);
  // A touch the view does not claim brings it no end: the menu lets go now.
  if (!claimed && menuTouch_) cancelMenuTouch(touch);
  return claimed;
}

void ScrollMenuView::onTouchMoved(engine::Touch* touch) {
  if (menu_ && menuTouch_) {
    if (travel(touch) < kTapTravel) {
      menu_->onTouchMoved(touch);
    } else {
      // Dropping the flag here makes the cancel final: bringing the finger back within the limit
      // does not revive the press.
      cancelMenuTouch(touch);
    }
  }
  ScrollView::onTouchMoved(touch);
}

void ScrollMenuView::onTouchEnded(engine::Touch* touch) {
  if (menu_ && menuTouch_) {
    // Cleared before the menu is told, so a button callback that comes back into this view finds
    // no press held.
    menuTouch_ = false;
    if (travel(touch) < kTapTravel) {
      menu_->onTouchEnded(touch);
    } else {
      menu_->onTouchCancelled(touch);
    }
  }
  ScrollView::onTouchEnded(touch);
}

void ScrollMenuView::onTouchCancelled(engine::Touch* touch) {
  if (menu_ && menuTouch_) cancelMenuTouch(touch);
  ScrollView::onTouchCancelled(touch);
}
