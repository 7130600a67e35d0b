// Bounds on cascade records that the reader, the writer and the search share.
#pragma once

#include <cstdint>

namespace velmora {

constexpr int kCoordPerWeak = 4;             // x0, y0, x1, y1
constexpr int kMaxWindowUnits = 1024;        // window side in units
constexpr int kMaxStages = 1 << 16;
constexpr int kMaxWeak = 1 << 20;
constexpr int kMaxRange = 1 << 20;           // clamp range of real feature values
constexpr int64_t kMaxTableEntries = int64_t(1) << 26;

// The bin shift of a real cascade: the low 8 bits of the stored word, at most 31.
inline int realBinShift(uint32_t shift) {
  const int s = int(shift & 255u);
  return s < 31 ? s : 31;
}

}  // namespace velmora
