// The pixel-difference feature: square sums over an integral image, the
// normalised difference, weak-classifier votes and per-scale coordinates.
// Window points are (x, y) with x to the right and y down the rows.
#include "facekit/finder/pixdif_feature.h"

#include "facekit/finder/finder_assert.h"

namespace velmora {

float pixdifReciprocal(int side) { return 1.0f / float(side * side); }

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

}  // namespace velmora
