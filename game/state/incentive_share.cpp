/*
 * Runs the timed production bonus earned by sharing: completed() stamps the share and adds bonus
 * seconds, GameData::elapse() runs them down each frame, and the total rate is multiplied by the
 * bonus while any remain.
 */
#include "game/state/incentive_share.h"

#include "game/state/init_data.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"

namespace {
const IncentiveShareData* data() { return InitData::getInstance()->getIncentiveShareData(); }
}  // namespace

std::string IncentiveShare::getTitle() const { return data() ? data()->incentiveShareTitle : std::string(); }
std::string IncentiveShare::getDesc() const { return data() ? data()->incentiveShareDesc : std::string(); }
std::string IncentiveShare::getInvalidDesc() const {
  return data() ? data()->incentiveShareInvalidDesc : std::string();
}
double IncentiveShare::getBonus() const { return data() ? data()->incentiveShareBonus : 1.0; }

double IncentiveShare::getRemainingBonusTime() const { return UserData::getInstance()->getBonusTimeByShare(); }

bool IncentiveShare::inBonusTime() const { return getRemainingBonusTime() > 0; }

void IncentiveShare::elapse(float dt) {
  UserData* user = UserData::getInstance();
  // The last step may leave the time slightly below zero, which inBonusTime() treats as over.
  if (user->getBonusTimeByShare() > 0) user->setBonusTimeByShare(user->getBonusTimeByShare() - dt);
}

void IncentiveShare::completed() {
  UserData* user = UserData::getInstance();
  user->setShareTime(engine::Clock::nowSeconds());
  const double added = data() ? static_cast<double>(data()->incentiveShareBonusTime) : 0.0;
  // Time adds up instead of restarting: 100 seconds left plus 600 gives 700.
  user->setBonusTimeByShare(user->getBonusTimeByShare() + added);
  user->saveIfChanged();
}

int64_t IncentiveShare::getTimeLimit() const {
  return UserData::getInstance()->getShareTime() + (data() ? data()->incentiveShareInvalidTime : 0);
}

// The limit second itself is still closed: a share at 1000 with a wait of 60 allows the next from
// 1061.
bool IncentiveShare::canShare() const { return getTimeLimit() < engine::Clock::nowSeconds(); }
