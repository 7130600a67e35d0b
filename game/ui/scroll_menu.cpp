/*
 * Tests where a touch begins, in world coordinates, before the engine's menu looks for a button
 * under it.
 */
#include "game/ui/scroll_menu.h"

#include "platform/engine/touch.h"

ScrollMenu* ScrollMenu::create() {
  auto* menu = new ScrollMenu();
  return engine::autoreleased(menu, menu->init());
}

bool ScrollMenu::onTouchBegan(engine::Touch* touch) {
  // One zero side is enough to switch clipping off, so a rectangle of 300 by 0 lets every touch
  // through to the base class.
  const bool clips = clipRect_.size.width != 0.f && clipRect_.size.height != 0.f;
  if (clips && !clipRect_.containsPoint(touch->getLocation())) return false;
  return Menu::onTouchBegan(touch);
}
