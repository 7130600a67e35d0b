// Buys a gate level, a facility item or a cat-toy case through its adapter
// (not owned: the opener deletes it once the dialog closed). A locked thing
// shows its lock description and a buy button that does nothing.
#pragma once

#include "game/ui/dialog_item_adapter.h"
#include "game/ui/item_panel_dialog.h"

class ItemPurchaseDialog : public ItemPanelDialog {
 public:
  static ItemPurchaseDialog* createWithAdapter(DialogItemAdapter* adapter);
  virtual bool initWithAdapter(DialogItemAdapter* adapter);
  DialogItemAdapter* getAdapter() const { return adapter_; }

 protected:
  ItemPurchaseDialog() = default;
  engine::Node* createView() override;
  void buy() override;

 private:
  DialogItemAdapter* adapter_ = nullptr;
};
