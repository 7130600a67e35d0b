// Records of the make-over: 32-bit images, feature sets, edge lists and the
// deformation map. Coordinates are normalised 0..1 with y growing upwards;
// image rows are stored bottom-up (row 0 is the bottom of the picture).
#pragma once

#include <cstdint>

namespace velmora {

constexpr int kFeatGroups = 6;
constexpr int kFeatGroupPoints = 12;
constexpr int kMaxFeatEdges = 256;

// Pixel words row by row without padding: byte 0 (lowest) red, byte 1 green,
// byte 2 blue, byte 3 alpha. data is malloc'd by the initialisers and
// released by VLMImgFree.
struct vlmimg_st {
  int width;
  int height;
  uint32_t* data;
};

// Feature set: eyes and mouth, six groups of up to 12 points, and the end
// points of up to 256 edges. Only the first count points of a group and the
// first edgeCount edges are meaningful.
struct vlmfeature_st {
  float leftEye[2];
  float rightEye[2];
  float mouth[2];
  int count[kFeatGroups];
  float points[kFeatGroups][kFeatGroupPoints][2];
  int edgeCount;
  float edgeFirst[kMaxFeatEdges][2];
  float edgeSecond[kMaxFeatEdges][2];
};

struct vlmpointref_st {
  int group;
  int point;
};

// The template's edges as references into its point groups.
struct vlmedgelist_st {
  int count;
  vlmpointref_st first[kMaxFeatEdges];
  vlmpointref_st second[kMaxFeatEdges];
};

// The additional-images set of a template. No reader on this system's path
// fills it, so only the empty set (count 0) is supported.
struct vlmaddimgs_st {
  int count;
};

// For every target cell, row by row, the normalised source position to
// sample: cells[2 (i width + j)] = x, cells[2 (i width + j) + 1] = y.
struct vlmdefmap_st {
  int width;
  int height;
  float* cells;
};

inline uint32_t packRGBA(unsigned r, unsigned g, unsigned b, unsigned a) {
  return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16) | (uint32_t(a) << 24);
}
inline unsigned texelByte(uint32_t word, int k) { return (word >> (8 * k)) & 255u; }

}  // namespace velmora
