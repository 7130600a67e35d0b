// Kind-1 stages over many windows at once, with the lanes picked at run
// time. Every lane repeats evalRealStagesAt's arithmetic in the same order:
// int difference, float conversion, single-precision product, truncation,
// clamp, bin, table entry added to the window's own total.
#include "facekit/finder/cascade_eval_wide.h"

#include <atomic>
#include <cstdint>

#include "facekit/contract.h"
#include "facekit/finder/pixdif_feature.h"

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VL_WIDE_LANES 1
#include <immintrin.h>  // AVX2 and AVX-512 lanes, compiled per function
#endif

namespace velmora {

namespace {

std::atomic<int> lanesInUse{-1};  // -1: the best

// The window at `first + i x step` (row) or `image + at[i]` (list); a row
// can leave out the windows whose gate is below 0. Window i starts from
// start[i] - startOffset, or from 0 without start totals.
struct windowSet {
  const int* base;
  int step;           // row: the step; list: 0
  const int* at;      // list: offsets, else null
  const float* gate;  // row: windows to evaluate (gate not below 0), or null for all
  float startOffset;
};

void scalarRun(const boxSumCascade* c, const windowSet& w, int n, float reciprocal, const float* start,
               float* margin, float* finalTotal) {
  for (int i = 0; i < n; ++i) {
    if (w.gate && w.gate[i] < 0.0f) {
      margin[i] = -1.0f;
      continue;
    }
    const int* window = w.at ? w.base + w.at[i] : w.base + i * w.step;
    margin[i] = evalRealStagesAt(c, window, reciprocal, start ? start[i] - w.startOffset : 0.0f, &finalTotal[i]);
  }
}

#ifdef VL_WIDE_LANES

// GCC 12's AVX-512 header builds its zero vectors from self-initialised
// locals, which -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

// How a chunk of 16 windows reads its square sums: adjacent windows with
// one load, windows two apart with two loads and a permute, others gathered.
enum class Reads { kAdjacent, kPairs, kGather };

// Bit k of a byte moved to bit 2k: the elements of two loads that windows
// two apart read.
constexpr uint16_t spreadBits(unsigned b) {
  uint16_t out = 0;
  for (int k = 0; k < 8; ++k) out = uint16_t(out | (((b >> k) & 1u) << (2 * k)));
  return out;
}

struct spreadTable {
  uint16_t bits[256];
  constexpr spreadTable() : bits{} {
    for (unsigned b = 0; b < 256; ++b) bits[b] = spreadBits(b);
  }
};
constexpr spreadTable kSpread{};

template <Reads kReads>
__attribute__((target("avx512f"))) inline __m512i loadSums(const int* at, __m512i laneOffset, __mmask16 alive) {
  if (kReads == Reads::kAdjacent) return _mm512_maskz_loadu_epi32(alive, at);
  if (kReads == Reads::kPairs) {
    const __m512i low = _mm512_maskz_loadu_epi32(__mmask16(kSpread.bits[alive & 255u]), at);
    const __m512i high = _mm512_maskz_loadu_epi32(__mmask16(kSpread.bits[alive >> 8]), at + 16);
    const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
    return _mm512_permutex2var_epi32(low, even, high);
  }
  return _mm512_mask_i32gather_epi32(_mm512_setzero_si512(), alive, laneOffset, at, 4);
}

// Up to 16 windows (lanes set in `lanes`); window i at base + laneOffset[i]
// (kAdjacent: base + i, kPairs: base + 2 i). The table row is looked up by a
// two-register permute when it has at most 32 bins, else gathered.
// kShifted: the normaliser is 2^-divShift (a square side that is a power of
// two), so float(difference) x normaliser is exact and its truncation is the
// integer division by 2^divShift toward zero: shifts instead of conversions.
// The bin (q + range) >> binShift of that quotient q is then one shift of
// difference + (range << divShift) by divShift + binShift, and as the bin
// grows with q, clamping the bin to the bins of 1 - range and range - 1 is
// clamping q first (shiftFits says when the sums stay inside an int).
template <Reads kReads, bool kShifted>
__attribute__((target("avx512f"))) void chunk512(const boxSumCascade* c, const int* base, __m512i laneOffset,
                                                 __mmask16 lanes, float reciprocal, int divShift, __m512 total,
                                                 float* margin, float* finalTotal) {
  const machineParam* m = c->m;
  const int* offsets = c->offsets;
  const int nbins = m->nbins;
  const bool permute = nbins <= 32;
  const __mmask16 lowBins = nbins >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << nbins) - 1u);
  const __mmask16 highBins =
      nbins >= 32 ? __mmask16(0xFFFF) : nbins > 16 ? __mmask16((1u << (nbins - 16)) - 1u) : __mmask16(0);
  const __m128i shift = _mm_cvtsi32_si128(realBinShift(m->shift));
  const __m512i low = _mm512_set1_epi32(1 - m->range);
  const __m512i high = _mm512_set1_epi32(m->range - 1);
  const __m512i offset = _mm512_set1_epi32(m->range);
  const __m512 recip = _mm512_set1_ps(reciprocal);
  const __m128i down = _mm_cvtsi32_si128(divShift + realBinShift(m->shift));
  const __m512i rangeUp = _mm512_set1_epi32(m->range << divShift);
  const __m512i towardZero = _mm512_set1_epi32((1 << divShift) - 1);
  const __m512i lowBin = _mm512_set1_epi32(1 >> realBinShift(m->shift));
  const __m512i highBin = _mm512_set1_epi32((2 * m->range - 1) >> realBinShift(m->shift));
  __mmask16 alive = lanes;
  int j = 0;
  for (int k = 0; k < m->nStages && alive; ++k) {
    // Loads read every window of the chunk, rejected ones included, so they
    // need not wait for the stage before to end; gathers only the living.
    const __mmask16 read = kReads == Reads::kGather ? alive : lanes;
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      const int* a = base + offsets[2 * j];
      const int* b = base + offsets[2 * j + 1];
      const __m512i sa = loadSums<kReads>(a, laneOffset, read);
      const __m512i sb = loadSums<kReads>(b, laneOffset, read);
      const __m512i d = _mm512_sub_epi32(sa, sb);
      __m512i v;
      if (kShifted) {
        // Negative differences (sa < sb) get 2^divShift - 1 added (toward zero).
        const __m512i up = _mm512_add_epi32(d, rangeUp);
        v = _mm512_sra_epi32(_mm512_mask_add_epi32(up, _mm512_cmplt_epi32_mask(sa, sb), up, towardZero), down);
        v = _mm512_min_epi32(_mm512_max_epi32(v, lowBin), highBin);
      } else {
        v = _mm512_cvttps_epi32(_mm512_mul_ps(_mm512_cvtepi32_ps(d), recip));
        v = _mm512_min_epi32(_mm512_max_epi32(v, low), high);
        v = _mm512_sra_epi32(_mm512_add_epi32(v, offset), shift);
      }
      const float* row = m->table + int64_t(j) * nbins;
      const __m512 out =
          permute ? _mm512_permutex2var_ps(_mm512_maskz_loadu_ps(lowBins, row), v,
                                           _mm512_maskz_loadu_ps(highBins, highBins ? row + 16 : row))
                  : _mm512_mask_i32gather_ps(_mm512_setzero_ps(), alive, v, row, 4);
      total = _mm512_add_ps(total, out);
    }
    const __m512 thr = _mm512_set1_ps(m->stageThr[k]);
    const __mmask16 rejected = _mm512_mask_cmp_ps_mask(alive, total, thr, _CMP_LT_OQ);
    const __mmask16 last = k + 1 == m->nStages ? alive : rejected;
    _mm512_mask_storeu_ps(margin, last, _mm512_sub_ps(total, thr));
    _mm512_mask_storeu_ps(finalTotal, last, total);
    alive = __mmask16(alive & ~last);
    if (k + 1 < m->nStages) total = _mm512_sub_ps(total, _mm512_set1_ps(m->prevThr[k]));
  }
  // A cascade without stages: the scalar evaluation's start values.
  _mm512_mask_storeu_ps(margin, alive, _mm512_setzero_ps());
  _mm512_mask_storeu_ps(finalTotal, alive, total);
}

// The shift of a normaliser 2^-k for k = 0 .. 16, else -1. Differences of
// sums of up to 2^16 grey values stay below 2^24, where floats are exact.
int exactShift(float reciprocal) {
  float p = 1.0f;
  for (int k = 0; k <= 16; ++k, p *= 0.5f) {
    if (reciprocal == p) return k;
  }
  return -1;
}

// Whether chunk512's one shift serves m: a difference (below 2^24) plus
// range << divShift stays below 2^31 and the shift is below 32.
bool shiftFits(const machineParam* m, int divShift) {
  return divShift >= 0 && m->range >= 1 && (int64_t(m->range) << divShift) < (int64_t(1) << 30) &&
         divShift + realBinShift(m->shift) < 32;
}

template <bool kShifted>
__attribute__((target("avx512f"))) void runReads512(const boxSumCascade* c, const windowSet& w, int n,
                                                    float reciprocal, int divShift, const float* start,
                                                    float* margin, float* finalTotal) {
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  for (int i = 0; i < n; i += 16) {
    const int left = n - i < 16 ? n - i : 16;
    __mmask16 lanes = __mmask16(left == 16 ? 0xFFFFu : (1u << left) - 1u);
    if (w.gate) {
      // Not below 0 (NaN included), as the one-window loop tests it.
      const __mmask16 all = lanes;
      lanes = _mm512_mask_cmp_ps_mask(lanes, _mm512_maskz_loadu_ps(lanes, w.gate + i), _mm512_setzero_ps(), _CMP_NLT_UQ);
      _mm512_mask_storeu_ps(margin + i, __mmask16(all & ~lanes), _mm512_set1_ps(-1.0f));
      if (!lanes) continue;
    }
    const __m512 total = start ? _mm512_sub_ps(_mm512_maskz_loadu_ps(lanes, start + i), _mm512_set1_ps(w.startOffset))
                               : _mm512_setzero_ps();
    if (w.at) {
      const __m512i at = _mm512_maskz_loadu_epi32(lanes, w.at + i);
      chunk512<Reads::kGather, kShifted>(c, w.base, at, lanes, reciprocal, divShift, total, margin + i,
                                         finalTotal + i);
    } else if (w.step == 1) {
      chunk512<Reads::kAdjacent, kShifted>(c, w.base + i, lane, lanes, reciprocal, divShift, total, margin + i,
                                           finalTotal + i);
    } else if (w.step == 2) {
      chunk512<Reads::kPairs, kShifted>(c, w.base + 2 * i, lane, lanes, reciprocal, divShift, total, margin + i,
                                        finalTotal + i);
    } else {
      const __m512i at = _mm512_mullo_epi32(lane, _mm512_set1_epi32(w.step));
      chunk512<Reads::kGather, kShifted>(c, w.base + i * w.step, at, lanes, reciprocal, divShift, total,
                                         margin + i, finalTotal + i);
    }
  }
}

__attribute__((target("avx512f"))) void run512(const boxSumCascade* c, const windowSet& w, int n,
                                               float reciprocal, const float* start, float* margin,
                                               float* finalTotal) {
  const int divShift = exactShift(reciprocal);
  if (shiftFits(c->m, divShift)) {
    runReads512<true>(c, w, n, reciprocal, divShift, start, margin, finalTotal);
  } else {
    runReads512<false>(c, w, n, reciprocal, 0, start, margin, finalTotal);
  }
}

// Up to 8 windows as chunk512, with vector masks; the table is gathered.
__attribute__((target("avx2"))) __m256i laneMask256(int bits) {
  const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
  return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), bit), bit);
}

template <bool kAdjacent>
__attribute__((target("avx2"))) void chunk256(const boxSumCascade* c, const int* base, __m256i laneOffset,
                                              int lanes, float reciprocal, __m256 total, float* margin,
                                              float* finalTotal) {
  const machineParam* m = c->m;
  const int* offsets = c->offsets;
  const int nbins = m->nbins;
  const __m128i shift = _mm_cvtsi32_si128(realBinShift(m->shift));
  const __m256i low = _mm256_set1_epi32(1 - m->range);
  const __m256i high = _mm256_set1_epi32(m->range - 1);
  const __m256i offset = _mm256_set1_epi32(m->range);
  const __m256 recip = _mm256_set1_ps(reciprocal);
  const __m256i zero = _mm256_setzero_si256();
  int alive = lanes;
  int j = 0;
  for (int k = 0; k < m->nStages && alive; ++k) {
    const __m256i mask = laneMask256(alive);
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      const int* a = base + offsets[2 * j];
      const int* b = base + offsets[2 * j + 1];
      const __m256i sa = kAdjacent ? _mm256_maskload_epi32(a, mask) : _mm256_mask_i32gather_epi32(zero, a, laneOffset, mask, 4);
      const __m256i sb = kAdjacent ? _mm256_maskload_epi32(b, mask) : _mm256_mask_i32gather_epi32(zero, b, laneOffset, mask, 4);
      __m256i v = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(_mm256_sub_epi32(sa, sb)), recip));
      v = _mm256_min_epi32(_mm256_max_epi32(v, low), high);
      v = _mm256_sra_epi32(_mm256_add_epi32(v, offset), shift);
      const float* row = m->table + int64_t(j) * nbins;
      total = _mm256_add_ps(total, _mm256_mask_i32gather_ps(_mm256_setzero_ps(), row, v, _mm256_castsi256_ps(mask), 4));
    }
    const __m256 thr = _mm256_set1_ps(m->stageThr[k]);
    const int rejected = _mm256_movemask_ps(_mm256_cmp_ps(total, thr, _CMP_LT_OQ)) & alive;
    const int last = k + 1 == m->nStages ? alive : rejected;
    const __m256i lastMask = laneMask256(last);
    _mm256_maskstore_ps(margin, lastMask, _mm256_sub_ps(total, thr));
    _mm256_maskstore_ps(finalTotal, lastMask, total);
    alive &= ~last;
    if (k + 1 < m->nStages) total = _mm256_sub_ps(total, _mm256_set1_ps(m->prevThr[k]));
  }
  const __m256i rest = laneMask256(alive);
  _mm256_maskstore_ps(margin, rest, _mm256_setzero_ps());
  _mm256_maskstore_ps(finalTotal, rest, total);
}

__attribute__((target("avx2"))) void run256(const boxSumCascade* c, const windowSet& w, int n, float reciprocal,
                                            const float* start, float* margin, float* finalTotal) {
  const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  for (int i = 0; i < n; i += 8) {
    const int left = n - i < 8 ? n - i : 8;
    int lanes = (1 << left) - 1;
    if (w.gate) {
      const int all = lanes;
      const __m256 gate = _mm256_maskload_ps(w.gate + i, laneMask256(lanes));
      lanes &= _mm256_movemask_ps(_mm256_cmp_ps(gate, _mm256_setzero_ps(), _CMP_NLT_UQ));
      _mm256_maskstore_ps(margin + i, laneMask256(all & ~lanes), _mm256_set1_ps(-1.0f));
      if (!lanes) continue;
    }
    const __m256i mask = laneMask256(lanes);
    const __m256 total = start ? _mm256_sub_ps(_mm256_maskload_ps(start + i, mask), _mm256_set1_ps(w.startOffset))
                               : _mm256_setzero_ps();
    if (w.at) {
      const __m256i at = _mm256_maskload_epi32(w.at + i, mask);
      chunk256<false>(c, w.base, at, lanes, reciprocal, total, margin + i, finalTotal + i);
    } else if (w.step == 1) {
      chunk256<true>(c, w.base + i, lane, lanes, reciprocal, total, margin + i, finalTotal + i);
    } else {
      const __m256i at = _mm256_mullo_epi32(lane, _mm256_set1_epi32(w.step));
      chunk256<false>(c, w.base + i * w.step, at, lanes, reciprocal, total, margin + i, finalTotal + i);
    }
  }
}

// The normaliser of a square side that is not a power of two, in 16-bit
// lanes: q = (mulhi(d, magic) >> extra) - (d >> 15), the quotient by
// side x side rounded toward zero, used only where it equals the float
// normaliser's int(float(d) x pixdifReciprocal(side)) for every difference
// d of two squares' sums (checked once per side, all of them).
struct narrowDivision {
  int side;  // 0: none serves
  int magic;
  int extra;
};

constexpr int kNarrowSides = 11;  // 255 x 11 x 11 fits int16, 12 x 12 not

int divideNarrow(int d, const narrowDivision& q) {
  const int high = (d * q.magic) >> 16;  // mulhi's floor
  return (high >> q.extra) - (d < 0 ? -1 : 0);
}

narrowDivision findDivision(int side) {
  const int area = side * side;
  const float reciprocal = pixdifReciprocal(side);
  for (int extra = 15; extra >= 0; --extra) {
    const int64_t magic = ((int64_t(1) << (16 + extra)) + area - 1) / area;
    if (magic > 0x7FFF) continue;
    const narrowDivision q{side, int(magic), extra};
    bool same = true;
    for (int d = -255 * area; d <= 255 * area && same; ++d) same = divideNarrow(d, q) == int(float(d) * reciprocal);
    if (same) return q;
  }
  return narrowDivision{0, 0, 0};
}

// The division serving the normaliser `reciprocal`, or null. Asked for
// every row searched, so the sides' normalisers are kept beside them.
const narrowDivision* divisionFor(float reciprocal) {
  static const struct table {
    narrowDivision side[kNarrowSides + 1];
    float reciprocal[kNarrowSides + 1];
    table() : side{}, reciprocal{} {
      for (int d = 1; d <= kNarrowSides; ++d) {
        side[d] = findDivision(d);
        reciprocal[d] = pixdifReciprocal(d);
      }
    }
  } divisions;
  for (int d = 1; d <= kNarrowSides; ++d) {
    if (divisions.reciprocal[d] == reciprocal) return divisions.side[d].side ? &divisions.side[d] : nullptr;
  }
  return nullptr;
}

// Rows of 32 adjacent windows over square sums narrowed to 16 bits: the
// shifted bin arithmetic of chunk512 in 16-bit lanes, two windows to a
// 32-bit lane. The table permute reads only an index's low 5 bits, so it
// looks up the low halves (windows 0, 2, ..., 30) as they stand and the high
// halves (1, 3, ..., 31) after a shift; the totals run as those two sets of
// 16 and are put back in window order when stored.
struct narrowStage {
  __mmask16 alive;
  __m512 total, margin, finalSum;
};

__attribute__((target("avx512f"))) inline void endStage(narrowStage* h, __m512 thr, bool lastStage) {
  const __mmask16 rejected = _mm512_mask_cmp_ps_mask(h->alive, h->total, thr, _CMP_LT_OQ);
  const __mmask16 last = lastStage ? h->alive : rejected;
  h->margin = _mm512_mask_sub_ps(h->margin, last, h->total, thr);
  h->finalSum = _mm512_mask_mov_ps(h->finalSum, last, h->total);
  h->alive = __mmask16(h->alive & ~last);
}

// The windows of lanes (bit i: window i of 32) whose start totals are
// given split into windows 0, 2, ... (half[0]) and 1, 3, ... (half[1]);
// the margins of the lanes of `row` not in lanes are -1, the final totals
// only of lanes are stored.
// How the 16-bit lanes find a bin: kShift for side 1 (no rounding), kRounded
// for the other powers of two (negative differences rounded toward zero),
// kDivided for the other sides (narrowDivision).
enum class NarrowBins { kShift, kRounded, kDivided };

// The sums of 32 windows (lanes) kStep apart from at: one load, or for
// windows two apart two loads and a permute of every other element.
template <int kStep>
__attribute__((target("avx512f,avx512bw,bmi2"))) inline __m512i loadNarrow(const int16_t* at, __mmask32 lanes) {
  if (kStep == 1) return _mm512_maskz_loadu_epi16(lanes, at);
  const __m512i low = _mm512_maskz_loadu_epi16(__mmask32(_pdep_u32(lanes & 0xFFFFu, 0x55555555u)), at);
  const __m512i high = _mm512_maskz_loadu_epi16(__mmask32(_pdep_u32(lanes >> 16, 0x55555555u)), at + 32);
  // Elements 0, 2, ..., 62 of the pair: 16-bit indices 4i and 4i + 2 in
  // 32-bit lane i.
  const __m512i lane = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  const __m512i every = _mm512_add_epi32(_mm512_mullo_epi32(lane, _mm512_set1_epi32(4 * 65537)), _mm512_set1_epi32(2 << 16));
  return _mm512_permutex2var_epi16(low, every, high);
}

// kFullTable: 32 bins, the table row read by plain loads. divShift for the
// shifts, division for kDivided; windows kStep (1 or 2) apart.
template <NarrowBins kBins, bool kFullTable, int kStep>
__attribute__((target("avx512f,avx512bw,bmi2"), always_inline)) inline void chunkNarrow(const boxSumCascade* c, const int16_t* base,
                                                                  __mmask32 row, __mmask32 lanes, int divShift,
                                                                  const narrowDivision* division, __m512 startEven,
                                                                  __m512 startOdd, float* margin, float* finalTotal) {
  const machineParam* m = c->m;
  const int* offsets = c->offsets;
  const int nbins = m->nbins;
  const __mmask16 lowBins = nbins >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << nbins) - 1u);
  const __mmask16 highBins =
      nbins >= 32 ? __mmask16(0xFFFF) : nbins > 16 ? __mmask16((1u << (nbins - 16)) - 1u) : __mmask16(0);
  // The shifts' constants (kDivided has no shift: divShift is -1 there).
  const int k = kBins == NarrowBins::kDivided ? 0 : divShift;
  const __m128i down = _mm_cvtsi32_si128(k + realBinShift(m->shift));
  const __m512i rangeUp = _mm512_set1_epi16(int16_t(m->range << k));
  const __m512i towardZero = _mm512_set1_epi16(int16_t((1 << k) - 1));
  const __m512i lowBin = _mm512_set1_epi16(int16_t(1 >> realBinShift(m->shift)));
  const __m512i highBin = _mm512_set1_epi16(int16_t((2 * m->range - 1) >> realBinShift(m->shift)));
  // kDivided: the quotient clamped to 1 - range .. range - 1, then binned.
  const __m512i magic = _mm512_set1_epi16(int16_t(division ? division->magic : 0));
  const __m128i extra = _mm_cvtsi32_si128(division ? division->extra : 0);
  const __m512i lowValue = _mm512_set1_epi16(int16_t(1 - m->range));
  const __m512i highValue = _mm512_set1_epi16(int16_t(m->range - 1));
  const __m512i range = _mm512_set1_epi16(int16_t(m->range));
  const __m128i binShift = _mm_cvtsi32_si128(realBinShift(m->shift));
  const __m512 none = _mm512_set1_ps(-1.0f);
  narrowStage h[2] = {{__mmask16(_pext_u32(lanes, 0x55555555u)), startEven, none, startEven},
                      {__mmask16(_pext_u32(lanes, 0xAAAAAAAAu)), startOdd, none, startOdd}};
  int j = 0;
  for (int k = 0; k < m->nStages && (h[0].alive | h[1].alive); ++k) {
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      const __m512i sa = loadNarrow<kStep>(base + offsets[2 * j], lanes);
      const __m512i sb = loadNarrow<kStep>(base + offsets[2 * j + 1], lanes);
      __m512i v;
      if (kBins == NarrowBins::kDivided) {
        const __m512i d = _mm512_sub_epi16(sa, sb);
        __m512i q = _mm512_sra_epi16(_mm512_mulhi_epi16(d, magic), extra);
        q = _mm512_sub_epi16(q, _mm512_srai_epi16(d, 15));
        q = _mm512_min_epi16(_mm512_max_epi16(q, lowValue), highValue);
        v = _mm512_sra_epi16(_mm512_add_epi16(q, range), binShift);
      } else {
        // Negative differences (sa < sb) get 2^divShift - 1 added (toward zero).
        __m512i up = _mm512_add_epi16(_mm512_sub_epi16(sa, sb), rangeUp);
        if (kBins == NarrowBins::kRounded) up = _mm512_mask_add_epi16(up, _mm512_cmplt_epi16_mask(sa, sb), up, towardZero);
        v = _mm512_min_epi16(_mm512_max_epi16(_mm512_sra_epi16(up, down), lowBin), highBin);
      }
      const float* row = m->table + int64_t(j) * nbins;
      const __m512 lo = kFullTable ? _mm512_loadu_ps(row) : _mm512_maskz_loadu_ps(lowBins, row);
      const __m512 hi = kFullTable ? _mm512_loadu_ps(row + 16) : _mm512_maskz_loadu_ps(highBins, highBins ? row + 16 : row);
      h[0].total = _mm512_add_ps(h[0].total, _mm512_permutex2var_ps(lo, v, hi));
      h[1].total = _mm512_add_ps(h[1].total, _mm512_permutex2var_ps(lo, _mm512_srli_epi32(v, 16), hi));
    }
    const __m512 thr = _mm512_set1_ps(m->stageThr[k]);
    const bool lastStage = k + 1 == m->nStages;
    for (narrowStage& half : h) {
      endStage(&half, thr, lastStage);
      if (!lastStage) half.total = _mm512_sub_ps(half.total, _mm512_set1_ps(m->prevThr[k]));
    }
  }
  // A cascade without stages: the scalar evaluation's start values.
  for (narrowStage& half : h) {
    half.margin = _mm512_mask_mov_ps(half.margin, half.alive, _mm512_setzero_ps());
    half.finalSum = _mm512_mask_mov_ps(half.finalSum, half.alive, half.total);
  }
  const __m512i first = _mm512_setr_epi32(0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23);
  const __m512i second = _mm512_setr_epi32(8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31);
  _mm512_mask_storeu_ps(margin, __mmask16(row), _mm512_permutex2var_ps(h[0].margin, first, h[1].margin));
  _mm512_mask_storeu_ps(margin + 16, __mmask16(row >> 16), _mm512_permutex2var_ps(h[0].margin, second, h[1].margin));
  _mm512_mask_storeu_ps(finalTotal, __mmask16(lanes), _mm512_permutex2var_ps(h[0].finalSum, first, h[1].finalSum));
  _mm512_mask_storeu_ps(finalTotal + 16, __mmask16(lanes >> 16),
                        _mm512_permutex2var_ps(h[0].finalSum, second, h[1].finalSum));
}

// A row of n windows step apart through one kind of chunk, 32 at a time
// (the chunk's constants set once for the row).
template <NarrowBins kBins, bool kFullTable, int kStep>
__attribute__((target("avx512f,avx512bw,bmi2"))) void runNarrowAs(const boxSumCascade* c, const int16_t* first, int n,
                                                                  int divShift, const narrowDivision* division,
                                                                  const float* gate, const float* start,
                                                                  float startOffset, float* margin, float* finalTotal) {
  const __m512i even = _mm512_setr_epi32(0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
  const __m512i odd = _mm512_setr_epi32(1, 3, 5, 7, 9, 11, 13, 15, 17, 19, 21, 23, 25, 27, 29, 31);
  for (int i = 0; i < n; i += 32) {
    const int left = n - i < 32 ? n - i : 32;
    const __mmask32 row = __mmask32(left == 32 ? 0xFFFFFFFFu : (1u << left) - 1u);
    __mmask32 lanes = row;
    if (gate) {
      // Not below 0 (NaN included), as the one-window loop tests it.
      const __mmask16 low = _mm512_mask_cmp_ps_mask(__mmask16(row), _mm512_maskz_loadu_ps(__mmask16(row), gate + i),
                                                    _mm512_setzero_ps(), _CMP_NLT_UQ);
      const __mmask16 high =
          _mm512_mask_cmp_ps_mask(__mmask16(row >> 16), _mm512_maskz_loadu_ps(__mmask16(row >> 16), gate + i + 16),
                                  _mm512_setzero_ps(), _CMP_NLT_UQ);
      lanes = __mmask32(low | uint32_t(high) << 16);
      if (!lanes) {
        _mm512_mask_storeu_ps(margin + i, __mmask16(row), _mm512_set1_ps(-1.0f));
        _mm512_mask_storeu_ps(margin + i + 16, __mmask16(row >> 16), _mm512_set1_ps(-1.0f));
        continue;
      }
    }
    __m512 startEven = _mm512_setzero_ps();
    __m512 startOdd = _mm512_setzero_ps();
    if (start) {
      const __m512 offset = _mm512_set1_ps(startOffset);
      const __m512 a = _mm512_sub_ps(_mm512_maskz_loadu_ps(__mmask16(lanes), start + i), offset);
      const __m512 b = _mm512_sub_ps(_mm512_maskz_loadu_ps(__mmask16(lanes >> 16), start + i + 16), offset);
      startEven = _mm512_permutex2var_ps(a, even, b);
      startOdd = _mm512_permutex2var_ps(a, odd, b);
    }
    chunkNarrow<kBins, kFullTable, kStep>(c, first + i * kStep, row, lanes, divShift, division, startEven, startOdd,
                                          margin + i, finalTotal + i);
  }
}

__attribute__((target("avx512f,avx512bw,bmi2"))) void runNarrow(const boxSumCascade* c, const int16_t* first, int step,
                                                                int n, float reciprocal, const float* gate,
                                                                const float* start, float startOffset, float* margin,
                                                                float* finalTotal) {
  const int divShift = exactShift(reciprocal);
  const narrowDivision* division = divShift < 0 ? divisionFor(reciprocal) : nullptr;
  const bool fullTable = c->m->nbins == 32;
  using rowFn = decltype(&runNarrowAs<NarrowBins::kShift, true, 1>);
#define VL_NARROW_ROWS(bins) \
  {{runNarrowAs<bins, false, 1>, runNarrowAs<bins, true, 1>}, {runNarrowAs<bins, false, 2>, runNarrowAs<bins, true, 2>}}
  const rowFn rows[3][2][2] = {VL_NARROW_ROWS(NarrowBins::kShift), VL_NARROW_ROWS(NarrowBins::kRounded),
                               VL_NARROW_ROWS(NarrowBins::kDivided)};
#undef VL_NARROW_ROWS
  rows[division ? 2 : divShift > 0 ? 1 : 0][step == 2 ? 1 : 0][fullTable ? 1 : 0](
      c, first, n, divShift, division, gate, start, startOffset, margin, finalTotal);
}

// gatherPassed 16 windows at a time: the passing ones compressed into place.
__attribute__((target("avx512f,popcnt"))) int gatherPassed512(const float* margin, const float* total, int n,
                                                              int step, int* at, float* passedTotal) {
  const __m512i lane = _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                          _mm512_set1_epi32(step));
  int q = 0;
  for (int i = 0; i < n; i += 16) {
    const int left = n - i < 16 ? n - i : 16;
    const __mmask16 lanes = __mmask16(left == 16 ? 0xFFFFu : (1u << left) - 1u);
    const __mmask16 passed =
        _mm512_mask_cmp_ps_mask(lanes, _mm512_maskz_loadu_ps(lanes, margin + i), _mm512_setzero_ps(), _CMP_NLT_UQ);
    _mm512_mask_compressstoreu_epi32(at + q, passed, _mm512_add_epi32(lane, _mm512_set1_epi32(i * step)));
    _mm512_mask_compressstoreu_ps(passedTotal + q, passed, _mm512_maskz_loadu_ps(lanes, total + i));
    q += _mm_popcnt_u32(passed);
  }
  return q;
}

#pragma GCC diagnostic pop

#endif  // VL_WIDE_LANES

// Rows of 4 through the SSE2 evaluator where it is built, the rest (and
// every list) one window at a time.
void run128(const boxSumCascade* c, const windowSet& w, int n, float reciprocal, const float* start, float* margin,
            float* finalTotal) {
  int i = 0;
  if (!w.at && !start && !w.gate) {
    for (; i + 4 <= n; i += 4) {
      evalRealStagesAt4(c, w.base + i * w.step, w.step, reciprocal, margin + i, finalTotal + i);
    }
  }
  const windowSet rest{w.at ? w.base : w.base + i * w.step, w.step, w.at ? w.at + i : nullptr,
                       w.gate ? w.gate + i : nullptr, w.startOffset};
  scalarRun(c, rest, n - i, reciprocal, start ? start + i : nullptr, margin + i, finalTotal + i);
}

bool detectNarrowLanes() {
#ifdef VL_WIDE_LANES
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("bmi2");
#else
  return false;
#endif
}

int detectBestLanes() {
#ifdef VL_WIDE_LANES
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f")) return kLanesAvx512;
  if (__builtin_cpu_supports("avx2")) return kLanesAvx2;
#endif
#ifdef __SSE2__
  return kLanesSse2;
#else
  return kLanesScalar;
#endif
}

void run(const boxSumCascade* c, const windowSet& w, int n, float reciprocal, const float* start, float* margin,
         float* finalTotal) {
  VL_REQUIRE(c && c->m && c->offsets && n >= 0 && (n == 0 || (w.base && margin && finalTotal)) && c->m->kind == kCascadeReal,
             "n %d", n);
  switch (cascadeLanesInUse()) {
#ifdef VL_WIDE_LANES
    case kLanesAvx512: run512(c, w, n, reciprocal, start, margin, finalTotal); return;
    case kLanesAvx2: run256(c, w, n, reciprocal, start, margin, finalTotal); return;
#endif
    case kLanesSse2: run128(c, w, n, reciprocal, start, margin, finalTotal); return;
    default: scalarRun(c, w, n, reciprocal, start, margin, finalTotal); return;
  }
}

}  // namespace

int bestCascadeLanes() {
  static const int best = detectBestLanes();
  return best;
}

int cascadeLanesInUse() {
  const int lanes = lanesInUse.load(std::memory_order_relaxed);
  return lanes < 0 ? bestCascadeLanes() : lanes;
}

int setCascadeLanes(int lanes) {
  const int best = bestCascadeLanes();
  const int set = lanes < 0 ? 0 : lanes > best ? best : lanes;
  lanesInUse.store(set, std::memory_order_relaxed);
  return set;
}

void evalRealStagesRow(const boxSumCascade* c, const int* first, int step, int n, float reciprocal,
                       float* margin, float* finalTotal) {
  VL_REQUIRE(step >= 1, "step %d", step);
  run(c, windowSet{first, step, nullptr, nullptr, 0.0f}, n, reciprocal, nullptr, margin, finalTotal);
}

void evalRealStagesRowWhere(const boxSumCascade* c, const int* first, int step, int n, const float* gate,
                            float reciprocal, const float* start, float startOffset, float* margin,
                            float* finalTotal) {
  VL_REQUIRE(step >= 1 && (n == 0 || (gate && start)), "step %d n %d", step, n);
  run(c, windowSet{first, step, nullptr, gate, startOffset}, n, reciprocal, start, margin, finalTotal);
}

bool narrowRowsServe(const machineParam* m, float reciprocal) {
#ifdef VL_WIDE_LANES
  static const bool narrowLanes = detectNarrowLanes();
  // The table is looked up by permute only: at most 32 bins.
  if (!narrowLanes || cascadeLanesInUse() != kLanesAvx512 || m->kind != kCascadeReal || m->range < 1 ||
      m->nbins > 32) {
    return false;
  }
  const int divShift = exactShift(reciprocal);
  if (divShift < 0) {
    // Sums of up to 255 x side x side within int16 (divisionFor's sides),
    // the quotient plus range too.
    return divisionFor(reciprocal) && m->range <= 0x3FFF && realBinShift(m->shift) < 16;
  }
  // Sums of up to 255 << divShift, and the shifted bin's largest
  // intermediate (sum + range << divShift + 2^divShift - 1), within int16.
  return divShift + realBinShift(m->shift) < 16 && ((int64_t(255) + m->range + 1) << divShift) <= 0x7FFF;
#else
  (void)m;
  (void)reciprocal;
  return false;
#endif
}

void evalRealStagesRowNarrow(const boxSumCascade* c, const int16_t* first, int step, int n, float reciprocal,
                             float* margin, float* finalTotal) {
  VL_REQUIRE(c && c->m && narrowRowsServe(c->m, reciprocal) && (step == 1 || step == 2) && n >= 0 &&
                 (n == 0 || (first && margin && finalTotal)),
             "step %d n %d", step, n);
#ifdef VL_WIDE_LANES
  runNarrow(c, first, step, n, reciprocal, nullptr, nullptr, 0.0f, margin, finalTotal);
#endif
}

void evalRealStagesRowWhereNarrow(const boxSumCascade* c, const int16_t* first, int step, int n, const float* gate,
                                  float reciprocal, const float* start, float startOffset, float* margin,
                                  float* finalTotal) {
  VL_REQUIRE(c && c->m && narrowRowsServe(c->m, reciprocal) && (step == 1 || step == 2) && n >= 0 &&
                 (n == 0 || (first && gate && start && margin && finalTotal)),
             "step %d n %d", step, n);
#ifdef VL_WIDE_LANES
  runNarrow(c, first, step, n, reciprocal, gate, start, startOffset, margin, finalTotal);
#endif
}

int gatherPassed(const float* margin, const float* total, int n, int step, int* at, float* passedTotal) {
  VL_REQUIRE(n >= 0 && step >= 1 && (n == 0 || (margin && total && at && passedTotal)), "n %d step %d", n, step);
#ifdef VL_WIDE_LANES
  if (cascadeLanesInUse() == kLanesAvx512) return gatherPassed512(margin, total, n, step, at, passedTotal);
#endif
  // Every window is written at q and kept by moving q on: no branch on
  // margins that pass at random.
  int q = 0;
  for (int i = 0; i < n; ++i) {
    at[q] = i * step;
    passedTotal[q] = total[i];
    q += margin[i] < 0.0f ? 0 : 1;
  }
  return q;
}

void evalRealStagesList(const boxSumCascade* c, const int* image, const int* at, int n, float reciprocal,
                        const float* start, float startOffset, float* margin, float* finalTotal) {
  VL_REQUIRE(n == 0 || (at && start), "list of %d without offsets or totals", n);
  run(c, windowSet{image, 0, at, nullptr, startOffset}, n, reciprocal, start, margin, finalTotal);
}

}  // namespace velmora
