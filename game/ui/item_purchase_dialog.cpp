/*
 * Sells the one thing behind an adapter and closes after a successful purchase; a refusal leaves
 * the dialog open for another try. The adapter is read while the view is built and used again on
 * each buy, so it must stay alive as long as the buy button can be pressed.
 */
#include "game/ui/item_purchase_dialog.h"


ItemPurchaseDialog* ItemPurchaseDialog::createWithAdapter(DialogItemAdapter* adapter) {
  auto* dialog = new ItemPurchaseDialog();
  return finishCreate(dialog, dialog->initWithAdapter(adapter));
}

bool ItemPurchaseDialog::initWithAdapter(DialogItemAdapter* adapter) {
  // Refused before init(), because createView() uses the adapter without a check.
  if (!adapter) return false;
  adapter_ = adapter;
  return ModalLayer::init();
}

engine::Node* ItemPurchaseDialog::createView() {
  if (!buildPanel()) return nullptr;
  const bool locked = adapter_->isLocked();
  addIcon(adapter_->getIconFrameName());
  addName(adapter_->getName());
  addPrice(adapter_->getPrice());
  addDescription(locked ? adapter_->getLockDesc() : adapter_->getDesc());
  addBuyButton(locked);
  addCloseButton(kCloseTag);
  return complete() ? getPanel() : nullptr;
}

void ItemPurchaseDialog::buy() {
  if (settlePurchase(adapter_->purchase())) close();
}
