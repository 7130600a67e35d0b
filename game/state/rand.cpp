/*
 * Turns raw draws, from lrand48 or a replacement source, into integers within a range.
 */
#include "game/state/rand.h"

#include <cstdlib>
#include <memory>

#include "platform/engine/clock.h"

namespace {
std::function<long()>& source() {
  // Built on first use, so a source can be set before the Rand instance exists.
  static std::function<long()> s;
  return s;
}

}  // namespace

long Rand::draw() {
  long value = source() ? source()() : lrand48();
  if (value < 0) return 0;
  if (value > 2147483647L) return 2147483647L;
  return value;
}

Rand* Rand::getInstance() {
  static std::unique_ptr<Rand> instance(new Rand());
  return instance.get();
}

Rand::Rand() { srand48(static_cast<long>(engine::Clock::nowSeconds())); }

Rand::~Rand() = default;

int Rand::randomInt(int min, int max) {
  // Dividing by 2^31 (not 2^31 - 1) keeps the largest draw below max.
  const double unit = static_cast<double>(draw()) / 2147483648.0;
  // Subtracted as doubles, since max - min can overflow an int. With min 3, max 7 and a draw of
  // 2^30, unit is 0.5 and the result 5.
  const double span = static_cast<double>(max) - static_cast<double>(min);
  return static_cast<int>(static_cast<long long>(min) + static_cast<long long>(unit * span));
}

void Rand::setSource(std::function<long()> s) { source() = std::move(s); }
