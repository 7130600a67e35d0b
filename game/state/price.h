// Prices that grow with what is owned, and paying for a purchase.
#pragma once

#include <cstdint>

// base * coefficient^units, the factor built by one multiplication per owned
// unit, truncated toward zero and saturated at the largest 64-bit count.
uint64_t grownPrice(uint64_t base, double coefficient, int units);

// Whether the current creatures cover price; when they do, price is added
// to the creatures spent. The caller applies the purchase and saves.
bool payForPurchase(uint64_t price);
