/*
 * Fills the shared panel with values given by the caller and closes on its one button. The values
 * must be stored before ModalLayer::init() runs, because init() calls createView(), which reads
 * them.
 */
#include "game/ui/item_info_dialog.h"

#include "game/ui/sound_manager.h"

ItemInfoDialog* ItemInfoDialog::createWithInfo(const char* iconFrame, const char* name, const char* desc,
                                               uint64_t price) {
  auto* dialog = new ItemInfoDialog();
  return finishCreate(dialog, dialog->initWithInfo(iconFrame, name, desc, price));
}

bool ItemInfoDialog::initWithInfo(const char* iconFrame, const char* name, const char* desc, uint64_t price) {
  // A null text becomes an empty one, as a std::string must not be assigned from a null pointer.
  iconFrame_ = iconFrame ? iconFrame : "";
  name_ = name ? name : "";
  desc_ = desc ? desc : "";
  price_ = price;
  return ModalLayer::init();
}

engine::Node* ItemInfoDialog::createView() {
  if (!buildPanel()) return nullptr;
  addIcon(iconFrame_);
  addName(name_);
  addPrice(price_);
  addDescription(desc_);
  addCloseButton(kInfoCloseTag);
  return complete() ? getPanel() : nullptr;
}

// Replaces the base handler because the close tag here is 0, which the base handler would take for
// kBuyTag.
void ItemInfoDialog::onButton(engine::Ref* sender) {
  SoundManager::getInstance()->playSeTap();
  if (static_cast<engine::MenuItem*>(sender)->getTag() == kInfoCloseTag) close();
}
