/*
 * Pins the clock to set values, steps it by hand, then frees it and compares it with the system
 * time, allowing one second for a boundary between the two reads.
 */
#include "platform/engine/clock.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using engine::Clock;

TEST(Clock, FixedClockAndRealClock) {
  Clock::setFixedMilliseconds(1767139199999LL);  // past 2^31 ms and still exact
  EXPECT_TRUE(Clock::isFixed());
  EXPECT_EQ(Clock::nowMilliseconds(), 1767139199999LL);
  EXPECT_EQ(Clock::nowSeconds(), 1767139199LL);
  Clock::advanceMilliseconds(1);
  EXPECT_EQ(Clock::nowSeconds(), 1767139200LL);
  // Seconds round down, not toward zero: -1 ms gives -1.
  Clock::setFixedMilliseconds(-1);
  EXPECT_EQ(Clock::nowSeconds(), -1);
  Clock::clearFixed();
  EXPECT_FALSE(Clock::isFixed());
  int64_t now = Clock::nowSeconds();
  EXPECT_LE(std::llabs(now - static_cast<int64_t>(std::time(nullptr))), 1);
}

}  // namespace
