// Menus: layers of menu items that pick the item under a touch.
//
// A menu takes part in touch dispatch while it is on the stage, at its touch
// priority (kMenuHandlerPriority unless set), swallowing what it claims. A
// touch begins on the topmost enabled, visible item whose rectangle holds
// it, while the menu, its ancestors and the item are visible and the menu
// is enabled; that item is selected. Moving selects the item under the
// touch (none off every item). Ending activates the selected item; a cancel
// only unselects it. The menu's position is its lower-left corner; items
// are placed in its coordinates.
#pragma once

#include <vector>

#include "platform/engine/layer.h"
#include "platform/engine/menu_item.h"

namespace engine {

class Menu : public Layer {
 public:
  static Menu* create();
  static Menu* createWithItems(const std::vector<MenuItem*>& items);
  bool init() override;

  void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  MenuItem* getSelectedItem() const { return selectedItem_.get(); }

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;
  void onExit() override;

 protected:
  Menu() = default;
  MenuItem* itemForTouch(Touch* touch) const;

 private:
  bool enabled_ = true;
  bool tracking_ = false;
  RefPtr<MenuItem> selectedItem_;  // while tracking
};

}  // namespace engine
