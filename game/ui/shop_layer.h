// The shop tab: every gate level, cat-toy case and facility item as a grid
// of buttons, the cat-toy button with the held count and capacity, the
// share button and, while the share bonus runs, a red countdown in place of
// the share title. Taps open the purchase dialogs or the incentive share.
//
// The shop owns the adapter of each purchase dialog it opened until that
// dialog closes (or the shop goes); a dialog that cannot be made frees its
// adapter at once and shows nothing.
#pragma once

#include <memory>
#include <vector>

#include "game/ui/dialog_item_adapter.h"
#include "game/ui/menu_accessor.h"
#include "game/ui/scroll_menu.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/sprite.h"

class ShopLayer : public engine::Layer, public MenuAccessor {
 public:
  static ShopLayer* create();
  ~ShopLayer() override;

  ScrollMenu* getMenu() override { return menu_; }
  void setVisible(bool visible) override;
  void onEnter() override;
  void onExit() override;

  void updateItemButtons();
  void updateJarashiCount();
  void gameLogic(float dt);

  void onItemButtonClick(engine::Ref* sender);
  void onShareButtonClick(engine::Ref* sender);
  void onCloseDialog(engine::Node* dialog);

  engine::Label* getCountLabel() const { return countLabel_; }
  engine::Label* getCapacityLabel() const { return capacityLabel_; }
  engine::Label* getBoostLabel() const { return boostLabel_; }
  engine::Label* getBoostTimeLabel() const { return boostTimeLabel_; }
  engine::Sprite* getShareTitle() const { return shareTitle_; }
  size_t openAdapterCount() const { return openAdapters_.size(); }

 protected:
  ShopLayer() = default;
  bool init() override;

 private:
  // Set-up steps; each false when a picture is missing.
  bool createGrid(float width, float* gridTop);
  bool createSpecialRow(float width, float rowBase);
  engine::Sprite* addHeader(const char* frame, float width, float lowerEdge);

  ScrollMenu* menu_ = nullptr;
  engine::Node* headers_ = nullptr;  // batch over "game.png"
  engine::Label* countLabel_ = nullptr;
  engine::Label* capacityLabel_ = nullptr;
  engine::Sprite* machineTitle_ = nullptr;
  engine::Label* boostLabel_ = nullptr;
  engine::Label* boostTimeLabel_ = nullptr;
  engine::Sprite* shareTitle_ = nullptr;
  bool bonusShown_ = false;
  std::vector<std::unique_ptr<DialogItemAdapter>> openAdapters_;
};
