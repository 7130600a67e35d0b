/*
 * Sells toys from the one toy record in GameData and stays open between purchases. Each buy()
 * tests the capacity, attempts the purchase and, if it succeeded, reads price and count anew from
 * the record, so the panel keeps no copy of its own.
 */
#include "game/ui/jarashi_purchase_dialog.h"

#include <cstdio>

#include "game/state/game_data.h"
#include "game/ui/sound_manager.h"

namespace {

NekojarashiInfo* toy() { return GameData::getInstance()->getNekojarashiInfo(); }

// A count of 3 with a maximum of 10 gives "3 (最大:10個)".
std::string countText() {
  char text[64];
  std::snprintf(text, sizeof text, "%d (最大:%d個)", toy()->getCount(), toy()->getMax());
  return text;
}

}  // namespace

JarashiPurchaseDialog* JarashiPurchaseDialog::create() {
  auto* dialog = new JarashiPurchaseDialog();
  return finishCreate(dialog, dialog->ModalLayer::init());
}

engine::Node* JarashiPurchaseDialog::createView() {
  if (!buildPanel()) return nullptr;
  addIcon("item0s.png");
  addName(toy()->getName());
  addPrice(toy()->getPrice());
  addOwnedLine(countText());
  addDescription(toy()->getDesc());
  addBuyButton(false);
  addCloseButton(kCloseTag);
  if (!complete()) return nullptr;
  updateView(false);
  return getPanel();
}

void JarashiPurchaseDialog::updateView(bool animate) {
  setPrice(toy()->getPrice());
  updateOwnedCount(countText(), animate);
}

void JarashiPurchaseDialog::buy() {
  // Tested before the purchase, because settlePurchase() would answer a refusal by blinking the
  // price instead of the count. The >= also covers a count above the maximum.
  if (toy()->getCount() >= toy()->getMax()) {
    SoundManager::getInstance()->playSeNg();
    insufficientCapacity();
    return;
  }
  if (settlePurchase(toy()->purchase())) updateView(true);
}
