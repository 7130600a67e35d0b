/*
 * Joins a case's configuration record with the player's purchases. Nothing is cached: the record
 * is looked up on each call, and a level without one reads as an empty name and zeros.
 */
#include "game/state/case_info.h"

#include "game/state/init_data.h"
#include "game/state/price.h"
#include "game/state/user_data.h"

const JarashiCase* CaseInfo::record() const { return InitData::getInstance()->getJarashiCase(level_); }

std::string CaseInfo::getName() const { return record() ? record()->name : std::string(); }
std::string CaseInfo::getDesc() const { return record() ? record()->desc : std::string(); }
unsigned long long CaseInfo::getPrice() const { return record() ? record()->price : 0; }
int CaseInfo::getMax() const { return record() ? record()->max : 0; }

bool CaseInfo::isSecret() const {
  // Level 3, for example, stays secret until level 2 is bought; level 0 has no level below it to
  // ask for.
  return level_ > 0 && !UserData::getInstance()->getJarashiCasePurchased(level_ - 1);
}

bool CaseInfo::isPurchased() const { return UserData::getInstance()->getJarashiCasePurchased(level_); }

bool CaseInfo::purchase() {
  // Payment is tried last, so a missing record or a case already owned costs nothing.
  if (!record() || isPurchased() || !payForPurchase(getPrice())) return false;
  UserData::getInstance()->setJarashiCasePurchased(level_, true);
  UserData::getInstance()->saveIfChanged();
  return true;
}
