// The unit of drawing: a textured, coloured quad in world coordinates, and
// the blend function it is drawn with.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

class Texture2D;

struct BlendFunc {
  GLenum src;
  GLenum dst;
  bool operator==(const BlendFunc& o) const { return src == o.src && dst == o.dst; }
  bool operator!=(const BlendFunc& o) const { return !(*this == o); }
  // For premultiplied pictures (the default).
  static constexpr BlendFunc premultiplied() { return {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}; }
  static constexpr BlendFunc straightAlpha() { return {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}; }
  static constexpr BlendFunc additive() { return {GL_SRC_ALPHA, GL_ONE}; }
};

struct QuadVertex {
  float x, y;
  float u, v;
  uint8_t r, g, b, a;
};

// Corners in the order bottom-left, bottom-right, top-left, top-right.
struct Quad {
  QuadVertex corners[4];
};

}  // namespace engine
