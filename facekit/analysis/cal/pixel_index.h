// Float-to-pixel conversions shared by the image library and the stages:
// conversion toward zero limited to a range that fits an int (so garbage
// coordinates cannot overflow), and clamping an index into an image.
#pragma once

namespace velmora {

constexpr float kPixelLimit = 1.0e7f;

// ensures: int(v) converted toward zero for |v| < 1e7, else +-1e7 (NaN -1e7).
inline int truncatedPixel(float v) {
  if (!(v > -kPixelLimit)) return -10000000;
  if (v > kPixelLimit) return 10000000;
  return static_cast<int>(v);
}

// requires: size >= 1.   ensures: v limited to 0 .. size - 1.
inline int clampIndex(int v, int size) { return v < 0 ? 0 : (v >= size ? size - 1 : v); }

}  // namespace velmora
