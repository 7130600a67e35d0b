// The clock seam: every read of "now" in the engine and the game goes
// through here, so a test can fix the time.
#pragma once

#include <cstdint>

namespace engine {

class Clock {
 public:
  // Seconds since the epoch.
  static int64_t nowSeconds();
  // Milliseconds since the epoch.
  static int64_t nowMilliseconds();

  // Fixes "now" at the given milliseconds since the epoch until cleared.
  static void setFixedMilliseconds(int64_t ms);
  // Moves a fixed clock forward (or back, with a negative delta).
  static void advanceMilliseconds(int64_t deltaMs);
  // Back to the system clock.
  static void clearFixed();
  static bool isFixed();
};

}  // namespace engine
