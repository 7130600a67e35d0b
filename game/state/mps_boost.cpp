/*
 * Reads and changes a timed bonus whose rate, remaining time and reserved key live in UserData,
 * while the items on offer come from InitData. Without a reward list findItem() returns null, so
 * reserve() and purchase() change nothing.
 */
#include "game/state/mps_boost.h"

#include <cstring>

#include "game/state/init_data.h"
#include "game/state/user_data.h"

double MpsBoost::getBonus() const { return UserData::getInstance()->getBonusRateByReward(); }

double MpsBoost::getRemainingBonusTime() const { return UserData::getInstance()->getBonusTimeByReward(); }

bool MpsBoost::inBonusTime() const { return getRemainingBonusTime() > 0; }

void MpsBoost::elapse(float dt) {
  UserData* user = UserData::getInstance();
  // The rate is reset one call after the time runs out: with 0.25 s left and dt 0.5, this call
  // passes -0.25 to the setter, and the next one resets both values.
  if (user->getBonusTimeByReward() > 0) {
    user->setBonusTimeByReward(user->getBonusTimeByReward() - dt);
  } else {
    user->setBonusRateByReward(0.0);
    user->setBonusTimeByReward(0.0);
  }
}

const SrwsItem* MpsBoost::findItem(const char* key) const {
  const SrwsData* list = InitData::getInstance()->getRewardItems();
  if (!list || !key) return nullptr;
  for (const auto& item : list->items) {
    if (item && item->name == key) return item.get();
  }
  return nullptr;
}

void MpsBoost::reserve(const char* key) {
  if (inBonusTime() || !findItem(key)) return;
  UserData::getInstance()->setReservedRewardItem(key);
  UserData::getInstance()->saveIfChanged();
}

bool MpsBoost::purchase(const char* key) {
  const SrwsItem* item = findItem(key);
  // A running boost is neither replaced nor extended.
  if (inBonusTime() || !item) return false;
  UserData* user = UserData::getInstance();
  user->setBonusRateByReward(item->rate);
  user->setBonusTimeByReward(static_cast<double>(item->time));
  user->setReservedRewardItem("");
  user->saveIfChanged();
  return true;
}

void MpsBoost::cancelReserve() {
  UserData::getInstance()->setReservedRewardItem("");
  UserData::getInstance()->saveIfChanged();
}
