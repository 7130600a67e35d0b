/*
 * Joins the fixed toy record from InitData with the player's counters in UserData and keeps no
 * state of its own. The price is worked out from the toys held at the moment of the call, so using
 * one up with consumed() moves the next price back a step. A missing record reads as an empty text
 * or 0.
 */
#include "game/state/nekojarashi_info.h"

#include "game/state/init_data.h"
#include "game/state/price.h"
#include "game/state/user_data.h"

std::string NekojarashiInfo::getDesc() const {
  const Jarashi* j = InitData::getInstance()->getJarashi();
  return j ? j->jarashiDesc : std::string();
}

int NekojarashiInfo::getCount() const { return UserData::getInstance()->getNekojarashiCount(); }

unsigned long long NekojarashiInfo::getPrice() const {
  const Jarashi* j = InitData::getInstance()->getJarashi();
  return j ? grownPrice(j->jarashiPrice, j->jarashiCoefficient, getCount()) : 0;
}

int NekojarashiInfo::getMax() const {
  // Goes from the top level down, so the first bought case ends the search and lower ones do not
  // add to it.
  for (int level = InitData::kCaseLevels - 1; level >= 0; --level) {
    if (UserData::getInstance()->getJarashiCasePurchased(level)) {
      const JarashiCase* c = InitData::getInstance()->getJarashiCase(level);
      return c ? c->max : 0;
    }
  }
  return 0;
}

bool NekojarashiInfo::consumed() {
  UserData* user = UserData::getInstance();
  if (user->getNekojarashiCount() < 1) return false;
  user->setNekojarashiCount(user->getNekojarashiCount() - 1);
  user->setJarashiConsumedCount(user->getJarashiConsumedCount() + 1);
  return true;
}

unsigned long long NekojarashiInfo::getConsumedCount() const {
  return UserData::getInstance()->getJarashiConsumedCount();
}

bool NekojarashiInfo::purchase() {
  // The record is tested first because getPrice() gives 0 without one, and payForPurchase()
  // accepts a price of 0.
  if (!InitData::getInstance()->getJarashi() || !payForPurchase(getPrice())) return false;
  UserData* user = UserData::getInstance();
  user->setNekojarashiCount(user->getNekojarashiCount() + 1);
  user->saveIfChanged();
  return true;
}
