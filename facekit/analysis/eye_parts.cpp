// The six-point eye outline of one eye: the mean shape fitted in height and
// width with mode 0, then each corner and lid point moved on a pixel grid to
// where its networks, fed on rings around the point, answer highest. Patch
// units (see eye_parts.h); every search keeps the first strictly greatest
// score.
#include "facekit/analysis/eye_parts.h"

#include <cmath>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal_geometry.h"

namespace velmora {

const float kMeanEyeShape[12] = {0.640625f, 0.484375f,  0.578125f, 0.5546875f, 0.4453125f, 0.5546875f,
                                 0.375f,    0.4921875f, 0.453125f, 0.46875f,   0.5546875f, 0.4609375f};

namespace {

constexpr float kPatch = static_cast<float>(kEyePatchSide);
constexpr float kCornerStart = -100.0f;
constexpr float kShapeStart = -10000.0f;

void unit(float dx, float dy, float* out) {
  const float len = std::hypot(dx, dy);
  out[0] = len > 0 ? dx / len : 1.0f;
  out[1] = len > 0 ? dy / len : 0.0f;
}

float rate(const EyeSearch& search, int mode, const float* positions, int count, float dx, float dy,
           std::vector<float>& samples) {
  samples.resize(static_cast<size_t>(count));
  sampleEyeWork(search.work, positions, count, dx, dy, samples.data());
  return rateSamples(search.nets->partMode(mode), samples.data(), count);
}

// One point's network group: a mode and its ring ellipse factors.
struct RingNet {
  int mode;
  float kA, kB;
};

// The circle rings of every network of a group around point k, absolute.
std::vector<std::vector<float>> placeRings(const float* P, int k, const float axis[2], const RingNet* nets, int n) {
  std::vector<std::vector<float>> rings(static_cast<size_t>(n));
  for (int m = 0; m < n; ++m) {
    rings[m].resize(2 * kCircleRingInputs);
    buildCircleRings(axis, nets[m].kA, nets[m].kB, rings[m].data());
    for (int i = 0; i < kCircleRingInputs; ++i) {
      rings[m][2 * i] += P[2 * k] * kPatch;
      rings[m][2 * i + 1] += P[2 * k + 1] * kPatch;
    }
  }
  return rings;
}

float groupScore(const EyeSearch& search, const std::vector<std::vector<float>>& rings, const RingNet* nets, int n,
                 float dx, float dy, std::vector<float>& samples) {
  float score = 1.0f;
  for (int m = 0; m < n; ++m) score *= rate(search, nets[m].mode, rings[m].data(), kCircleRingInputs, dx, dy, samples);
  return score;
}

// A corner search: offsets -8..8 pixels (dy outer, dx inner).
void cornerSearch(EyeSearch& search, int k, const float axis[2], const RingNet* nets) {
  const auto rings = placeRings(search.P, k, axis, nets, 2);
  std::vector<float> samples;
  float best = kCornerStart;
  int bestX = 0, bestY = 0;
  for (int dy = -8; dy <= 8; ++dy) {
    for (int dx = -8; dx <= 8; ++dx) {
      const float v = groupScore(search, rings, nets, 2, static_cast<float>(dx), static_cast<float>(dy), samples);
      if (v > best) {
        best = v;
        bestX = dx;
        bestY = dy;
      }
    }
  }
  search.P[2 * k] += static_cast<float>(bestX) / kPatch;
  search.P[2 * k + 1] += static_cast<float>(bestY) / kPatch;
}

// A lid search: offsets sign i (c, s) + j (-s, c) pixels, i -5..5, j -jr..jr.
void lidSearch(EyeSearch& search, int k, const float axis[2], const RingNet* nets, float sign, int jRange) {
  const auto rings = placeRings(search.P, k, axis, nets, 3);
  const float c = search.axisC, s = search.axisS;
  std::vector<float> samples;
  float best = kCornerStart, bestX = 0, bestY = 0;
  for (int i = -5; i <= 5; ++i) {
    for (int j = -jRange; j <= jRange; ++j) {
      const float dx = sign * static_cast<float>(i) * c - static_cast<float>(j) * s;
      const float dy = sign * static_cast<float>(i) * s + static_cast<float>(j) * c;
      const float v = groupScore(search, rings, nets, 3, dx, dy, samples);
      if (v > best) {
        best = v;
        bestX = dx;
        bestY = dy;
      }
    }
  }
  search.P[2 * k] += bestX / kPatch;
  search.P[2 * k + 1] += bestY / kPatch;
}

// Moves point p away from (f > 1) or toward (f < 1) the line through a, b.
void scaleFromLine(float* p, const float* a, const float* b, float f) {
  float foot[2];
  cal_distToLine2D(p, a, b, foot);
  p[0] = foot[0] + (p[0] - foot[0]) * f;
  p[1] = foot[1] + (p[1] - foot[1]) * f;
}

void turnBack(float* pts, int n, float ux, float uy, int eye) {
  for (int i = 0; i < n; ++i) {
    const float dx = pts[2 * i] - 0.5f, dy = pts[2 * i + 1] - 0.5f;
    if (eye == 0) {
      pts[2 * i] = 0.5f + ux * dx + uy * dy;
      pts[2 * i + 1] = 0.5f + ux * dy - uy * dx;
    } else {
      pts[2 * i] = 0.5f + ux * dx - uy * dy;
      pts[2 * i + 1] = 0.5f + ux * dy + uy * dx;
    }
  }
}

}  // namespace

void eyeCentre(const float P[12], float C[2]) {
  C[0] = (P[2] + P[4] + P[8] + P[10]) / 4;
  C[1] = (P[3] + P[5] + P[9] + P[11]) / 4;
}

void fitEyeShapeHeight(EyeSearch& search) {
  std::vector<float> rel(2 * kShapeRingInputs), placed(2 * kShapeRingInputs), samples;
  buildEyeShapeRings(kMeanEyeShape, rel.data());
  float C[2];
  eyeCentre(kMeanEyeShape, C);
  float best = kShapeStart, bestV = -3, bestSy = 0.2f;
  for (int v = -3; v <= 3; ++v) {
    for (int k = 0; k < 56; ++k) {
      const float sy = 0.20f + 0.02f * static_cast<float>(k);
      const float Z[2] = {C[0], C[1] + static_cast<float>(v) / kPatch};
      placeEyeShapeRings(kMeanEyeShape, rel.data(), Z, 1.0f, sy, placed.data());
      const float out = rate(search, 0, placed.data(), kShapeRingInputs, 0, 0, samples);
      if (out > best) {
        best = out;
        bestV = static_cast<float>(v);
        bestSy = sy;
      }
    }
  }
  for (int i = 0; i < 12; ++i) search.P[i] = kMeanEyeShape[i] + (i % 2 ? bestV / kPatch : 0.0f);
  const float a[2] = {search.P[0], search.P[1]}, b[2] = {search.P[6], search.P[7]};
  for (int k : {1, 2, 4, 5}) scaleFromLine(search.P + 2 * k, a, b, bestSy);
}

void fitEyeShapeWidth(EyeSearch& search) {
  std::vector<float> rel(2 * kShapeRingInputs), placed(2 * kShapeRingInputs), samples;
  buildEyeShapeRings(search.P, rel.data());
  float C[2];
  eyeCentre(search.P, C);
  float best = kShapeStart, bestH = -3, bestSx = 0.7f;
  for (int h = -3; h <= 3; ++h) {
    for (int k = 0; k < 31; ++k) {
      const float sx = 0.70f + 0.02f * static_cast<float>(k);
      const float Z[2] = {C[0] + static_cast<float>(h) / kPatch, C[1]};
      placeEyeShapeRings(search.P, rel.data(), Z, sx, 1.0f, placed.data());
      const float out = rate(search, 0, placed.data(), kShapeRingInputs, 0, 0, samples);
      if (out > best) {
        best = out;
        bestH = static_cast<float>(h);
        bestSx = sx;
      }
    }
  }
  float* P = search.P;
  for (int k = 0; k < 6; ++k) P[2 * k] += bestH / kPatch;
  const float a[2] = {(P[2] + P[4]) / 2, (P[3] + P[5]) / 2}, b[2] = {(P[8] + P[10]) / 2, (P[9] + P[11]) / 2};
  for (int k = 0; k < 6; ++k) scaleFromLine(P + 2 * k, a, b, bestSx);
}

namespace {

// A corner searched with its axis from the eye centre outward.
void refineCorner(EyeSearch& search, int k, const RingNet* nets) {
  float C[2], axis[2];
  eyeCentre(search.P, C);
  unit(search.P[2 * k] - C[0], search.P[2 * k + 1] - C[1], axis);
  cornerSearch(search, k, axis, nets);
}

}  // namespace

void refineInnerCorner(EyeSearch& search) {
  const RingNet nets[2] = {{2, 3.0f, 1.5f}, {3, 1.5f, 3.5f}};
  refineCorner(search, 0, nets);
}

void refineOuterCorner(EyeSearch& search) {
  const RingNet nets[2] = {{5, 3.0f, 3.0f}, {6, 3.0f, 1.5f}};
  refineCorner(search, 3, nets);
}

void refineLidPoints(EyeSearch& search) {
  struct Lid {
    int point, firstMode, from, to;
    float sign;
    int jRange;
  };
  // Axis of each lid point: unit(P[from] - P[to]).
  const Lid lids[4] = {{1, 9, 0, 2, 1.0f, 2}, {2, 13, 1, 3, 1.0f, 3}, {4, 17, 5, 3, -1.0f, 2}, {5, 21, 0, 4, -1.0f, 2}};
  for (const Lid& lid : lids) {
    const float* P = search.P;
    float axis[2];
    unit(P[2 * lid.from] - P[2 * lid.to], P[2 * lid.from + 1] - P[2 * lid.to + 1], axis);
    const RingNet nets[3] = {{lid.firstMode, 2, 2}, {lid.firstMode + 1, 2, 1}, {lid.firstMode + 2, 1, 2}};
    lidSearch(search, lid.point, axis, nets, lid.sign, lid.jRange);
  }
}

void locateFaceParts(EyeSearch& search) {
  prepareEyeWorkImage(search.patch, search.work);
  fitEyeShapeHeight(search);
  fitEyeShapeWidth(search);
  refineInnerCorner(search);
  refineOuterCorner(search);
  refineLidPoints(search);
  buildEyeRegionOutline(search);
  refineRegionInnerPair(search);
  refineRegionOuterPair(search);
  fitRegionUpperArc(search);
  turnBack(search.P, 6, search.ux, search.uy, search.eye);
  turnBack(search.Q, 12, search.ux, search.uy, search.eye);
  finishEyeOutlines(search);
}

}  // namespace velmora
