// Shows a bought item (icon, name, description, price) from the status tab;
// its only button closes it.
#pragma once

#include <cstdint>
#include <string>

#include "game/ui/item_panel_dialog.h"

class ItemInfoDialog : public ItemPanelDialog {
 public:
  static ItemInfoDialog* createWithInfo(const char* iconFrame, const char* name, const char* desc, uint64_t price);
  virtual bool initWithInfo(const char* iconFrame, const char* name, const char* desc, uint64_t price);

 protected:
  ItemInfoDialog() = default;
  engine::Node* createView() override;
  void onButton(engine::Ref* sender) override;

 private:
  static constexpr int kInfoCloseTag = 0;
  std::string iconFrame_;
  std::string name_;
  std::string desc_;
  uint64_t price_ = 0;
};
