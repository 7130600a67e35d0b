// 3 x 3 float matrices acting on (x, y, 1) columns of normalised points, and
// the small 2-D helpers of the make-over.
#pragma once

#include <cmath>

namespace velmora {

// Nine floats row by row: (x, y) maps to (m[0] x + m[1] y + m[2],
// m[3] x + m[4] y + m[5]). Passed by value.
struct Mat3f {
  float m[9];
  // The matrix product this x other.
  Mat3f operator*(const Mat3f& other) const;
};

Mat3f identityMat3f();
Mat3f trans(const Mat3f& a);
// The adjugate divided by the determinant. The determinant is not tested: a
// singular matrix gives non-finite entries (see isUsablePlacing).
Mat3f inv(const Mat3f& a);
float det(const Mat3f& a);

// The point (x, y) mapped by a (the last row is not applied).
// Inline: the per-texel loops call it for every texel.
inline void applyMat3f(const Mat3f& a, float x, float y, float* ox, float* oy) {
  const float nx = a.m[0] * x + a.m[1] * y + a.m[2];
  const float ny = a.m[3] * x + a.m[4] * y + a.m[5];
  *ox = nx;
  *oy = ny;
}

// True when every entry is finite and the determinant is far enough from 0
// that the inverse is finite and well defined.
bool isUsablePlacing(const Mat3f& a);

inline float len2df(float a, float b) { return std::sqrt(a * a + b * b); }
inline float sqr2df(float a, float b) { return a * a + b * b; }

}  // namespace velmora
