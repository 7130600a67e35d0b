// The alpha masks of a face model (model_build.h): the face alpha from the
// template's face plane, cut by an eye mask and a mouth mask, the inner
// alpha and the chin alpha with its box. Planes are n x n bytes, rows
// bottom-up; points normalised to the face texture, y upwards. The squares
// divide exactly by 255 in integers.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/analysis/cal/cal_draw.h"
#include "facekit/analysis/cal/cal_filter.h"
#include "facekit/synth/model_build.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/scratch.h"

namespace velmora {
namespace {

constexpr int kEyeBlur = 3, kMouthBlur = 2, kChinBlur = 3;
constexpr float kMouthLower = 0.002f, kChinRaise = 0.002f;
constexpr float kMouthShrink = 0.9f, kChinShrink = 0.91f;
constexpr float kBoxMargin = 0.01f;
constexpr float kChinRadius = 1.5f;
constexpr double kPi = 3.14159265358979323846;

using Point = float[2];

int partCount(const synthParamPart& p) {
  return std::clamp(p.count, 0, synthParamPart::kMaxPoints);
}

size_t planeBytes(int n) { return size_t(n) * size_t(n); }

// A zero plane: the masks are drawn onto it.
uint8_t* newPlane(int n) {
  uint8_t* plane = static_cast<uint8_t*>(scratchTake(planeBytes(n)));
  if (plane) std::memset(plane, 0, planeBytes(n));
  return plane;
}

// A point on the circle about m with radius vector v, a degrees clockwise.
void clockwise(const float m[2], const float v[2], double degrees, float out[2]) {
  const double a = degrees * kPi / 180.0;
  out[0] = float(m[0] + v[0] * std::cos(a) + v[1] * std::sin(a));
  out[1] = float(m[1] - v[0] * std::sin(a) + v[1] * std::cos(a));
}

// Part 0 shrunk towards its centroid and spline-filled.
void fillShrunkOutline(const synthParamPart& outline, float factor, uint8_t* plane, int n) {
  const int count = partCount(outline);
  if (count == 0) return;
  float c[2] = {0, 0};
  for (int k = 0; k < count; ++k) c[0] += outline.points[k][0], c[1] += outline.points[k][1];
  c[0] /= float(count), c[1] /= float(count);
  float pts[synthParamPart::kMaxPoints][2];
  for (int k = 0; k < count; ++k)
    for (int d = 0; d < 2; ++d) pts[k][d] = c[d] + (outline.points[k][d] - c[d]) * factor;
  cal_drawSplineAndFill(count, 2, &pts[0][0], 255, plane, n, n);
}

// Inside the points' bounding box widened by the margin: mask := mask AND cut.
void cutInsideBox(const float (*pts)[2], int count, const uint8_t* cut, uint8_t* mask, int n) {
  float lo[2] = {pts[0][0], pts[0][1]}, hi[2] = {pts[0][0], pts[0][1]};
  for (int k = 1; k < count; ++k)
    for (int d = 0; d < 2; ++d) lo[d] = std::min(lo[d], pts[k][d]), hi[d] = std::max(hi[d], pts[k][d]);
  int a[2], b[2];
  for (int d = 0; d < 2; ++d) {
    a[d] = int(std::clamp(lo[d] - kBoxMargin, 0.0f, 1.0f) * float(n - 1));
    b[d] = int(std::clamp(hi[d] + kBoxMargin, 0.0f, 1.0f) * float(n - 1));
  }
  for (int y = a[1]; y <= b[1]; ++y)
    for (int x = a[0]; x <= b[0]; ++x) mask[int64_t(y) * n + x] &= cut[int64_t(y) * n + x];
}

// Step 2: the two eyes spline-filled and blurred.
void drawEyeMask(const synthParamPart* parts, uint8_t* eyes, int n) {
  for (int p : {kSlotFirstEye, kSlotSecondEye})
    if (partCount(parts[p]) > 0)
      cal_drawSplineAndFill(partCount(parts[p]), 2, &parts[p].points[0][0], 255, eyes, n, n);
  cal_lpf(kEyeBlur, eyes, n, n);
}

// The mouth line's points 0 to 4 then `count` points on an arc below it:
// about the midpoint m of points 0 and 4, radius vector scale (point 4 - m),
// at first + j step degrees clockwise.
struct MouthArc {
  float lower;  // subtracted from the y of the five line points
  float scale;
  double first, step;
  int count;
};

// Steps 3 and 5: the arc spline-filled, cut by the outline shrunk by
// shrink inside the arc's box, then blurred.
bool drawArcMask(const synthParamPart* parts, const MouthArc& arc, float raise, float shrink,
                 int blur, uint8_t* mask, int n) {
  const synthParamPart& m = parts[kSlotMouthLine];
  float pts[12][2];
  for (int k = 0; k < 5; ++k) pts[k][0] = m.points[k][0], pts[k][1] = m.points[k][1] - arc.lower;
  const float mid[2] = {(m.points[0][0] + m.points[4][0]) / 2, (m.points[0][1] + m.points[4][1]) / 2};
  const float v[2] = {arc.scale * (m.points[4][0] - mid[0]), arc.scale * (m.points[4][1] - mid[1])};
  for (int j = 0; j < arc.count; ++j) clockwise(mid, v, arc.first + arc.step * j, pts[5 + j]);
  const int count = 5 + arc.count;
  for (int k = 0; k < count; ++k) pts[k][1] += raise;
  cal_drawSplineAndFill(count, 2, &pts[0][0], 255, mask, n, n);
  uint8_t* cut = newPlane(n);
  if (!cut) return false;
  fillShrunkOutline(parts[kSlotHeadOutline], shrink, cut, n);
  cutInsideBox(pts, count, cut, mask, n);
  scratchGive(cut, planeBytes(n));
  cal_lpf(blur, mask, n, n);
  return true;
}

// Step 3: the mouth and five points below it at 30 to 150 degrees.
bool drawMouthMask(const synthParamPart* parts, uint8_t* mouth, int n) {
  return drawArcMask(parts, MouthArc{kMouthLower, 1.0f, 30.0, 30.0, 5}, 0.0f, kMouthShrink,
                     kMouthBlur, mouth, n);
}

// Step 5: the chin: seven points at 1.5 times the radius, 10 to 170
// degrees, every point raised by 0.002.
bool drawChinMask(const synthParamPart* parts, uint8_t* chin, int n) {
  return drawArcMask(parts, MouthArc{0.0f, kChinRadius, 10.0, 80.0 / 3.0, 7}, kChinRaise,
                     kChinShrink, kChinBlur, chin, n);
}

// The box of the set pixels: bottom = first row, top = last row, left and
// right = the extreme set columns over those rows; each divided by n.
ChinBox chinBoxOf(const uint8_t* chin, int n) {
  int bottom = -1, top = -1, left = n, right = -1;
  for (int y = 0; y < n; ++y) {
    const uint8_t* row = chin + int64_t(y) * n;
    int first = -1, last = -1;
    for (int x = 0; x < n; ++x)
      if (row[x]) {
        if (first < 0) first = x;
        last = x;
      }
    if (first < 0) continue;
    if (bottom < 0) bottom = y;
    top = y;
    left = std::min(left, first);
    right = std::max(right, last);
  }
  if (bottom < 0) return ChinBox{0, 0, 0, 0};
  const float s = float(n);
  return ChinBox{float(left) / s, float(right) / s, float(bottom) / s, float(top) / s};
}

unsigned square255(unsigned v) { return v * v / 255u; }

// Step 4: face and inner alpha from the face, mouth and eye masks.
void combine(uint8_t* A, uint8_t* D, const uint8_t* mouth, const uint8_t* eyes, int64_t count,
             int eyeMode) {
  for (int64_t k = 0; k < count; ++k) {
    const unsigned a = A[k], c = 255u - mouth[k], e = 255u - eyes[k];
    if (eyeMode) {
      if (a <= c) {
        A[k] = uint8_t(square255(a));
        D[k] = uint8_t(square255(std::min(a, e)));
      } else {
        A[k] = D[k] = uint8_t(square255(c));
      }
    } else {
      const unsigned m = a > c ? c : std::min(a, e);
      A[k] = D[k] = uint8_t(square255(m));
    }
  }
}

}  // namespace

int buildFaceAlphaMasks(const synthParamPart* parts, int n, int eyeMode, const uint8_t* faceMask,
                        FaceAlphaMasks* masks, ChinBox* chin) {
  FaceAlphaMasks m{newPlane(n), newPlane(n), newPlane(n), n};
  uint8_t* eyes = newPlane(n);
  uint8_t* mouth = newPlane(n);
  bool ok = m.faceAlpha && m.innerAlpha && m.chinAlpha && eyes && mouth;
  if (ok) {
    std::memcpy(m.faceAlpha, faceMask, size_t(n) * size_t(n));
    // The eye, mouth and chin masks are drawn each on its own plane: three
    // tasks at once.
    bool drawn[3] = {true, false, false};
    parallelRows(3, 1, [&](int begin, int end) {
      for (int task = begin; task < end; ++task) {
        if (task == 0) drawEyeMask(parts, eyes, n);
        if (task == 1) drawn[1] = drawMouthMask(parts, mouth, n);
        if (task == 2) drawn[2] = drawChinMask(parts, m.chinAlpha, n);
      }
    });
    ok = drawn[1] && drawn[2];
  }
  if (ok) {
    combine(m.faceAlpha, m.innerAlpha, mouth, eyes, int64_t(n) * n, eyeMode);
    *chin = chinBoxOf(m.chinAlpha, n);
    *masks = m;
  } else {
    releaseFaceAlphaMasks(&m);
  }
  scratchGive(eyes, planeBytes(n));
  scratchGive(mouth, planeBytes(n));
  return ok;
}

void releaseFaceAlphaMasks(FaceAlphaMasks* masks) {
  const size_t bytes = planeBytes(masks->side);
  scratchGive(masks->faceAlpha, bytes);
  scratchGive(masks->innerAlpha, bytes);
  scratchGive(masks->chinAlpha, bytes);
  *masks = FaceAlphaMasks{nullptr, nullptr, nullptr, 0};
}

}  // namespace velmora
