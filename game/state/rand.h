// The process-wide random source: the C library's 48-bit generator (the one
// the face kit reseeds too), seeded from the clock on first use. A test can
// replace the draws with its own source.
#pragma once

#include <functional>

class Rand {
 public:
  static Rand* getInstance();
  virtual ~Rand();

  // A uniform integer in [min, max) for max > min (min when max == min):
  // min + trunc(draw / 2^31 * (max - min)) with draw in [0, 2^31 - 1].
  int randomInt(int min, int max);
  // One raw draw in [0, 2^31 - 1]: lrand48, or the test source. Every random
  // value of the game, scenes included, comes from here.
  long draw();

  // Test seam: draws come from source (clamped to 0 .. 2^31 - 1) until it is
  // reset with nullptr, which goes back to lrand48.
  static void setSource(std::function<long()> source);

 private:
  Rand();
};
