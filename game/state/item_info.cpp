/*
 * Answers questions about one item by looking up its record in InitData and its purchase state in
 * UserData on each call, so the view itself holds only two indices. Without a record the texts are
 * empty, the price is 0 and the bonus is a neutral 1.0.
 */
#include "game/state/item_info.h"

#include "game/state/init_data.h"
#include "game/state/price.h"
#include "game/state/user_data.h"

const Item* ItemInfo::record() const { return InitData::getInstance()->getItem(facility_, position_); }

std::string ItemInfo::getName() const { return record() ? record()->name : std::string(); }
std::string ItemInfo::getDesc() const { return record() ? record()->desc : std::string(); }
std::string ItemInfo::getLockDesc() const { return record() ? record()->lockDesc : std::string(); }
unsigned long long ItemInfo::getPrice() const { return record() ? record()->price : 0; }
int ItemInfo::getFacility() const { return record() ? record()->facility : facility_; }
int ItemInfo::getUnlockLevel() const { return record() ? record()->unlockLevel : 0; }
double ItemInfo::getBonus() const { return record() ? record()->bonus : 1.0; }

// Owning exactly the required number unlocks: with level 10, nine units are locked and ten are
// not.
bool ItemInfo::isLocked() const { return UserData::getInstance()->getFacilityCount(getFacility()) < getUnlockLevel(); }

bool ItemInfo::isSecret() const { return UserData::getInstance()->getFacilityCount(getFacility()) == 0; }

bool ItemInfo::isPurchased() const { return UserData::getInstance()->getItemPurchased(facility_, position_); }

bool ItemInfo::purchase() {
  // Payment comes last, so it is not attempted for an absent or already purchased item.
  if (!record() || isPurchased() || !payForPurchase(getPrice())) return false;
  UserData::getInstance()->setItemPurchased(facility_, position_, true);
  UserData::getInstance()->saveIfChanged();
  return true;
}
