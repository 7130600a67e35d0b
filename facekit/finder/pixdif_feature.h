// The pixel-difference feature of the cascades and its weak classifiers:
// shared by the search and the cascade trainer, which must compute feature
// values exactly as given here.
//
// At a window scale s (pixels per window unit) the square side is
// d = cal4s5n(s) and a weak classifier's two squares have their top-left
// corners at the scaled coordinates (scalePixdifFeatures). With S(px, py)
// the sum of the grey values over the d x d square whose top-left pixel is
// (px, py), the feature value of a window at (x, y) is
//
//     v = (float)(int)((float)(S(x + cx0, y + cy0) - S(x + cx1, y + cy1)) * r)
//
// PRECISION: r = pixdifReciprocal(d) = 1.0f / (float)(d * d), computed in
// single precision; the difference is converted to float and multiplied by
// r in single precision, then truncated toward zero. The result can thus
// differ by one from the exact quotient (for d = 11 a difference of
// 121 x 3 gives 2, not 3); a trainer must use pixdifValue, not a division.
#pragma once

#include "facekit/finder/cascade_limits.h"
#include "facekit/contract.h"
#include "facekit/finder/machine_param.h"

namespace velmora {

// The feature normaliser 1 / (d x d) in single precision (see above).
float pixdifReciprocal(int side);

// requires: integral has stride columns; px, py >= 1 and the square
//           (px .. px + side - 1, py .. py + side - 1) inside the image.
// ensures:  the sum of the grey values of that square (four reads).
inline int boxSumAt(const int* integral, int stride, int px, int py, int side) {
  VL_REQUIRE(px >= 1 && py >= 1 && side >= 1, "square at %d,%d side %d", px, py, side);
  const int* below = integral + (py + side - 1) * stride;
  const int* above = integral + (py - 1) * stride;
  const int right = px + side - 1;
  const int left = px - 1;
  return below[right] - above[right] - below[left] + above[left];
}

// The feature value of two square sums (see above), as the int it is.
inline int pixdifInt(int sumA, int sumB, float reciprocal) { return int(float(sumA - sumB) * reciprocal); }

// The feature value of two square sums (see above).
inline float pixdifValue(int sumA, int sumB, float reciprocal) { return float(pixdifInt(sumA, sumB, reciprocal)); }

// A window point (x, y) turned by the rotation mode with the cascade's
// winW, winH: 1: (winH - y - 1, x); 2: (y, winW - x - 1); 3: (winW - x - 1,
// winH - y - 1); 0 and others: unchanged.
void rotbxy(int* p, int mode, const machineParam* m);
void rotbxyf(float* p, int mode, const machineParam* m);

// requires: m is a sound record.
// ensures:  m->scaledKey and m->scaledCoord hold the key point and corner
//           points for scale s: mirrored (x := winW - x - 1) when mirror is
//           set, turned by mode, then x := (int)(x * stretch * s) (when
//           stretch < 0: (int)(x * s)) and y := (int)(y * s); the key point
//           is only mirrored, turned and (stretch > 0) stretched.
void scaleMachineFeatures(machineParam* m, float s, float stretch, int mirror, int mode);

// Kind 0 vote of weak classifier j for value v: polarity 0 gives +alpha when
// v >= thr, polarity 1 when v <= thr, else -alpha; other polarities 0.
inline float discreteWeakVote(const machineParam* m, int j, float v) {
  const float a = m->alpha[j];
  switch (m->polarity[j]) {
    case 0: return v >= m->thr[j] ? a : -a;
    case 1: return v <= m->thr[j] ? a : -a;
    default: return 0.0f;
  }
}

// The table bin of an integral feature value v: v clamped to 1 - range ..
// range - 1, then (c + range) >> shift. Equal to the bin realWeakOutput
// takes for float(v), as feature values are whole numbers far below 2^24.
inline int realBin(int v, int range, int shift) {
  const int c = v <= -range ? 1 - range : v >= range ? range - 1 : v;
  return (c + range) >> shift;
}

// Kind 1 output of weak classifier j for value v: v clamped to 1 - R .. R - 1,
// bin = (c + R) >> realBinShift(shift), table[j x nbins + bin].
inline float realWeakOutput(const machineParam* m, int j, float v) {
  const int r = m->range;
  int c;
  if (v <= float(-r)) {
    c = 1 - r;
  } else if (v >= float(r)) {
    c = r - 1;
  } else {
    c = int(v);
  }
  const int bin = (c + r) >> realBinShift(m->shift);
  return m->table[j * m->nbins + bin];
}

}  // namespace velmora
