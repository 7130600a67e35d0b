// Random values of the playfield's pictures: uniform(a, b) = a + (lrand48() /
// 2^31) * (b - a) and random bits lrand48() & 1, from the process-wide
// generator that Rand seeds on first use.
#pragma once

#include <cstdlib>

#include "game/state/rand.h"

namespace scene_random {

inline double unit() {
  Rand::getInstance();  // seeds the generator once
  return static_cast<double>(lrand48()) / 2147483648.0;
}

inline float uniform(float a, float b) { return static_cast<float>(a + unit() * (b - a)); }

inline bool bit() {
  Rand::getInstance();
  return (lrand48() & 1) != 0;
}

}  // namespace scene_random
