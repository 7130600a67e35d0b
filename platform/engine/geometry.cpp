/*
 * Does the rectangle arithmetic and the transforms of the node tree. In a product the right-hand
 * matrix acts on a point first, so a parent's transform goes on the left of its child's. The
 * point, rectangle and inverse methods read only the six 2D entries (0, 1, 4, 5, 12 and 13) and
 * take no account of z.
 */
#include "platform/engine/geometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

float Vec2::length() const { return std::sqrt(x * x + y * y); }

bool Rect::containsPoint(const Vec2& p) const {
  return p.x >= getMinX() && p.x <= getMaxX() && p.y >= getMinY() && p.y <= getMaxY();
}

// Touching edges count as meeting: spans 0 to 10 and 10 to 20 intersect, because 10 < 10 is false.
bool Rect::intersectsRect(const Rect& o) const {
  return !(getMaxX() < o.getMinX() || o.getMaxX() < getMinX() || getMaxY() < o.getMinY() ||
           o.getMaxY() < getMinY());
}

// An empty rectangle still counts with its origin: (0, 0, 0, 0) joined with (5, 5, 10, 10) gives
// (0, 0, 15, 15).
Rect Rect::unionWithRect(const Rect& o) const {
  float minX = std::min(getMinX(), o.getMinX());
  float minY = std::min(getMinY(), o.getMinY());
  float maxX = std::max(getMaxX(), o.getMaxX());
  float maxY = std::max(getMaxY(), o.getMaxY());
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

Mat4::Mat4() {
  // The diagonal of a 4 x 4 matrix lies at 0, 5, 10 and 15, the multiples of 5.
  for (int i = 0; i < 16; ++i) m[i] = (i % 5 == 0) ? 1.f : 0.f;
}

Mat4 Mat4::affine(float a, float b, float c, float d, float tx, float ty) {
  Mat4 r;
  r.m[0] = a;
  r.m[1] = b;
  r.m[4] = c;
  r.m[5] = d;
  r.m[12] = tx;
  r.m[13] = ty;
  return r;
}

namespace {
// A 2D affine matrix: only a, b, c, d, tx and ty differ from the identity.
bool isAffine2D(const float* m) {
  // Exact comparison works because affine() leaves these entries at the identity's own 0 and 1. A
  // matrix that is off by any rounding just takes the general product.
  return m[2] == 0.f && m[3] == 0.f && m[6] == 0.f && m[7] == 0.f && m[8] == 0.f &&
         m[9] == 0.f && m[10] == 1.f && m[11] == 0.f && m[14] == 0.f && m[15] == 1.f;
}
}  // namespace

Mat4 Mat4::operator*(const Mat4& o) const {
  if (isAffine2D(m) && isAffine2D(o.m)) {
    // The node tree's case: 6 products' worth instead of 64.
    return affine(m[0] * o.m[0] + m[4] * o.m[1], m[1] * o.m[0] + m[5] * o.m[1],
                  m[0] * o.m[4] + m[4] * o.m[5], m[1] * o.m[4] + m[5] * o.m[5],
                  m[0] * o.m[12] + m[4] * o.m[13] + m[12], m[1] * o.m[12] + m[5] * o.m[13] + m[13]);
  }
  Mat4 r;
  for (int col = 0; col < 4; ++col) {
    for (int row = 0; row < 4; ++row) {
      float sum = 0.f;
      for (int k = 0; k < 4; ++k) sum += m[k * 4 + row] * o.m[col * 4 + k];
      r.m[col * 4 + row] = sum;
    }
  }
  return r;
}

Vec2 Mat4::transformPoint(const Vec2& p) const {
  return Vec2(m[0] * p.x + m[4] * p.y + m[12], m[1] * p.x + m[5] * p.y + m[13]);
}

// With scale 2 and tx 10, x = 3 goes to 16; the inverse has scale 0.5 and tx -5, and 16 * 0.5 - 5
// is 3 again.
Mat4 Mat4::inverseAffine() const {
  float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
  float det = a * d - b * c;
  if (det == 0.f || !std::isfinite(det)) return Mat4();
  float inv = 1.f / det;
  float ia = d * inv, ib = -b * inv, ic = -c * inv, id = a * inv;
  // Starting from a copy keeps the entries outside the 2D part.
  Mat4 r = *this;
  r.m[0] = ia;
  r.m[1] = ib;
  r.m[4] = ic;
  r.m[5] = id;
  r.m[12] = -(ia * tx + ic * ty);
  r.m[13] = -(ib * tx + id * ty);
  return r;
}

Rect Mat4::transformRect(const Rect& r) const {
  // All four corners are needed, since a rotation can make any of them the extreme one. A quarter
  // turn clockwise takes (0, 0, 2, 1) to the box (0, -2, 1, 2).
  Vec2 corners[4] = {transformPoint(Vec2(r.getMinX(), r.getMinY())),
                     transformPoint(Vec2(r.getMaxX(), r.getMinY())),
                     transformPoint(Vec2(r.getMinX(), r.getMaxY())),
                     transformPoint(Vec2(r.getMaxX(), r.getMaxY()))};
  float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
  for (const Vec2& p : corners) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
  }
  return Rect(minX, minY, maxX - minX, maxY - minY);
}

bool Mat4::operator==(const Mat4& o) const {
  return std::equal(m, m + 16, o.m);
}

}  // namespace engine
