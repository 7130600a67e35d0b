// The status tab: from top to bottom the player's face photo with the
// retake button, the last four cat visits, nine statistics, a share
// button, the shop items already bought, a link to the face-kit maker's
// page and a button that replays the prologue. Statistics refresh every
// frame; the visit history is rebuilt when its newest visit begins, ends or
// changes.
//
// Resizing: the tab sits in the main scene's scroll view (inside its
// container); while the tab is shown, a change of its height resizes the
// scroll view that holds it. A hidden tab leaves the view to the tab shown.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/menu_accessor.h"
#include "game/ui/scroll_menu.h"
#include "platform/engine/label.h"
#include "platform/engine/layer.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"

class StatusLayer : public engine::Layer, public MenuAccessor {
 public:
  static constexpr int kStatRows = 9;
  static constexpr int kHistorySlots = 4;
  static constexpr int kHistoryTagBase = 400;
  // The setting that holds the face-kit maker's page, and its default.
  static constexpr const char* kProductUrlKey = "product_url";
  static constexpr const char* kDefaultProductUrl = "https://velmora.example/";

  static StatusLayer* create();
  ~StatusLayer() override;

  ScrollMenu* getMenu() override { return menu_; }
  void setVisible(bool visible) override;
  void onEnter() override;
  void onExit() override;

  void updateLabels();
  void updateViews();
  float computeHeight() const;
  void resizeView();
  void gameLogic(float dt);

  void onItemButtonClick(engine::Ref* item);
  void onHistoryClick(engine::Ref* item);
  void onShareButtonClick(engine::Ref* item);
  void onPhotoRetakeClick(engine::Ref* item);
  void onPrologueClick(engine::Ref* item);
  void onProductClick(engine::Ref* item);
  void onPhotoCloseDialog(engine::Node* dialog);
  void onClearTutorialStep();

  // The eaten text of a visit: "-%s匹", "-%s万匹", "-%s億匹", "-%s兆匹" or
  // "-1京匹以上".
  static std::string eatenText(unsigned long long eaten);

  engine::Label* getValueLabel(int row) const { return valueLabels_[row]; }
  engine::Label* getResultLabel(int slot) const { return slots_[slot].result; }
  engine::Label* getDateLabel(int slot) const { return slots_[slot].date; }
  engine::MenuItemSprite* getHistoryButton(int slot) const { return slots_[slot].button; }
  const std::vector<engine::MenuItemSprite*>& getItemButtons() const { return itemButtons_; }
  engine::Sprite* getFacePhoto() const { return facePhoto_; }

 protected:
  StatusLayer() = default;
  bool init() override;

 private:
  struct HistorySlot {
    engine::Label* date = nullptr;
    engine::Label* result = nullptr;
    engine::MenuItemSprite* button = nullptr;
    engine::Sprite* frame = nullptr;
  };

  // Set-up steps; false when a picture is missing.
  bool createFooter(float width);
  bool createItemButtons();
  bool createStatistics();
  bool createPhotoRow();
  engine::Sprite* header(const char* frame);
  void addFacePhoto();

  void layoutItems(float width, float* gridTop);
  void layoutHistory(float base);
  void rebuildHistoryIfChanged();
  void clearSlot(int k);
  void buildSlot(int k);
  std::string resultText(int k) const;

  ScrollMenu* menu_ = nullptr;
  engine::Node* batch_ = nullptr;
  engine::Node* statistics_ = nullptr;
  engine::Label* nameLabels_[kStatRows] = {};
  engine::Label* valueLabels_[kStatRows] = {};
  engine::Sprite* dnaHeader_ = nullptr;
  engine::Sprite* historyHeader_ = nullptr;
  engine::Sprite* statusHeader_ = nullptr;
  engine::Sprite* gotItemsHeader_ = nullptr;
  engine::Sprite* photoFrame_ = nullptr;
  engine::Sprite* facePhoto_ = nullptr;
  engine::MenuItemSprite* retakeButton_ = nullptr;
  engine::MenuItemSprite* shareButton_ = nullptr;
  std::vector<engine::MenuItemSprite*> itemButtons_;
  HistorySlot slots_[kHistorySlots];
  float itemBase_ = 0;
  float statisticsHeight_ = 0;
  float shareRowHeight_ = 0;
  float itemsHeight_ = 0;
  int64_t newestVisitTime_ = 0;
  bool newestVisitCurrent_ = false;
  unsigned long long lastEaten_ = 0;
};
