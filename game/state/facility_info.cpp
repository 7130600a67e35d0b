/*
 * Joins one facility's configured record in InitData with the owned count in UserData, holding
 * only the id itself, so values are looked up afresh on every call. A missing record gives empty
 * names, zero numbers and a refused purchase. Production flows from here into GameData's total,
 * while a purchase pays first and then raises the count that price and production are worked out
 * from.
 */
#include "game/state/facility_info.h"

#include "game/state/game_data.h"
#include "game/state/gate_info.h"
#include "game/state/init_data.h"
#include "game/state/price.h"
#include "game/state/user_data.h"
#include "platform/engine/notification_center.h"

const Facility* FacilityInfo::record() const { return InitData::getInstance()->getFacility(id_); }

std::string FacilityInfo::getName() const { return record() ? record()->name : std::string(); }

std::string FacilityInfo::getDescription() const { return record() ? record()->desc : std::string(); }

int FacilityInfo::getCount() const { return UserData::getInstance()->getFacilityCount(id_); }

void FacilityInfo::setCount(int n) { UserData::getInstance()->setFacilityCount(id_, n); }

unsigned long long FacilityInfo::getPrice() const {
  const Facility* f = record();
  return f ? grownPrice(f->price, f->coefficient, getCount()) : 0;
}

double FacilityInfo::getMps() const { return record() ? record()->mps : 0.0; }

bool FacilityInfo::isSoldOut() const { return record() && getCount() >= record()->max; }

int FacilityInfo::getInitMouseCount() const { return record() ? record()->initMouseView : 0; }

int FacilityInfo::getMouseMax() const { return record() ? record()->mouseMax : 0; }

double FacilityInfo::getTotalMps() const {
  const InitData* init = InitData::getInstance();
  const UserData* user = UserData::getInstance();
  double itemBonus = 1.0;
  // Scans from the highest position down and stops at the first bought item, so bonuses replace
  // each other instead of multiplying: with positions 0 and 1 bought, only position 1's bonus
  // counts.
  for (int p = InitData::kItemsPerFacility - 1; p >= 0; --p) {
    const Item* item = init->getItem(id_, p);
    if (item && user->getItemPurchased(id_, p)) {
      itemBonus = item->bonus;
      break;
    }
  }
  const GateInfo* gate = GameData::getInstance()->getGateInfo(GameData::getInstance()->getCurrentGateLevel());
  const double gateBonus = gate ? gate->getBonus() : 1.0;
  return boundedRate(((getMps() * getCount()) * itemBonus) * gateBonus);
}

bool FacilityInfo::purchase() {
  if (!record()) return false;
  // Read before the count goes up, because the price depends on the units already owned.
  const unsigned long long price = getPrice();
  if (!payForPurchase(price)) return false;
  setCount(getCount() + 1);
  bool unlocked = false;
  for (int p = 0; p < InitData::kItemsPerFacility; ++p) {
    const Item* item = InitData::getInstance()->getItem(id_, p);
    // Equality makes the notice fire once per threshold: with an unlock level of 10, buying the
    // tenth unit posts it and the eleventh does not.
    if (item && item->unlockLevel == getCount()) {
      unlocked = true;
      break;
    }
  }
  UserData::getInstance()->saveIfChanged();
  if (unlocked) engine::NotificationCenter::getInstance()->postNotification("item_unlocked");
  return true;
}
