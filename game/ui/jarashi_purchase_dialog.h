// Buys cat toys one at a time; the dialog stays open and shows the next
// toy's price. At full capacity the count line blinks instead.
#pragma once

#include "game/ui/item_panel_dialog.h"

class JarashiPurchaseDialog : public ItemPanelDialog {
 public:
  static JarashiPurchaseDialog* create();

 protected:
  JarashiPurchaseDialog() = default;
  engine::Node* createView() override;
  void buy() override;

 private:
  void updateView(bool animate);
};
