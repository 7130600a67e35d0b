// Prices that grow with what is owned, paying for a purchase, and the bound
// of production rates.
#pragma once

#include <cstdint>

// base * coefficient^units, the factor built by one multiplication per owned
// unit, truncated toward zero and saturated at the largest 64-bit count.
uint64_t grownPrice(uint64_t base, double coefficient, int units);

// Whether the current creatures cover price; when they do, price is added
// to the creatures spent. The caller applies the purchase and saves.
bool payForPurchase(uint64_t price);

// The largest production rate, in creatures a second, the game computes
// with and shows ("1,000,000,000,000.0 /秒"): rates multiplied by bonuses
// and boosts saturate here. At this rate a count needs more than 200 days
// of play, or a week away 6 * 10^17, to come near the largest count.
constexpr double kMaxMps = 1e12;

// rate within 0 .. kMaxMps; NaN and negative rates are 0.
double boundedRate(double rate);
