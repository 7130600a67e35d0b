// The panel the purchase and item-information dialogs share: the sheet
// frame "popup_buy_status.png" centred on the visible area with the icon or
// picture, the name, the creature-count icon with the price, an optional
// "所持数：" line, the description, the buy and close buttons in one menu,
// and the feedback for a purchase the player cannot make. Positions are in
// the panel's coordinates (origin at its lower-left corner).
#pragma once

#include <cstdint>
#include <string>

#include "game/ui/modal_layer.h"
#include "platform/engine/label.h"
#include "platform/engine/menu.h"
#include "platform/engine/menu_item.h"
#include "platform/engine/sprite.h"

class ItemPanelDialog : public ModalLayer {
 public:
  static constexpr int kBuyTag = 0;
  static constexpr int kCloseTag = 1;
  static constexpr float kButtonPeriod = 1.5f;

  engine::Sprite* getPanel() const { return panel_; }
  engine::MenuItem* getCloseButton() const { return closeButton_; }
  engine::MenuItem* getBuyButton() const { return buyButton_; }
  engine::Sprite* getCountIcon() const { return countIcon_; }
  engine::Label* getPriceLabel() const { return priceLabel_; }
  engine::Label* getOwnedTitleLabel() const { return ownedTitleLabel_; }
  engine::Label* getOwnedCountLabel() const { return ownedCountLabel_; }
  engine::Label* getDescriptionLabel() const { return descriptionLabel_; }
  engine::Label* getNameLabel() const { return nameLabel_; }

 protected:
  ItemPanelDialog() = default;

  // Builds the panel and its menu; false when a picture is missing. The
  // steps below add to it in the panel's coordinates.
  bool buildPanel();
  engine::Size panelSize() const { return panel_->getContentSize(); }
  void addIcon(const std::string& frame);
  void addName(const std::string& name);
  void addPrice(uint64_t price);
  void setPrice(uint64_t price);
  // The "所持数：" line under the price, with its count label.
  void addOwnedLine(const std::string& count);
  // Its top 20 units below the owned line, or 40 below the count icon.
  void addDescription(const std::string& text);
  // The buy button (tag 0), or the locked picture that does nothing.
  void addBuyButton(bool locked);
  void addCloseButton(int tag);
  bool complete() const;

  // The buttons' handler: the press feedback, then buy(), or the tap
  // sound and close for the close tag.
  virtual void onButton(engine::Ref* sender);
  virtual void buy() {}

  // After a purchase attempt: the refusal sound and notEnoughMouse(), or the
  // tap sound and cancelled := 0. Returns bought.
  bool settlePurchase(bool bought);

  // The creature-count icon flashes its error picture and the labels blink red.
  void notEnoughMouse();
  void insufficientCapacity();
  // The count label's text, pulsed when animate.
  void updateOwnedCount(const std::string& count, bool animate);

 private:
  void flashCountIcon();
  static void blinkRed(engine::Node* label);

  engine::Sprite* panel_ = nullptr;
  engine::Menu* menu_ = nullptr;
  engine::MenuItem* closeButton_ = nullptr;
  engine::MenuItem* buyButton_ = nullptr;
  engine::Sprite* countIcon_ = nullptr;
  engine::Label* nameLabel_ = nullptr;
  engine::Label* priceLabel_ = nullptr;
  engine::Label* ownedTitleLabel_ = nullptr;
  engine::Label* ownedCountLabel_ = nullptr;
  engine::Label* descriptionLabel_ = nullptr;
  bool failed_ = false;
};
