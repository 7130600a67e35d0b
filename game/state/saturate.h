// Conversions of doubles into integer fields: toward zero, saturating at the
// type's limits, NaN giving 0. Every double the rules turn into a count, a
// price or a time goes through here, so no conversion is undefined.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <type_traits>

template <typename T>
T saturatingCast(double x) {
  static_assert(std::is_integral_v<T>, "integer targets only");
  if (std::isnan(x)) return 0;
  const double below = static_cast<double>(std::numeric_limits<T>::min());  // 0 or -2^(n-1), exact
  const double above = std::ldexp(1.0, std::numeric_limits<T>::digits);    // 2^n or 2^(n-1), exact
  if (x <= below) return std::numeric_limits<T>::min();
  if (x >= above) return std::numeric_limits<T>::max();
  return static_cast<T>(x);
}

// Whether x, truncated toward zero, is a value of T (and x is finite).
template <typename T>
bool fitsIntegral(double x) {
  if (!std::isfinite(x)) return false;
  const double truncated = std::trunc(x);
  return truncated >= static_cast<double>(std::numeric_limits<T>::min()) &&
         truncated < std::ldexp(1.0, std::numeric_limits<T>::digits);
}
