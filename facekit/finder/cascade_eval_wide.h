// Many windows at once through one kind-1 cascade over square sums: the
// windows of a row (one square-sum image, a fixed step) or any list of
// windows (offsets into the image). Each window keeps the order of additions
// of evalRealStagesAt, so margins and totals are the same bit for bit; the
// lanes only decide how many windows run side by side.
//
// The widest lanes the processor offers are picked once at run time (AVX-512
// 16 windows, AVX2 8, SSE2 4, else one at a time); a build or a processor
// without them takes the narrower paths.
#pragma once

#include <cstdint>

#include "facekit/finder/cascade_eval.h"

namespace velmora {

enum cascadeLanes {
  kLanesScalar = 0,  // one window at a time (evalRealStagesAt)
  kLanesSse2 = 1,    // 4 windows
  kLanesAvx2 = 2,    // 8 windows
  kLanesAvx512 = 3,  // 16 windows
};

// The widest lanes this build and processor support.
int bestCascadeLanes();

// The lanes in use: bestCascadeLanes() unless set lower.
int cascadeLanesInUse();

// Tests and benchmarks: run with at most `lanes` (clamped to 0 ..
// bestCascadeLanes()); returns the lanes now in use. Process-wide.
int setCascadeLanes(int lanes);

// requires: c->m of kind 1 with c->offsets made for its current scale and
//           the square-sum image's stride, sums of grey values 0..255 over
//           squares of at most 256 x 256; n >= 0; step >= 1; for every
//           i < n the window at first + i x step has all its squares inside
//           the image; margin and finalTotal room for n.
// ensures:  margin[i], finalTotal[i] := evalRealStagesAt(c, first + i x step,
//           reciprocal, 0, ...) for i < n, bit for bit.
void evalRealStagesRow(const boxSumCascade* c, const int* first, int step, int n, float reciprocal,
                       float* margin, float* finalTotal);

// requires: as evalRealStagesRow; gate and start have n entries.
// ensures:  for each i < n whose gate[i] is not below 0 (NaN included):
//           margin[i], finalTotal[i] := evalRealStagesAt(c, first + i x
//           step, reciprocal, start[i] - startOffset, ...), bit for bit; for
//           the others margin[i] := -1 (not run, as a rejected window) and
//           finalTotal[i] unchanged. (A tree's children: gate = the parent's
//           margins, start = its totals, startOffset = the child's parentThr.)
void evalRealStagesRowWhere(const boxSumCascade* c, const int* first, int step, int n, const float* gate,
                            float reciprocal, const float* start, float startOffset, float* margin,
                            float* finalTotal);

// requires: as evalRealStagesRow, for the windows at image + at[i]; start
//           has n totals.
// ensures:  margin[i], finalTotal[i] := evalRealStagesAt(c, image + at[i],
//           reciprocal, start[i] - startOffset, ...) for i < n, bit for bit.
void evalRealStagesList(const boxSumCascade* c, const int* image, const int* at, int n, float reciprocal,
                        const float* start, float startOffset, float* margin, float* finalTotal);

// Rows of windows one or two apart over square sums narrowed to 16 bits,
// 32 windows at once with AVX-512: where the sums and the bin arithmetic
// fit 16 bits.
//
// Whether they serve cascade m at a scale of normaliser `reciprocal`: the
// AVX-512 lanes in use on a processor with 16-bit AVX-512 instructions, m of
// kind 1 with at most 32 bins, and with sums of grey values 0..255 either
// reciprocal = 2^-k (a square side 2^(k/2)) with every sum and
// (255 + range + 1) << k within int16, or a square side of at most 11 whose
// float normaliser a 16-bit division was found to reproduce for every
// difference of two sums.
bool narrowRowsServe(const machineParam* m, float reciprocal);

// requires: narrowRowsServe(c->m, reciprocal); step 1 or 2; otherwise as
//           evalRealStagesRow, first in the narrowed image.
// ensures:  as evalRealStagesRow, bit for bit.
void evalRealStagesRowNarrow(const boxSumCascade* c, const int16_t* first, int step, int n, float reciprocal,
                             float* margin, float* finalTotal);

// requires: narrowRowsServe(c->m, reciprocal); step 1 or 2; otherwise as
//           evalRealStagesRowWhere, first in the narrowed image.
// ensures:  as evalRealStagesRowWhere, bit for bit.
void evalRealStagesRowWhereNarrow(const boxSumCascade* c, const int16_t* first, int step, int n, const float* gate,
                                  float reciprocal, const float* start, float startOffset, float* margin,
                                  float* finalTotal);

// requires: margin and total have n >= 0 entries; at and passedTotal room
//           for n; step >= 1.
// ensures:  the windows i < n whose margin[i] is not below 0 (NaN included),
//           in order: at[q] := i x step, passedTotal[q] := total[i]; returns
//           their count. Entries from the count on may be overwritten.
int gatherPassed(const float* margin, const float* total, int n, int step, int* at, float* passedTotal);

}  // namespace velmora
