// The order of the segmentation's edges: ascending weight, and equal
// weights where the introsort of the C++ standard library this analysis
// was tuned with leaves them (that order decides which region a lone pixel
// joins, and so the regions). The introsort is written out here step for
// step: the median of three moved to the front, the unguarded partition,
// the larger-index part first with a depth limit of 2 floor(log2 n) and a
// heap sort beyond it, then an insertion sort, which is stable and so
// leaves the equal weights as the partitions left them.
//
// The edges are sorted as 8-byte stand-ins (the weight's bits above the
// edge's index) compared by the weight alone; non-negative finite weights'
// bits order as the weights. The partition's scans compare four stand-ins a
// step where AVX2 runs, which finds the element one at a time would stop at.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>  // four stand-ins a step in the partition's scans
#endif

#include "facekit/analysis/cal/cal_lanes.h"
#include "facekit/analysis/graph.h"

namespace velmora {
namespace graph {

namespace {

using StandIn = uint64_t;  // weight bits << 32 | edge index

constexpr int kInsertionRun = 16;  // ranges this short are left to the insertion sort
constexpr int kScanPadding = 4;    // stand-ins either side of the range a scan may read

inline bool lighter(StandIn a, StandIn b) { return (a >> 32) < (b >> 32); }

#if defined(__x86_64__) || defined(__i386__)
// The first stand-in from p not lighter than the pivot; one exists before
// the range ends, and the reads past it stay within the padding.
__attribute__((target("avx2"))) inline StandIn* scanUpWide(StandIn* p, StandIn pivot) {
  // Lighter than the pivot: below its weight bits with a zero index.
  const __m256i bound = _mm256_set1_epi64x(static_cast<long long>(pivot & 0xFFFFFFFF00000000ull));
  for (;; p += 4) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const int lighterLanes = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(bound, v)));
    if (lighterLanes != 0xF) return p + __builtin_ctz(~lighterLanes & 0xF);
  }
}

// The last stand-in at or below p that the pivot is not lighter than.
__attribute__((target("avx2"))) inline StandIn* scanDownWide(StandIn* p, StandIn pivot) {
  // Heavier than the pivot: above its weight bits with the largest index.
  const __m256i bound = _mm256_set1_epi64x(static_cast<long long>(pivot | 0xFFFFFFFFull));
  for (;; p -= 4) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 3));
    const int heavierLanes = _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(v, bound)));
    if (heavierLanes != 0xF) return p - 3 + (31 - __builtin_clz(~heavierLanes & 0xF));
  }
}
#endif

void moveMedianToFirst(StandIn* result, StandIn* a, StandIn* b, StandIn* c) {
  if (lighter(*a, *b)) {
    if (lighter(*b, *c)) std::swap(*result, *b);
    else if (lighter(*a, *c)) std::swap(*result, *c);
    else std::swap(*result, *a);
  } else if (lighter(*a, *c)) {
    std::swap(*result, *a);
  } else if (lighter(*b, *c)) {
    std::swap(*result, *c);
  } else {
    std::swap(*result, *b);
  }
}

// Partitions [first, last) about *pivot (just before first, not moved).
StandIn* unguardedPartition(StandIn* first, StandIn* last, const StandIn* pivot) {
  const StandIn p = *pivot;
  while (true) {
    while (lighter(*first, p)) ++first;
    --last;
    while (lighter(p, *last)) --last;
    if (!(first < last)) return first;
    std::swap(*first, *last);
    ++first;
  }
}

#if defined(__x86_64__) || defined(__i386__)
// unguardedPartition with the wide scans.
__attribute__((target("avx2"))) StandIn* unguardedPartitionWide(StandIn* first, StandIn* last, const StandIn* pivot) {
  const StandIn p = *pivot;
  while (true) {
    first = scanUpWide(first, p);
    last = scanDownWide(last - 1, p);
    if (!(first < last)) return first;
    std::swap(*first, *last);
    ++first;
  }
}
#endif

// The depth is at most the limit, 2 floor(log2 n).
void introsortLoop(StandIn* first, StandIn* last, int depthLimit, bool wide) {
  while (last - first > kInsertionRun) {
    if (depthLimit == 0) {
      std::partial_sort(first, last, last, lighter);
      return;
    }
    --depthLimit;
    moveMedianToFirst(first, first + 1, first + (last - first) / 2, last - 1);
#if defined(__x86_64__) || defined(__i386__)
    StandIn* cut = wide ? unguardedPartitionWide(first + 1, last, first) : unguardedPartition(first + 1, last, first);
#else
    StandIn* cut = unguardedPartition(first + 1, last, first);
#endif
    introsortLoop(cut, last, depthLimit, wide);
    last = cut;
  }
}

void insertionSort(StandIn* first, StandIn* last) {
  for (StandIn* i = first + 1; i < last; ++i) {
    const StandIn v = *i;
    StandIn* j = i;
    for (; j > first && lighter(v, *(j - 1)); --j) *j = *(j - 1);
    *j = v;
  }
}

}  // namespace

void sortEdgesByWeight(edge* edges, int count) {
  if (count <= 0) return;
  std::vector<StandIn> padded(static_cast<size_t>(count) + 2 * kScanPadding, 0);
  StandIn* order = padded.data() + kScanPadding;
  for (int i = 0; i < count; ++i) {
    uint32_t bits;
    std::memcpy(&bits, &edges[i].weight, sizeof bits);
    if (bits >= 0x7f800000u) {  // negative, infinite or NaN: sort the edges themselves
      std::sort(edges, edges + count, [](const edge& a, const edge& b) { return a.weight < b.weight; });
      return;
    }
    order[i] = static_cast<StandIn>(bits) << 32 | static_cast<uint32_t>(i);
  }
  const int depthLimit = 2 * (31 - __builtin_clz(static_cast<unsigned>(count)));
  introsortLoop(order, order + count, depthLimit, cal_wideLanesInUse());
  insertionSort(order, order + count);
  const std::vector<edge> unsorted(edges, edges + count);
  for (int j = 0; j < count; ++j) edges[j] = unsorted[static_cast<uint32_t>(order[j])];
}

}  // namespace graph
}  // namespace velmora
