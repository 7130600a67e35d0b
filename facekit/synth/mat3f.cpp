// 3 x 3 matrices of the make-over (row by row, acting on (x, y, 1) columns).
#include "facekit/synth/mat3f.h"

#include <cmath>

namespace velmora {
namespace {

// Below this determinant a placing matrix counts as singular: the feature
// triangles of the kit are at least a few texels wide in 0..1 units.
constexpr float kMinDeterminant = 1e-9f;

}  // namespace

Mat3f Mat3f::operator*(const Mat3f& other) const {
  Mat3f out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      out.m[r * 3 + c] = m[r * 3] * other.m[c] + m[r * 3 + 1] * other.m[3 + c] +
                         m[r * 3 + 2] * other.m[6 + c];
  return out;
}

Mat3f identityMat3f() { return Mat3f{{1, 0, 0, 0, 1, 0, 0, 0, 1}}; }

Mat3f trans(const Mat3f& a) {
  Mat3f out;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) out.m[r * 3 + c] = a.m[c * 3 + r];
  return out;
}

float det(const Mat3f& a) {
  const float* m = a.m;
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

Mat3f inv(const Mat3f& a) {
  const float* m = a.m;
  const float d = det(a);
  // Adjugate: the transpose of the cofactor matrix.
  Mat3f adj{{m[4] * m[8] - m[5] * m[7], m[2] * m[7] - m[1] * m[8], m[1] * m[5] - m[2] * m[4],
             m[5] * m[6] - m[3] * m[8], m[0] * m[8] - m[2] * m[6], m[2] * m[3] - m[0] * m[5],
             m[3] * m[7] - m[4] * m[6], m[1] * m[6] - m[0] * m[7], m[0] * m[4] - m[1] * m[3]}};
  for (float& v : adj.m) v /= d;
  return adj;
}

bool isUsablePlacing(const Mat3f& a) {
  for (float v : a.m)
    if (!std::isfinite(v)) return false;
  const float d = det(a);
  return std::isfinite(d) && std::fabs(d) > kMinDeterminant;
}


}  // namespace velmora
