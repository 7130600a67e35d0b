// The 44 things of the shop grid, by button tag: 6 gate levels, 5 cat-toy
// cases, then 33 facility items (facility 0-10, item 0-2, item fastest).
// Shared by the shop and status tabs.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/ui/dialog_item_adapter.h"
#include "platform/engine/menu_item.h"

namespace item_catalog {

constexpr int kGridButtons = 44;

struct ItemState {
  bool secret = false;
  bool purchased = false;
  bool locked = false;  // cases: never
};

struct ItemDetails {
  std::string iconFrame;
  std::string name;
  std::string desc;
  uint64_t price = 0;
};

// The grid's buttons in grid order (null entries where a frame is missing).
std::vector<engine::MenuItemSprite*> createGridButtons();
// The state of the gate level, case or facility item behind a tag; false
// for any other tag.
bool stateForTag(int tag, ItemState* state);
bool detailsForTag(int tag, ItemDetails* details);
// A new adapter over the thing behind a tag; null for any other tag.
std::unique_ptr<DialogItemAdapter> adapterForTag(int tag);

}  // namespace item_catalog
