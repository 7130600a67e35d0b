// Point-to-line distance and small fixed-size linear algebra.
#include "facekit/analysis/cal/cal_geometry.h"

#include <cmath>
#include <utility>

#include "facekit/contract.h"

// Projects p onto the direction b - a and measures to that foot. For p (3, 4), a (0, 0), b (10,
// 0): len2 is 100, t is 0.3, the foot is (3, 0) and the distance 4.
float cal_distToLine2D(const float* p, const float* a, const float* b, float* foot) {
  VL_REQUIRE(p && a && b && foot, "p %p a %p b %p foot %p", (const void*)p, (const void*)a,
             (const void*)b, (void*)foot);
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float len2 = dx * dx + dy * dy;
  const float t = len2 > 0.0f ? ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / len2 : 0.0f;
  foot[0] = a[0] + t * dx;
  foot[1] = a[1] + t * dy;
  const float ex = p[0] - foot[0], ey = p[1] - foot[1];
  return std::sqrt(ex * ex + ey * ey);
}

void cal_sub_vect3(float* out, const float* u, const float* v) {
  VL_REQUIRE(out && u && v, "out %p u %p v %p", (void*)out, (const void*)u, (const void*)v);
  for (int i = 0; i < 3; ++i) out[i] = u[i] - v[i];
}

void cal_add_matrix3x3(float* out, const float* a, const float* b) {
  VL_REQUIRE(out && a && b, "out %p a %p b %p", (void*)out, (const void*)a, (const void*)b);
  for (int i = 0; i < 9; ++i) out[i] = a[i] + b[i];
}

void cal_mat_vect_mult3x3(float* out, const float* m, const float* v) {
  // out is written row by row while v is still being read, so an aliased out would feed new values
  // into the later rows.
  VL_REQUIRE(out && m && v && out != v, "out %p m %p v %p", (void*)out, (const void*)m, (const void*)v);
  for (int r = 0; r < 3; ++r) out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

int cal_invert_matrix3x3(float* out, const float* in) {
  VL_REQUIRE(out && in, "out %p in %p", (void*)out, (const void*)in);
  // All work is done on local copies: this lets out alias in and leaves out untouched on the
  // singular return.
  float m[3][3], inv[3][3];
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) {
      m[r][c] = in[3 * r + c];
      inv[r][c] = r == c ? 1.0f : 0.0f;
    }
  }
  // Each round turns one column of m into a unit column. The same row operations applied to inv,
  // which starts as the identity, leave the inverse there once m has become the identity.
  for (int col = 0; col < 3; ++col) {
    // The search starts at col because the rows above already hold the pivots of earlier columns.
    // If in[0] is 0 and in[3] is 2, rows 0 and 1 are swapped.
    int pivot = col;
    while (pivot < 3 && m[pivot][col] == 0.0f) ++pivot;
    if (pivot == 3) return -1;
    if (pivot != col) {
      for (int c = 0; c < 3; ++c) {
        std::swap(m[pivot][c], m[col][c]);
        std::swap(inv[pivot][c], inv[col][c]);
      }
    }
    // Taken before the loop, which overwrites m[col][col] with 1.
    const float scale = 1.0f / m[col][col];
    for (int c = 0; c < 3; ++c) {
      m[col][c] *= scale;
      inv[col][c] *= scale;
    }
    for (int r = 0; r < 3; ++r) {
      if (r == col) continue;
      // Copied first, since the loop clears m[r][col] while the later columns still need the
      // factor.
      const float f = m[r][col];
      for (int c = 0; c < 3; ++c) {
        m[r][c] -= f * m[col][c];
        inv[r][c] -= f * inv[col][c];
      }
    }
  }
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) out[3 * r + c] = inv[r][c];
  }
  return 0;
}
