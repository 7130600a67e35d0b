// Small images and feature sets for the make-over tests: channels that
// differ per axis (red grows with the column, green with the row, blue fixed)
// so a swapped axis, a flipped row or a red-blue swap shows.
#pragma once

#include <cmath>
#include <cstring>

#include "facekit/synth/vlm_image.h"
#include "facekit/synth/vlm_types.h"

namespace synth_test {

using velmora::packRGBA;
using velmora::vlmfeature_st;
using velmora::vlmimg_st;

// An image owning its pixels for the length of a test.
struct Image {
  vlmimg_st img{};
  Image(int w, int h) { velmora::VLMImgInit(&img, w, h, nullptr); }
  Image(const Image&) = delete;
  ~Image() { velmora::VLMImgFree(&img); }
  uint32_t& at(int j, int i) { return img.data[i * img.width + j]; }
  void fill(uint32_t w) {
    for (int k = 0; k < img.width * img.height; ++k) img.data[k] = w;
  }
};

// Red 255 j / (w - 1), green 255 i / (h - 1) (or 0 for one row), blue 60.
inline void fillGradient(Image& im) {
  for (int i = 0; i < im.img.height; ++i)
    for (int j = 0; j < im.img.width; ++j) {
      const unsigned r = im.img.width > 1 ? 255u * j / (im.img.width - 1) : 0;
      const unsigned g = im.img.height > 1 ? 255u * i / (im.img.height - 1) : 0;
      im.at(j, i) = packRGBA(r, g, 60, 255);
    }
}

inline void setPoint(float p[2], float x, float y) {
  p[0] = x;
  p[1] = y;
}

// A face-like set: eyes at (0.35, 0.6) and (0.65, 0.6), mouth (0.5, 0.3),
// group 0 a 12-point ring of radius 0.3 about (0.5, 0.5), groups 4 and 5
// rings of radius 0.06 about the eyes, and edges between consecutive ring
// points of group 0 (edgeCount of them).
inline vlmfeature_st faceLikeFeatures(int edgeCount = 6, float dx = 0.0f) {
  vlmfeature_st f;
  std::memset(&f, 0, sizeof f);
  setPoint(f.leftEye, 0.35f + dx, 0.6f);
  setPoint(f.rightEye, 0.65f + dx, 0.6f);
  setPoint(f.mouth, 0.5f + dx, 0.3f);
  const float kPi = 3.14159265f;
  for (int k = 0; k < 12; ++k) {
    const float a = 2 * kPi * k / 12;
    setPoint(f.points[0][k], 0.5f + dx + 0.3f * std::cos(a), 0.5f + 0.3f * std::sin(a));
    setPoint(f.points[4][k], 0.35f + dx + 0.06f * std::cos(a), 0.6f + 0.06f * std::sin(a));
    setPoint(f.points[5][k], 0.65f + dx + 0.06f * std::cos(a), 0.6f + 0.06f * std::sin(a));
  }
  f.count[0] = f.count[4] = f.count[5] = 12;
  f.edgeCount = edgeCount;
  for (int e = 0; e < edgeCount; ++e) {
    std::memcpy(f.edgeFirst[e], f.points[0][e % 12], sizeof f.edgeFirst[e]);
    std::memcpy(f.edgeSecond[e], f.points[0][(e + 1) % 12], sizeof f.edgeSecond[e]);
  }
  return f;
}

inline unsigned byteOf(uint32_t w, int k) { return (w >> (8 * k)) & 255u; }

// True when every byte of a and b differs by at most tolerance.
inline bool texelNear(uint32_t a, uint32_t b, int tolerance) {
  for (int k = 0; k < 4; ++k) {
    const int d = int(byteOf(a, k)) - int(byteOf(b, k));
    if (d > tolerance || d < -tolerance) return false;
  }
  return true;
}

}  // namespace synth_test
