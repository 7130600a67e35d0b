/*
 * Follows one touch from its beginning to its end and keeps the item under it selected.
 * onTouchBegan() claims a touch only when it finds an item, and tracking_ then opens the other
 * handlers until the touch ends or is cancelled, or the menu leaves the stage. In between,
 * selectedItem_ may be null while the touch is off every item, and tracking goes on.
 */
#include "platform/engine/menu.h"

#include "platform/engine/touch.h"

namespace engine {

Menu* Menu::create() { return createWithItems({}); }

Menu* Menu::createWithItems(const std::vector<MenuItem*>& items) {
  auto* menu = new Menu();
  if (!menu->init()) return autoreleased(menu, false);
  for (MenuItem* item : items) menu->addChild(item);
  return autoreleased(menu);
}

bool Menu::init() {
  if (!Layer::init()) return false;
  setTouchPriority(kMenuHandlerPriority);
  setTouchEnabled(true);
  return true;
}

MenuItem* Menu::itemForTouch(Touch* touch) const {
  Vec2 point = convertTouchToNodeSpace(touch);
  const std::vector<Node*>& children = getChildren();
  // Children are in drawing order, so walking backwards meets the one drawn on top first.
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* item = dynamic_cast<MenuItem*>(*it);
    if (item && item->isVisible() && item->isEnabled() && item->rect().containsPoint(point)) return item;
  }
  return nullptr;
}

bool Menu::onTouchBegan(Touch* touch) {
  if (tracking_ || !enabled_) return false;
  for (const Node* n = this; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
  }
  MenuItem* item = itemForTouch(touch);
  if (!item) return false;
  selectedItem_ = item;
  selectedItem_->selected();
  tracking_ = true;
  return true;
}

void Menu::onTouchMoved(Touch* touch) {
  if (!tracking_) return;
  MenuItem* item = itemForTouch(touch);
  if (item == selectedItem_.get()) return;
  if (selectedItem_) selectedItem_->unselected();
  selectedItem_ = item;
  if (selectedItem_) selectedItem_->selected();
}

void Menu::onTouchEnded(Touch*) {
  if (!tracking_) return;
  tracking_ = false;
  // The local reference keeps the item alive while its call-back runs, after the menu's own has
  // been dropped.
  RefPtr<MenuItem> item = selectedItem_;
  selectedItem_.reset();
  if (item) {
    item->unselected();
    item->activate();
  }
}

void Menu::onTouchCancelled(Touch*) {
  if (!tracking_) return;
  tracking_ = false;
  if (selectedItem_) selectedItem_->unselected();
  selectedItem_.reset();
}

void Menu::onExit() {
  // Without this, a menu removed in mid-touch would keep tracking_ set and refuse later touches.
  if (tracking_) onTouchCancelled(nullptr);
  Layer::onExit();
}

}  // namespace engine
