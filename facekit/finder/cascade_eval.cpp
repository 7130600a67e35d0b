// Stage logic of the two cascade kinds on one window.
#include "facekit/finder/cascade_eval.h"

#include "facekit/contract.h"
#include "facekit/finder/cascade_eval_wide.h"  // which lanes are in use
#include "facekit/finder/pixdif_feature.h"

#ifdef __SSE2__
#include <emmintrin.h>  // four-wide int and float lanes
#endif
#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
// Gates fillRow512, which carries its own target attribute. The rest of the file therefore builds
// without AVX-512 flags, and fillBoxSumsIn decides at run time whether to call it.
#define VL_WIDE_FILL 1
#include <immintrin.h>  // sixteen-wide square sums, compiled per function
#endif

namespace velmora {

namespace {

// Each weak classifier compares two squares: c holds x, y of the first and then of the second,
// relative to the window. With boxSums set, each square is one table read. At stride 100, window
// (5, 2) has its base at 205, and a square at (3, 4) adds 403, giving entry 608, which is row 6,
// column 8.
inline float featureValue(const machineParam* m, int j, const featureWindow* w) {
  const int* c = m->scaledCoord + j * m->nCoord;
  int a;
  int b;
  if (w->boxSums) {
    const int* base = w->boxSums + w->y * w->stride + w->x;
    a = base[c[1] * w->stride + c[0]];
    b = base[c[3] * w->stride + c[2]];
  } else {
    a = boxSumAt(w->integral, w->stride, w->x + c[0], w->y + c[1], w->side);
    b = boxSumAt(w->integral, w->stride, w->x + c[2], w->y + c[3], w->side);
  }
  return pixdifValue(a, b, w->reciprocal);
}

}  // namespace

// Gives other files the value that both stage evaluators below compute inline, so the two cannot
// drift apart.
float weakFeatureValue(const machineParam* m, int j, const featureWindow* w) {
  return featureValue(m, j, w);
}

float evalDiscreteStages(const machineParam* m, const featureWindow* w, int prevVotes,
                         int hasParent, float parentSum, float* finalSum) {
  VL_REQUIRE(m && w && finalSum && m->kind == kCascadeDiscrete && w->x >= 1 && w->y >= 1,
             "kind %d window %d,%d", m ? m->kind : -1, w ? w->x : -1, w ? w->y : -1);
  // j runs on through the weak classifiers of all stages and is not reset per stage; weakPerStage
  // only says where each stage ends.
  int j = 0;
  float prevSum = 0.0f;
  float sum = 0.0f;
  float margin = 0.0f;
  for (int k = 0; k < m->nStages; ++k) {
    sum = 0.0f;
    if (k == 0 && hasParent) {
      sum += parentSum - m->parentThr >= 0.0f ? m->parentWeight : -m->parentWeight;
    }
    // The vote uses the sum of the stage just passed, not a running total. If stage 0 ended at 2.5
    // with prevThr[0] 3.0 and prevWeight[0] 0.7, stage 1 starts at -0.7.
    if (k > 0 && prevVotes) {
      sum += prevSum >= m->prevThr[k - 1] ? m->prevWeight[k - 1] : -m->prevWeight[k - 1];
    }
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      sum += discreteWeakVote(m, j, featureValue(m, j, w));
    }
    // Set before the break, so the returned margin belongs to the stage that rejected the window.
    // Without stages, margin and final sum both stay 0.
    margin = sum - m->stageThr[k];
    if (sum < m->stageThr[k]) break;
    prevSum = sum;
  }
  *finalSum = sum;
  return margin;
}

// Unlike the discrete kind, the total carries over from stage to stage. From start 0, a stage
// adding 1.5 against threshold 1.0 gives margin 0.5; with prevThr 0.5 the next stage begins at
// 1.0.
float evalRealStages(const machineParam* m, const featureWindow* w, float startTotal,
                     float* finalTotal) {
  VL_REQUIRE(m && w && finalTotal && m->kind == kCascadeReal && w->x >= 1 && w->y >= 1,
             "kind %d window %d,%d", m ? m->kind : -1, w ? w->x : -1, w ? w->y : -1);
  int j = 0;
  float total = startTotal;
  float margin = 0.0f;
  for (int k = 0; k < m->nStages; ++k) {
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      total += realWeakOutput(m, j, featureValue(m, j, w));
    }
    margin = total - m->stageThr[k];
    if (total < m->stageThr[k]) break;
    // Skipped after the last stage, so *finalTotal is the very total that was compared, and
    // prevThr is not read for that stage.
    if (k + 1 < m->nStages) total -= m->prevThr[k];
  }
  *finalTotal = total;
  return margin;
}

// Flattens each square's x, y into one index step. The result holds for one scale and one stride,
// so it must be made again when scaledCoord or the stride changes.
void makeBoxSumOffsets(const machineParam* m, int stride, int* offsets) {
  VL_REQUIRE(m && offsets && m->nCoord == kCoordPerWeak, "record not read");
  for (int j = 0; j < m->nWeak; ++j) {
    const int* c = m->scaledCoord + j * m->nCoord;
    offsets[2 * j] = c[1] * stride + c[0];
    offsets[2 * j + 1] = c[3] * stride + c[2];
  }
}

// Same stage loop as evalRealStages, with coordinates already folded into offsets and the table
// lookup written out. Keep the additions in the same order in both: float sums depend on it, and
// the results must match bit for bit.
float evalRealStagesAt(const boxSumCascade* c, const int* window, float reciprocal, float startTotal,
                       float* finalTotal) {
  const machineParam* m = c->m;
  VL_REQUIRE(m && c->offsets && window && finalTotal && m->kind == kCascadeReal, "kind %d",
             m ? m->kind : -1);
  const int* offsets = c->offsets;
  const float* table = m->table;
  const int nbins = m->nbins;
  const int range = m->range;
  const int shift = realBinShift(m->shift);
  int j = 0;
  float total = startTotal;
  float margin = 0.0f;
  for (int k = 0; k < m->nStages; ++k) {
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      const int value = pixdifInt(window[offsets[2 * j]], window[offsets[2 * j + 1]], reciprocal);
      total += table[j * nbins + realBin(value, range, shift)];
    }
    margin = total - m->stageThr[k];
    if (total < m->stageThr[k]) break;
    if (k + 1 < m->nStages) total -= m->prevThr[k];
  }
  *finalTotal = total;
  return margin;
}

#ifdef __SSE2__
// Runs four windows in lockstep, one per lane, until all are rejected or the stages end. Rejected
// lanes go on being computed, but their results are no longer stored.
void evalRealStagesAt4(const boxSumCascade* c, const int* first, int step, float reciprocal, float margin[4],
                       float finalTotal[4]) {
  const machineParam* m = c->m;
  VL_REQUIRE(m && c->offsets && first && step >= 1 && margin && finalTotal && m->kind == kCascadeReal, "kind %d",
             m ? m->kind : -1);
  const int* offsets = c->offsets;
  const float* table = m->table;
  const int nbins = m->nbins;
  const int range = m->range;
  const __m128i shift = _mm_cvtsi32_si128(realBinShift(m->shift));
  const __m128i low = _mm_set1_epi32(1 - range);
  const __m128i high = _mm_set1_epi32(range - 1);
  const __m128i offset = _mm_set1_epi32(range);
  const __m128 recip = _mm_set1_ps(reciprocal);
  __m128 total = _mm_setzero_ps();
  int alive = 15;  // bit i: window i not yet rejected
  int j = 0;
  alignas(16) float totals[4];
  alignas(16) float margins[4];
  alignas(16) int bins[4];
  for (int k = 0; k < m->nStages && alive; ++k) {
    for (const int end = j + m->weakPerStage[k]; j < end; ++j) {
      const int a = offsets[2 * j];
      const int b = offsets[2 * j + 1];
      // Adjacent windows read four neighbouring sums of each square.
      const __m128i sa = step == 1 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + a))
                                   : _mm_setr_epi32(first[a], first[a + step], first[a + 2 * step], first[a + 3 * step]);
      const __m128i sb = step == 1 ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(first + b))
                                   : _mm_setr_epi32(first[b], first[b + step], first[b + 2 * step], first[b + 3 * step]);
      // int(float(a - b) * r), truncated as the scalar conversion.
      __m128i v = _mm_cvttps_epi32(_mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(sa, sb)), recip));
      // SSE2 has no signed 32-bit min or max, so the clamp to 1 - range .. range - 1 is built from
      // compare masks.
      const __m128i under = _mm_cmplt_epi32(v, low);
      v = _mm_or_si128(_mm_and_si128(under, low), _mm_andnot_si128(under, v));
      const __m128i over = _mm_cmpgt_epi32(v, high);
      v = _mm_or_si128(_mm_and_si128(over, high), _mm_andnot_si128(over, v));
      // Bin index plus the start of classifier j's table row. With range 128 and an effective
      // shift of 3, a value of -200 clamps to -127 and lands in bin 0, while 200 clamps to 127 and
      // lands in bin 31.
      v = _mm_add_epi32(_mm_sra_epi32(_mm_add_epi32(v, offset), shift), _mm_set1_epi32(j * nbins));
      _mm_store_si128(reinterpret_cast<__m128i*>(bins), v);
      total = _mm_add_ps(total, _mm_setr_ps(table[bins[0]], table[bins[1]], table[bins[2]], table[bins[3]]));
    }
    const __m128 thr = _mm_set1_ps(m->stageThr[k]);
    _mm_store_ps(totals, total);
    _mm_store_ps(margins, _mm_sub_ps(total, thr));
    // The mask with alive matters: a lane rejected earlier may fall below this threshold too, and
    // would otherwise overwrite its stored margin.
    const int rejected = _mm_movemask_ps(_mm_cmplt_ps(total, thr)) & alive;
    // The last stage finishes every lane still alive, passed or rejected, so each window's results
    // are written exactly once.
    const int last = k + 1 == m->nStages ? alive : rejected;
    for (int i = 0; i < 4; ++i) {
      if (last & (1 << i)) {
        margin[i] = margins[i];
        finalTotal[i] = totals[i];
      }
    }
    alive &= ~last;
    // Subtracted from all lanes alike; what it does to finished ones is not read again.
    if (k + 1 < m->nStages) total = _mm_sub_ps(total, _mm_set1_ps(m->prevThr[k]));
  }
  for (int i = 0; i < 4; ++i) {
    // A cascade without stages: the scalar evaluation's start values.
    if (alive & (1 << i)) {
      margin[i] = 0.0f;
      finalTotal[i] = 0.0f;
    }
  }
}
#else
void evalRealStagesAt4(const boxSumCascade* c, const int* first, int step, float reciprocal, float margin[4],
                       float finalTotal[4]) {
  for (int i = 0; i < 4; ++i) margin[i] = evalRealStagesAt(c, first + i * step, reciprocal, 0.0f, &finalTotal[i]);
}
#endif

// Clears the whole image first, because fillBoxSumsIn leaves entries outside its area untouched.
// The area's far edges may overshoot, as they are clamped there.
void fillBoxSums(const int* integral, int width, int height, int side, int* out) {
  VL_REQUIRE(integral && out && width >= 1 && height >= 1 && side >= 1, "%dx%d side %d", width,
             height, side);
  for (int i = 0; i < width * height; ++i) out[i] = 0;
  const int all[4] = {1, 1, width - 1, height - 1};
  fillBoxSumsIn(integral, width, height, side, all, out, nullptr);
}

namespace {

#ifdef VL_WIDE_FILL
// GCC 12's AVX-512 header builds its undefined vectors from self-initialised
// locals, which -Wuninitialized reports wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// The squares px .. x1 of one row, sixteen at a time while sixteen remain;
// returns the first square not written.
__attribute__((target("avx512f"))) int fillRow512(const int* below, const int* above, int side, int px, int x1,
                                                  int* row, int16_t* narrowRow) {
  // Stops when fewer than sixteen squares remain, so nothing past x1 is written; the caller
  // continues from the returned px.
  for (; px + 15 <= x1; px += 16) {
    const __m512i sum =
        _mm512_add_epi32(_mm512_sub_epi32(_mm512_sub_epi32(_mm512_loadu_si512(below + px), _mm512_loadu_si512(above + px)),
                                          _mm512_loadu_si512(below + px - side)),
                         _mm512_loadu_si512(above + px - side));
    _mm512_storeu_si512(row + px, sum);
    // The narrowing saturates, whereas the scalar tail's cast does not. They agree only while sums
    // fit int16: 128 values of 255 make 32640, below 32767.
    if (narrowRow) _mm256_storeu_si256(reinterpret_cast<__m256i*>(narrowRow + px), _mm512_cvtsepi32_epi16(sum));
  }
  return px;
}

#pragma GCC diagnostic pop
#endif

}  // namespace

void fillBoxSumsIn(const int* integral, int width, int height, int side, const int area[4], int* out,
                   int16_t* narrow) {
  VL_REQUIRE(integral && out && area && width >= 1 && height >= 1 && side >= 1, "%dx%d side %d", width,
             height, side);
  // Squares start at 1 because the sum reads the column and row just before them. With width 100
  // and side 8 the last start is 92, whose right edge is column 99. A side too large for the image
  // leaves the range empty, and nothing is written.
  const int x0 = area[0] > 1 ? area[0] : 1;
  const int y0 = area[1] > 1 ? area[1] : 1;
  const int x1 = area[2] < width - side ? area[2] : width - side;
  const int y1 = area[3] < height - side ? area[3] : height - side;
  const bool wide = cascadeLanesInUse() == kLanesAvx512;
  for (int py = y0; py <= y1; ++py) {
    // boxSumAt over the row, four squares at a time where SSE2 is there.
    const int* __restrict below = integral + (py + side - 1) * width + side - 1;
    // Both pointers are shifted by side - 1, so index px means the square's right column and px -
    // side the column left of it. For px 1 and side 3 these are columns 3 and 0.
    const int* __restrict above = integral + (py - 1) * width + side - 1;
    int* __restrict row = out + py * width;
    int16_t* narrowRow = narrow ? narrow + py * width : nullptr;
    int px = x0;
#ifdef VL_WIDE_FILL
    if (wide) px = fillRow512(below, above, side, px, x1, row, narrowRow);
#endif
#ifdef __SSE2__
    // Takes up from wherever the wide loop stopped, or from x0 if it did not run.
    for (; px + 3 <= x1; px += 4) {
      const auto at = [](const int* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
      const __m128i sum = _mm_add_epi32(_mm_sub_epi32(_mm_sub_epi32(at(below + px), at(above + px)), at(below + px - side)),
                                        at(above + px - side));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(row + px), sum);
      // Stores only the low 8 bytes, the four narrowed sums, so entries beyond px + 3 stay
      // unchanged.
      if (narrowRow) _mm_storel_epi64(reinterpret_cast<__m128i*>(narrowRow + px), _mm_packs_epi32(sum, sum));
    }
#endif
    for (; px <= x1; ++px) {
      row[px] = below[px] - above[px] - below[px - side] + above[px - side];
      if (narrowRow) narrowRow[px] = int16_t(row[px]);
    }
  }
}

}  // namespace velmora
