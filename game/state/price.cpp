/*
 * Computes grown prices and bounded rates, and charges a purchase by raising the total of
 * creatures spent.
 */
#include "game/state/price.h"

#include <cmath>

#include "game/state/game_data.h"
#include "game/state/saturate.h"
#include "game/state/user_data.h"

uint64_t grownPrice(uint64_t base, double coefficient, int units) {
  double factor = 1.0;
  // Base 100, coefficient 1.5 and 2 units give a factor of 2.25 and a price of 225; with 0 units
  // the base stands.
  for (int i = 0; i < units; ++i) {
    factor *= coefficient;
    if (!std::isfinite(factor) || factor == 0.0) break;  // stays there from now on
  }
  return saturatingCast<uint64_t>(static_cast<double>(base) * factor);
}

bool payForPurchase(uint64_t price) {
  if (GameData::getInstance()->getNumberOfMouse() < price) return false;
  UserData* user = UserData::getInstance();
  user->setPaidMouse(user->getPaidMouse() + price);
  return true;
}

double boundedRate(double rate) {
  if (!(rate > 0.0)) return 0.0;
  return rate < kMaxMps ? rate : kMaxMps;
}
