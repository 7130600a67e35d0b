// Random values of the playfield's pictures: uniform(a, b) = a + (draw /
// 2^31) * (b - a) and random bits draw & 1, with draws from the process-wide
// random source (Rand), so a test that fixes its draws fixes these too.
#pragma once

#include "game/state/rand.h"

namespace scene_random {

inline double unit() { return static_cast<double>(Rand::getInstance()->draw()) / 2147483648.0; }

inline float uniform(float a, float b) { return static_cast<float>(a + unit() * (b - a)); }

inline bool bit() { return (Rand::getInstance()->draw() & 1) != 0; }

}  // namespace scene_random
