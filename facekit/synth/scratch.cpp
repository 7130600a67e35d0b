// Kept work blocks (scratch.h): a short list of {rounded size, block},
// searched for an exact size; the list and its byte count under one mutex.
#include "facekit/synth/scratch.h"

#include <malloc.h>

#include <cstdint>
#include <cstdlib>
#include <mutex>

namespace velmora {
namespace {

// Recycles large malloc'd blocks through a fixed table guarded by one mutex. A give files a block
// under its rounded size, and a take removes a block of exactly that size or falls back to malloc,
// so a block is owned either by the table or by a caller. g_bytes must stay the sum of the sizes
// in the first g_count slots.
constexpr int kMaxKeptBlocks = 96;

struct KeptBlock {
  size_t size;
  void* block;
};

std::mutex g_lock;
KeptBlock g_kept[kMaxKeptBlocks];
int g_count = 0;
size_t g_bytes = 0;

size_t rounded(size_t bytes) {
  // Rounding up here would wrap round to a tiny size.
  if (bytes > SIZE_MAX - kScratchGrain) return bytes;
  return (bytes + kScratchGrain - 1) / kScratchGrain * kScratchGrain;
}

}  // namespace

void* scratchTake(size_t bytes) {
  if (bytes < kScratchMinBytes) return std::malloc(bytes ? bytes : 1);
  const size_t size = rounded(bytes);
  {
    std::lock_guard<std::mutex> l(g_lock);
    for (int k = g_count - 1; k >= 0; --k) {
      if (g_kept[k].size != size) continue;
      void* block = g_kept[k].block;
      // The last entry fills the gap, so removal shifts nothing but does not keep the order.
      g_kept[k] = g_kept[--g_count];
      g_bytes -= size;
      return block;
    }
  }
  return std::malloc(size);
}

void scratchGive(void* block, size_t bytes) {
  if (!block) return;
  const size_t size = rounded(bytes);
  // A block malloc'd elsewhere for 100000 bytes may lack the 131072 a later take of that size
  // expects.
  if (bytes >= kScratchMinBytes && malloc_usable_size(block) >= size) {
    std::lock_guard<std::mutex> l(g_lock);
    if (g_count < kMaxKeptBlocks && g_bytes + size <= kScratchBudget) {
      g_kept[g_count++] = KeptBlock{size, block};
      g_bytes += size;
      return;
    }
  }
  std::free(block);
}

void releaseScratch() {
  std::lock_guard<std::mutex> l(g_lock);
  for (int k = 0; k < g_count; ++k) std::free(g_kept[k].block);
  g_count = 0;
  g_bytes = 0;
}

size_t scratchKeptBytes() {
  std::lock_guard<std::mutex> l(g_lock);
  return g_bytes;
}

}  // namespace velmora
