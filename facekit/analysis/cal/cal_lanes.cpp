// The samplers' lane choice: AVX2 when both the compiler and the processor
// offer it, unless a test forbids it.
#include "facekit/analysis/cal/cal_lanes.h"

#include <atomic>

namespace {

bool detectWideLanes() {
#if defined(__x86_64__) || defined(__i386__)
  return __builtin_cpu_supports("avx2");
#else
  return false;
#endif
}

std::atomic<bool>& wideAllowed() {
  static std::atomic<bool> allowed{true};
  return allowed;
}

}  // namespace

bool cal_wideLanesAvailable() {
  static const bool available = detectWideLanes();
  return available;
}

bool cal_wideLanesInUse() { return cal_wideLanesAvailable() && wideAllowed().load(std::memory_order_relaxed); }

bool cal_setWideLanes(bool allow) {
  wideAllowed().store(allow, std::memory_order_relaxed);
  return cal_wideLanesInUse();
}
