/*
 * Builds the shop grid's buttons and turns a button's tag back into the game record behind it. The
 * lookups decode a tag the same way: the item type picks the branch, then the level, with the
 * facility type for facility items, picks the record. Records are fetched from GameData on each
 * call and nothing is cached here. detailsForTag() works through adapterForTag(), while
 * stateForTag() reads the record itself, so a new kind of item needs a branch in both.
 */
#include "game/ui/item_catalog.h"

#include "game/state/game_data.h"
#include "game/ui/shop_item_adapters.h"
#include "game/ui/sprites.h"

namespace item_catalog {

namespace {
GameData* game() { return GameData::getInstance(); }
}  // namespace

// A null button is pushed like any other, so a missing frame does not shift the buttons after it.
// With 6 gates and 5 cases in front, facility 2 item 1 is at index 6 + 5 + 2 * 3 + 1 = 18.
std::vector<engine::MenuItemSprite*> createGridButtons() {
  std::vector<engine::MenuItemSprite*> buttons;
  for (int level = 0; level < GameData::kGateLevels; ++level) buttons.push_back(Sprites::createGateItemButton(level));
  for (int level = 0; level < GameData::kCaseLevels; ++level) {
    buttons.push_back(Sprites::createNekojarashiCaseButton(level));
  }
  for (int type = 0; type < GameData::kFacilities; ++type) {
    for (int level = 0; level < GameData::kItemsPerFacility; ++level) {
      buttons.push_back(Sprites::createFacilityItemButton(type, level));
    }
  }
  return buttons;
}

// Writes *state only when it returns true; on false the caller's values are left as they were.
bool stateForTag(int tag, ItemState* state) {
  switch (Sprites::getItemTypeFromTag(tag)) {
    case Sprites::kItemGate:
      if (GateInfo* gate = game()->getGateInfo(Sprites::getGateLevelFromTag(tag))) {
        *state = {gate->isSecret(), gate->isPurchased(), gate->isLocked()};
        return true;
      }
      return false;
    case Sprites::kItemFacility:
      if (ItemInfo* item = game()->getItemInfo(Sprites::getFacilityTypeFromTag(tag), Sprites::getFacilityLevelFromTag(tag))) {
        *state = {item->isSecret(), item->isPurchased(), item->isLocked()};
        return true;
      }
      return false;
    case Sprites::kItemCase:
      if (CaseInfo* box = game()->getNekojarashiCaseInfo(Sprites::getNekojarashiCaseLevelFromTag(tag))) {
        *state = {box->isSecret(), box->isPurchased(), false};
        return true;
      }
      return false;
    default:
      return false;
  }
}

// The adapter lives only for this call, so its texts are stored in the strings of *details before
// it is destroyed.
bool detailsForTag(int tag, ItemDetails* details) {
  std::unique_ptr<DialogItemAdapter> adapter = adapterForTag(tag);
  if (!adapter) return false;
  *details = {adapter->getIconFrameName(), adapter->getName(), adapter->getDesc(), adapter->getPrice()};
  return true;
}

std::unique_ptr<DialogItemAdapter> adapterForTag(int tag) {
  switch (Sprites::getItemTypeFromTag(tag)) {
    case Sprites::kItemGate:
      if (GateInfo* gate = game()->getGateInfo(Sprites::getGateLevelFromTag(tag))) {
        return std::make_unique<GateItemAdapter>(gate);
      }
      return nullptr;
    case Sprites::kItemFacility:
      if (ItemInfo* item = game()->getItemInfo(Sprites::getFacilityTypeFromTag(tag), Sprites::getFacilityLevelFromTag(tag))) {
        return std::make_unique<FacilityItemAdapter>(item);
      }
      return nullptr;
    case Sprites::kItemCase:
      if (CaseInfo* box = game()->getNekojarashiCaseInfo(Sprites::getNekojarashiCaseLevelFromTag(tag))) {
        return std::make_unique<CaseItemAdapter>(box);
      }
      return nullptr;
    default:
      return nullptr;
  }
}

}  // namespace item_catalog
