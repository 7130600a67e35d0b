// One stored cat visit of the player state.
#pragma once

#include <cstdint>

struct CatHistory {
  uint64_t eatenOnVisitTime = 0;  // creatures eaten by cats in all when the visit began
  int64_t visitTime = 0;          // seconds since the epoch
  int catLevel = 0;
  bool userNekojarashi = false;   // repelled by a cat toy
  bool tapExterminate = false;    // the player tapped the cat away
};
