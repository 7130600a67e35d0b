/*
 * Turns zero-based levels into the one-based numbers of the icon frames and binds each adapter to
 * its info object. The icon name is fixed at construction, while the other answers are read from
 * the info object at each call.
 */
#include "game/ui/shop_item_adapters.h"

#include <cstdio>

// Facility 2 at level 4 gives "itemC5s.png". Only facilities 0 to 25 map to a capital letter.
std::string facilityItemIconFrame(int facility, int level) {
  char name[32];
  std::snprintf(name, sizeof name, "item%c%ds.png", static_cast<char>('A' + facility), level + 1);
  return name;
}

std::string gateIconFrame(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "item_hole%ds.png", level + 1);
  return name;
}

std::string caseIconFrame(int level) {
  char name[32];
  std::snprintf(name, sizeof name, "item_case%ds.png", level + 1);
  return name;
}

FacilityItemAdapter::FacilityItemAdapter(ItemInfo* info)
    : InfoItemAdapter(info, facilityItemIconFrame(info->getType(), info->getLevel())) {}

GateItemAdapter::GateItemAdapter(GateInfo* info) : InfoItemAdapter(info, gateIconFrame(info->getLevel())) {}

CaseItemAdapter::CaseItemAdapter(CaseInfo* info) : info_(info), icon_(caseIconFrame(info->getLevel())) {}
