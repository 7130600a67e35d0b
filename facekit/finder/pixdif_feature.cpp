// The pixel-difference feature: square sums over an integral image, the
// normalised difference, weak-classifier votes and per-scale coordinates.
// Window points are (x, y) with x to the right and y down the rows.
#include "facekit/finder/pixdif_feature.h"

#include "facekit/finder/cascade_limits.h"
#include "facekit/finder/finder_assert.h"

namespace velmora {

float pixdifReciprocal(int side) { return 1.0f / float(side * side); }

int boxSumAt(const int* integral, int stride, int px, int py, int side) {
  VL_REQUIRE(px >= 1 && py >= 1 && side >= 1, "square at %d,%d side %d", px, py, side);
  const int* below = integral + (py + side - 1) * stride;
  const int* above = integral + (py - 1) * stride;
  const int right = px + side - 1;
  const int left = px - 1;
  return below[right] - above[right] - below[left] + above[left];
}

float pixdifValue(int sumA, int sumB, float reciprocal) {
  return float(int(float(sumA - sumB) * reciprocal));
}

template <typename T>
static void rotateWindowPoint(T* p, int mode, const machineParam* m) {
  const T x = p[0];
  const T y = p[1];
  switch (mode) {
    case 1: p[0] = T(m->winH) - y - T(1); p[1] = x; break;
    case 2: p[0] = y; p[1] = T(m->winW) - x - T(1); break;
    case 3: p[0] = T(m->winW) - x - T(1); p[1] = T(m->winH) - y - T(1); break;
    default: break;
  }
}

void rotbxy(int* p, int mode, const machineParam* m) { rotateWindowPoint(p, mode, m); }
void rotbxyf(float* p, int mode, const machineParam* m) { rotateWindowPoint(p, mode, m); }

void scaleMachineFeatures(machineParam* m, float s, float stretch, int mirror, int mode) {
  VL_REQUIRE(m && m->scaledCoord && m->nCoord == kCoordPerWeak, "record not read");
  int key[2] = {m->keyX, m->keyY};
  if (mirror) key[0] = m->winW - key[0] - 1;
  rotbxy(key, mode, m);
  if (stretch > 0.0f) key[0] = int(float(key[0]) * stretch);
  m->scaledKey[0] = key[0];
  m->scaledKey[1] = key[1];
  for (int j = 0; j < m->nWeak; ++j) {
    const int* c = m->coord + j * m->nCoord;
    int* out = m->scaledCoord + j * m->nCoord;
    for (int p = 0; p < 2; ++p) {
      int pt[2] = {c[2 * p], c[2 * p + 1]};
      if (mirror) pt[0] = m->winW - pt[0] - 1;
      rotbxy(pt, mode, m);
      out[2 * p] = stretch < 0.0f ? int(float(pt[0]) * s) : int(float(pt[0]) * stretch * s);
      out[2 * p + 1] = int(float(pt[1]) * s);
    }
  }
}

float discreteWeakVote(const machineParam* m, int j, float v) {
  const float a = m->alpha[j];
  switch (m->polarity[j]) {
    case 0: return v >= m->thr[j] ? a : -a;
    case 1: return v <= m->thr[j] ? a : -a;
    default: return 0.0f;
  }
}

float realWeakOutput(const machineParam* m, int j, float v) {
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
