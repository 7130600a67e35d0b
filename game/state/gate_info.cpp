/*
 * Answers questions about one gate level from its configured record and the player's saved taps
 * and purchases, storing only the level number. Without a record the bonus falls back to 1.0,
 * which leaves production unchanged when multiplied in.
 */
#include "game/state/gate_info.h"

#include "game/state/init_data.h"
#include "game/state/price.h"
#include "game/state/user_data.h"

const GateConfig* GateInfo::record() const { return InitData::getInstance()->getGate(level_); }

std::string GateInfo::getName() const { return record() ? record()->name : std::string(); }
std::string GateInfo::getDesc() const { return record() ? record()->desc : std::string(); }
std::string GateInfo::getLockDesc() const { return record() ? record()->lockDesc : std::string(); }
unsigned long long GateInfo::getPrice() const { return record() ? record()->price : 0; }
int GateInfo::getIncreasePerTap() const { return record() ? record()->tapAdd : 0; }
double GateInfo::getBonus() const { return record() ? record()->bonus : 1.0; }
int GateInfo::getUnlockTap() const { return record() ? record()->unlockTap : 0; }

bool GateInfo::isLocked() const {
  // With an unlock count of 100, 99 taps leave the gate locked and 100 open it.
  return UserData::getInstance()->getTapCount() < static_cast<unsigned long long>(getUnlockTap());
}

bool GateInfo::isSecret() const { return level_ > 0 && !UserData::getInstance()->getGatePurchased(level_ - 1); }

bool GateInfo::isPurchased() const { return UserData::getInstance()->getGatePurchased(level_); }

bool GateInfo::purchase() {
  // Payment is tried last, so nothing is charged when the record is missing or the gate is already
  // owned.
  if (!record() || isPurchased() || !payForPurchase(getPrice())) return false;
  UserData::getInstance()->setGatePurchased(level_, true);
  UserData::getInstance()->saveIfChanged();
  return true;
}
