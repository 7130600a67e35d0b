// Sample grids of the head outline model, in patch pixels: the three chin
// grids of mode 0 (relative tables made once per mode call, absolute ones
// per candidate), the side grid along a cheek and the fixed mode-5 grid.
#include <cmath>

#include "facekit/analysis/cal/catmull_rom.h"
#include "facekit/analysis/head.h"

namespace velmora {

namespace {

using Pt = CurvePoint;

Pt pointOf(const float* points, int k) {
  // The outline is closed, so indices wrap both ways; adding kPoints before the second remainder
  // makes -1 the last point instead of a negative index.
  const int i = ((k % head::kPoints) + head::kPoints) % head::kPoints;
  return {points[2 * i], points[2 * i + 1]};
}

}  // namespace

void head::makeRelativeMode0(float a, float b, const float* g, float* table) {
  float points[2 * kPoints];
  // The stored T, S and L are used here, so evalPrepare() or makeDataFromGauge() must have set
  // them.
  makeDataFromGauge2(g, points);
  const float d = std::hypot(points[12] - points[14], points[13] - points[15]);
  for (int i = 0; i < kMode0Rows; ++i) {
    // The span scales with the chin width d and is centred on zero: a = 2 and d = 0.2 start at
    // -0.2. Dividing by the row count leaves the last row one step short of +0.2.
    const float along = -a * d / 2 + static_cast<float>(i) * a * d / kMode0Rows;
    for (int j = 0; j < kMode0Columns; ++j) {
      const float across = -b * d / 2 + static_cast<float>(j) * b * d / kMode0Columns;
      float* out = table + 2 * (i * kMode0Columns + j);
      out[0] = kPatchSide * (T[0] * along + S[0] * across);
      out[1] = kPatchSide * (T[1] * along + S[1] * across);
    }
  }
}

void head::makeAbsoluteMode0(const float* relative, const float* g, float* table) {
  float points[2 * kPoints];
  makeDataFromGauge2(g, points);
  // Only the middle of chin points 6 and 7 is taken from the candidate. Size and direction stay
  // those of the relative table, so candidates are compared at one scale.
  const float cx = kPatchSide * (points[12] + points[14]) * 0.5f;
  const float cy = kPatchSide * (points[13] + points[15]) * 0.5f;
  for (int i = 0; i < kMode0Rows * kMode0Columns; ++i) {
    table[2 * i] = relative[2 * i] + cx;
    table[2 * i + 1] = relative[2 * i + 1] + cy;
  }
}

// The three grids share a centre but cover different shapes, as multiples of the chin width along
// T and S: 2 by 3, 1.6 by 3.6 and 2.4 by 2.4.
void head::makeCoordFromIndex0_(const float* g) { makeRelativeMode0(2.0f, 3.0f, g, gridA); }
void head::makeCoordFromIndex10_(const float* g) { makeRelativeMode0(1.6f, 3.6f, g, gridB); }
void head::makeCoordFromIndex11_(const float* g) { makeRelativeMode0(2.4f, 2.4f, g, gridC); }
// The matching relative table must have been filled first.
void head::makeCoordFromIndex0(const float* g) { makeAbsoluteMode0(gridA, g, absA); }
void head::makeCoordFromIndex10(const float* g) { makeAbsoluteMode0(gridB, g, absB); }
void head::makeCoordFromIndex11(const float* g) { makeAbsoluteMode0(gridC, g, absC); }

void head::makeCoordFromIndex5(int side) {
  float* out = mode5Grid;
  for (int y = 32; y < 32 + kMode5Rows; ++y) {
    for (int c = 0; c < kMode5Columns; ++c) {
      // Side 1 runs from column 24 upwards and the other from 104 downwards, so the two are read
      // as mirror images. They share one table, and each call overwrites it.
      out[0] = static_cast<float>(side == 1 ? 24 + c : 104 - c);
      out[1] = static_cast<float>(y);
      out += 2;
    }
  }
}

void head::makeCoordFromIndex4(int side, float from, float to, const float* g, int width, int height) {
  // The side's two outline segments, walked outward from the face-width point.
  const int segments[2][4] = {{2, 3, 4, 5}, {3, 4, 5, 6}};
  const int mirrored[2][4] = {{11, 10, 9, 8}, {10, 9, 8, 7}};
  const float sign = side == 0 ? 1.0f : -1.0f;
  const int perSegment = kSideSamples / 2;
  for (int i = 0; i < kSideRows; ++i) {
    // Dividing by one less than the row count makes the last row reach exactly to: from -0.1 to
    // 0.1, the first row is at -0.1 and the last at 0.1.
    const float offset = from + static_cast<float>(i) * (to - from) / static_cast<float>(kSideRows - 1);
    float moved[2 * kPoints], points[2 * kPoints];
    for (int k = 0; k < kPoints; ++k) {
      // The whole outline moves in u before it is mapped, with the sign reversed for the second
      // side, so equal offsets move the two cheeks in opposite directions.
      moved[2 * k] = g[2 * k] + sign * offset;
      moved[2 * k + 1] = g[2 * k + 1];
    }
    makeDataFromGauge2(moved, points);
    float* out = sideGrid + 2 * i * kSideSamples;
    for (int s = 0; s < 2; ++s) {
      const int* idx = side == 0 ? segments[s] : mirrored[s];
      const Pt p0 = pointOf(points, idx[0]), p1 = pointOf(points, idx[1]);
      const Pt p2 = pointOf(points, idx[2]), p3 = pointOf(points, idx[3]);
      for (int k = 0; k < perSegment; ++k) {
        // The curve runs between the middle two points, 3 to 4 and then 4 to 5 on side 0.
        // Half-step positions keep the joint from being sampled twice: four samples would lie at
        // 0.125, 0.375, 0.625 and 0.875.
        const Pt q = catmullRom(p0, p1, p2, p3, (static_cast<float>(k) + 0.5f) / static_cast<float>(perSegment));
        out[0] = q.x * static_cast<float>(width);
        out[1] = q.y * static_cast<float>(height);
        out += 2;
      }
    }
  }
}

}  // namespace velmora
