// Maths types of the node tree: points, sizes, rectangles and the 4 x 4
// transform handed to drawing.
//
// Coordinates are design units with the origin at the bottom left and y up.
// Rotations are in degrees, clockwise for positive angles. Mat4 is column
// major (m[column * 4 + row]), the layout GL takes as it is.
#pragma once

namespace engine {

struct Vec2 {
  float x = 0.f;
  float y = 0.f;

  constexpr Vec2() = default;
  constexpr Vec2(float xIn, float yIn) : x(xIn), y(yIn) {}

  Vec2 operator+(const Vec2& o) const { return {x + o.x, y + o.y}; }
  Vec2 operator-(const Vec2& o) const { return {x - o.x, y - o.y}; }
  Vec2 operator*(float s) const { return {x * s, y * s}; }
  Vec2& operator+=(const Vec2& o) { x += o.x; y += o.y; return *this; }
  bool operator==(const Vec2& o) const { return x == o.x && y == o.y; }
  bool operator!=(const Vec2& o) const { return !(*this == o); }

  float length() const;
  float distance(const Vec2& o) const { return (*this - o).length(); }
};

struct Size {
  float width = 0.f;
  float height = 0.f;

  constexpr Size() = default;
  constexpr Size(float w, float h) : width(w), height(h) {}
  bool operator==(const Size& o) const { return width == o.width && height == o.height; }
  bool operator!=(const Size& o) const { return !(*this == o); }
};

struct Rect {
  Vec2 origin;
  Size size;

  constexpr Rect() = default;
  constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}

  float getMinX() const { return origin.x; }
  float getMaxX() const { return origin.x + size.width; }
  float getMidX() const { return origin.x + size.width * 0.5f; }
  float getMinY() const { return origin.y; }
  float getMaxY() const { return origin.y + size.height; }
  float getMidY() const { return origin.y + size.height * 0.5f; }

  // Edges included: a point on the border is inside.
  bool containsPoint(const Vec2& p) const;
  bool intersectsRect(const Rect& o) const;
  // The smallest rectangle holding both.
  Rect unionWithRect(const Rect& o) const;
  bool operator==(const Rect& o) const { return origin == o.origin && size == o.size; }
};

struct Mat4 {
  float m[16];

  Mat4();  // identity
  static Mat4 identity() { return Mat4(); }
  // The 2D affine transform x' = a x + c y + tx, y' = b x + d y + ty.
  static Mat4 affine(float a, float b, float c, float d, float tx, float ty);

  Mat4 operator*(const Mat4& o) const;
  Vec2 transformPoint(const Vec2& p) const;
  // The inverse of the 2D affine part (z is left alone); identity when the
  // transform is singular (a node scaled to zero).
  Mat4 inverseAffine() const;
  // The axis-aligned box around the transformed rectangle.
  Rect transformRect(const Rect& r) const;
  bool operator==(const Mat4& o) const;
};

}  // namespace engine
