/*
 * Serves the time from the system clock or from a fixed value held in two atomics; seconds are
 * derived from milliseconds, so both follow the same source.
 */
#include "platform/engine/clock.h"

#include <sys/time.h>

#include <atomic>

namespace engine {

namespace {
std::atomic<bool> g_fixed{false};
std::atomic<int64_t> g_fixedMs{0};
}  // namespace

int64_t Clock::nowMilliseconds() {
  if (g_fixed.load()) return g_fixedMs.load();
  timeval tv{};
  gettimeofday(&tv, nullptr);
  return static_cast<int64_t>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
}

int64_t Clock::nowSeconds() {
  int64_t ms = nowMilliseconds();
  // Floor division, so times before the epoch round down as well.
  return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
}

void Clock::setFixedMilliseconds(int64_t ms) {
  // The value goes in before the flag, so a reader that sees the flag set does not get an older
  // value.
  g_fixedMs.store(ms);
  g_fixed.store(true);
}

void Clock::advanceMilliseconds(int64_t deltaMs) { g_fixedMs.fetch_add(deltaMs); }

void Clock::clearFixed() { g_fixed.store(false); }

bool Clock::isFixed() { return g_fixed.load(); }

}  // namespace engine
