// Line-pair warp. Line weight (|d| / (distance + 0.03))^2; a point on a
// line takes that line's displacement alone. Positions normalised 0..1, y up.
#include "facekit/synth/line_warp.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "facekit/contract.h"
#include "facekit/limits.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/scratch.h"
#include "facekit/synth/vlm_image.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velmora {
namespace {

constexpr float kWeightConstant = 0.03f;
constexpr float kFaceGapFactor = 1.2f;
// Rows below which a loop stays on one thread.
constexpr int kRowsPerBand = 32;

// One line with what every point evaluation needs.
struct WarpLine {
  float ax, ay, bx, by;  // p segment A -> B
  float dx, dy;          // B - A
  float length, invLength2;
  float q0x, q0y, ex, ey;  // q segment start and Q1 - Q0
};

// Makes the lines of set; a zero-length p segment is left out. Returns the count.
int buildLines(const MLSD* set, WarpLine* lines) {
  int n = 0;
  for (int i = 0; 2 * i + 1 < set->count; ++i) {
    const float* A = set->p[2 * i];
    const float* B = set->p[2 * i + 1];
    WarpLine& l = lines[n];
    l.ax = A[0], l.ay = A[1], l.bx = B[0], l.by = B[1];
    l.dx = B[0] - A[0], l.dy = B[1] - A[1];
    const float len2 = sqr2df(l.dx, l.dy);
    if (!(len2 > 0.0f)) continue;
    l.length = std::sqrt(len2);
    l.invLength2 = 1.0f / len2;
    l.q0x = set->q[2 * i][0], l.q0y = set->q[2 * i][1];
    l.ex = set->q[2 * i + 1][0] - l.q0x, l.ey = set->q[2 * i + 1][1] - l.q0y;
    ++n;
  }
  return n;
}

void morphPoint(const WarpLine* lines, int n, float* x, float* y) {
  const float X = *x, Y = *y;
  float sumX = 0.0f, sumY = 0.0f, sumW = 0.0f;
  for (int i = 0; i < n; ++i) {
    const WarpLine& l = lines[i];
    const float rx = X - l.ax, ry = Y - l.ay;
    const float u = (rx * l.dx + ry * l.dy) * l.invLength2;
    const float v = (rx * l.dy - ry * l.dx) * l.invLength2;
    float distance;
    if (u < 0.0f)
      distance = len2df(rx, ry);
    else if (u > 1.0f)
      distance = len2df(X - l.bx, Y - l.by);
    else
      distance = std::fabs(v) * l.length;
    const float sx = l.q0x + u * l.ex + v * l.ey;
    const float sy = l.q0y + u * l.ey - v * l.ex;
    if (distance <= 0.0f) {
      *x = sx;
      *y = sy;
      return;
    }
    const float w0 = l.length / (distance + kWeightConstant);
    const float w = w0 * w0;
    sumX += w * (sx - X);
    sumY += w * (sy - Y);
    sumW += w;
  }
  if (sumW > 0.0f) {
    *x = X + sumX / sumW;
    *y = Y + sumY / sumW;
  }
}

// Cells a map evaluates at once.
constexpr int kCellGroup = 8;

#if defined(__SSE2__)
// A line with each value in all four lanes, made once per map.
struct LineLanes {
  __m128 ax, ay, bx, by, dx, dy, length, inv, q0x, q0y, ex, ey;
};

LineLanes lanesOf(const WarpLine& l) {
  return LineLanes{_mm_set1_ps(l.ax),     _mm_set1_ps(l.ay),     _mm_set1_ps(l.bx),
                   _mm_set1_ps(l.by),     _mm_set1_ps(l.dx),     _mm_set1_ps(l.dy),
                   _mm_set1_ps(l.length), _mm_set1_ps(l.invLength2), _mm_set1_ps(l.q0x),
                   _mm_set1_ps(l.q0y),    _mm_set1_ps(l.ex),     _mm_set1_ps(l.ey)};
}

// morphPoint for four points side by side: the same operations in the same
// order on each lane, so each lane's result is the one morphPoint gives. A
// lane that meets a line at distance 0 keeps that line's position, as
// morphPoint returns there.
struct FourPoints {
  __m128 X, Y;
  __m128 sumX, sumY, sumW;
  __m128 onLine, lineX, lineY;  // lanes that met a line at distance 0, and where

  FourPoints(const float* xs, const float* ys)
      : X(_mm_loadu_ps(xs)), Y(_mm_loadu_ps(ys)), sumX(_mm_setzero_ps()), sumY(sumX), sumW(sumX),
        onLine(sumX), lineX(sumX), lineY(sumX) {}

  void add(const LineLanes& l) {
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 rx = _mm_sub_ps(X, l.ax), ry = _mm_sub_ps(Y, l.ay);
    const __m128 u = _mm_mul_ps(_mm_add_ps(_mm_mul_ps(rx, l.dx), _mm_mul_ps(ry, l.dy)), l.inv);
    const __m128 v = _mm_mul_ps(_mm_sub_ps(_mm_mul_ps(rx, l.dy), _mm_mul_ps(ry, l.dx)), l.inv);
    const __m128 bx = _mm_sub_ps(X, l.bx), by = _mm_sub_ps(Y, l.by);
    const __m128 toA = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(rx, rx), _mm_mul_ps(ry, ry)));
    const __m128 toB = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(bx, bx), _mm_mul_ps(by, by)));
    const __m128 across = _mm_mul_ps(_mm_and_ps(v, absMask), l.length);
    const __m128 before = _mm_cmplt_ps(u, zero);
    const __m128 after = _mm_andnot_ps(before, _mm_cmpgt_ps(u, one));
    const __m128 distance =
        _mm_or_ps(_mm_and_ps(before, toA),
                  _mm_or_ps(_mm_and_ps(after, toB),
                            _mm_andnot_ps(_mm_or_ps(before, after), across)));
    const __m128 sx = _mm_add_ps(_mm_add_ps(l.q0x, _mm_mul_ps(u, l.ex)), _mm_mul_ps(v, l.ey));
    const __m128 sy = _mm_sub_ps(_mm_add_ps(l.q0y, _mm_mul_ps(u, l.ey)), _mm_mul_ps(v, l.ex));
    const __m128 hits = _mm_andnot_ps(onLine, _mm_cmple_ps(distance, zero));
    lineX = _mm_or_ps(lineX, _mm_and_ps(hits, sx));
    lineY = _mm_or_ps(lineY, _mm_and_ps(hits, sy));
    onLine = _mm_or_ps(onLine, hits);
    const __m128 w0 = _mm_div_ps(l.length, _mm_add_ps(distance, _mm_set1_ps(kWeightConstant)));
    const __m128 w = _mm_mul_ps(w0, w0);
    sumX = _mm_add_ps(sumX, _mm_mul_ps(w, _mm_sub_ps(sx, X)));
    sumY = _mm_add_ps(sumY, _mm_mul_ps(w, _mm_sub_ps(sy, Y)));
    sumW = _mm_add_ps(sumW, w);
  }

  void store(float* xs, float* ys) const {
    const __m128 weighted = _mm_cmpgt_ps(sumW, _mm_setzero_ps());
    const __m128 mx = _mm_add_ps(X, _mm_div_ps(sumX, sumW)), my = _mm_add_ps(Y, _mm_div_ps(sumY, sumW));
    const __m128 outX = _mm_or_ps(_mm_and_ps(weighted, mx), _mm_andnot_ps(weighted, X));
    const __m128 outY = _mm_or_ps(_mm_and_ps(weighted, my), _mm_andnot_ps(weighted, Y));
    _mm_storeu_ps(xs, _mm_or_ps(_mm_and_ps(onLine, lineX), _mm_andnot_ps(onLine, outX)));
    _mm_storeu_ps(ys, _mm_or_ps(_mm_and_ps(onLine, lineY), _mm_andnot_ps(onLine, outY)));
  }
};

// The lines as the cell loop takes them.
struct MapLines {
  const WarpLine* lines;
  const LineLanes* lanes;
  int n;
};

// Eight points, two sets of four through each line in turn (two chains of
// work side by side for the processor).
void morphGroup(const MapLines& m, float* xs, float* ys) {
  FourPoints a(xs, ys), b(xs + 4, ys + 4);
  for (int i = 0; i < m.n; ++i) {
    a.add(m.lanes[i]);
    b.add(m.lanes[i]);
  }
  a.store(xs, ys);
  b.store(xs + 4, ys + 4);
}
#else
struct LineLanes {};
LineLanes lanesOf(const WarpLine&) { return LineLanes{}; }

struct MapLines {
  const WarpLine* lines;
  const LineLanes* lanes;
  int n;
};

void morphGroup(const MapLines& m, float* xs, float* ys) {
  for (int k = 0; k < kCellGroup; ++k) morphPoint(m.lines, m.n, &xs[k], &ys[k]);
}
#endif

// Adds the target -> source lines of the edges and, with EYEFIT, of the two
// closed eye outlines (groups 4 and 5). 0 when a line is refused.
int addWarpLines(MLSD* set, const vlmfeature_st* source, const vlmfeature_st* target,
                 bool eyeFit) {
  for (int k = 0; k < target->edgeCount; ++k) {
    if (!MLSDaddline(set, target->edgeFirst[k][0], target->edgeFirst[k][1],
                     target->edgeSecond[k][0], target->edgeSecond[k][1], source->edgeFirst[k][0],
                     source->edgeFirst[k][1], source->edgeSecond[k][0], source->edgeSecond[k][1]))
      return 0;
  }
  if (!eyeFit) return 1;
  for (int g = 4; g <= 5; ++g)
    for (int i = 0; i < kFeatGroupPoints; ++i) {
      const int j = (i + 1) % kFeatGroupPoints;
      if (!MLSDaddline(set, target->points[g][i][0], target->points[g][i][1],
                       target->points[g][j][0], target->points[g][j][1], source->points[g][i][0],
                       source->points[g][i][1], source->points[g][j][0], source->points[g][j][1]))
        return 0;
    }
  return 1;
}

struct FaceCircle {
  bool present;
  float cx, cy, r;
};

// The circle about the first n group-0 points of both sets, n = the source's count.
FaceCircle faceCircle(const vlmfeature_st* source, const vlmfeature_st* target) {
  const int n = source->count[0];
  if (n <= 0) return {false, 0, 0, 0};
  float cx = 0, cy = 0;
  for (int k = 0; k < n; ++k) {
    cx += source->points[0][k][0] + target->points[0][k][0];
    cy += source->points[0][k][1] + target->points[0][k][1];
  }
  cx /= float(2 * n);
  cy /= float(2 * n);
  float r = 0;
  for (int k = 0; k < n; ++k) {
    r = std::fmax(r, len2df(source->points[0][k][0] - cx, source->points[0][k][1] - cy));
    r = std::fmax(r, len2df(target->points[0][k][0] - cx, target->points[0][k][1] - cy));
  }
  return {true, cx, cy, r};
}

// Cells j..j + kCellGroup - 1 of row i (fewer at the row's end): each
// sends its position through the lines, damped by its face weight; a cell
// of weight 0 or below keeps its own position.
void mapCellGroup(const MapLines& lines, const FaceCircle& circle, bool noGap, int width,
                  int height, int i, int j, float* cell) {
  const int count = std::min(kCellGroup, width - j);
  float x[kCellGroup], y[kCellGroup], weight[kCellGroup];
  bool any = false;
  for (int k = 0; k < kCellGroup; ++k) {
    x[k] = float(std::min(j + k, width - 1)) / float(width), y[k] = float(i) / float(height);
    weight[k] = noGap ? 1.0f
                      : 1.0f - RadialFaceWeight(circle.cx, circle.cy, circle.r,
                                                kFaceGapFactor * circle.r, x[k], y[k]);
    any = any || (k < count && weight[k] > 0.0f);
  }
  float mx[kCellGroup], my[kCellGroup];
  std::memcpy(mx, x, sizeof mx);
  std::memcpy(my, y, sizeof my);
  if (any) morphGroup(lines, mx, my);
  for (int k = 0; k < count; ++k) {
    cell[2 * k] = x[k];
    cell[2 * k + 1] = y[k];
    if (weight[k] <= 0.0f) continue;
    cell[2 * k] = weight[k] * mx[k] + (1.0f - weight[k]) * x[k];
    cell[2 * k + 1] = weight[k] * my[k] + (1.0f - weight[k]) * y[k];
  }
}

}  // namespace

void MLSDinit(MLSD* set) { set->count = 0; }

int MLSDaddcp(MLSD* set, float px, float py, float qx, float qy) {
  if (set->count >= kMaxControlPoints) return 0;
  set->p[set->count][0] = px;
  set->p[set->count][1] = py;
  set->q[set->count][0] = qx;
  set->q[set->count][1] = qy;
  ++set->count;
  return 1;
}

int MLSDaddline(MLSD* set, float p1x, float p1y, float p2x, float p2y, float q1x, float q1y,
                float q2x, float q2y) {
  if (set->count + 2 > kMaxControlPoints) return 0;
  if (!(len2df(p2x - p1x, p2y - p1y) >= kMinWarpLineLength)) return 0;
  MLSDaddcp(set, p1x, p1y, q1x, q1y);
  MLSDaddcp(set, p2x, p2y, q2x, q2y);
  return 1;
}

int FBmorph(const MLSD* set, float* x, float* y) {
  WarpLine lines[kMaxWarpLines];
  morphPoint(lines, buildLines(set, lines), x, y);
  return 0;
}

float RadialFaceWeight(float cx, float cy, float r0, float r1, float x, float y) {
  const float d = len2df(x - cx, y - cy);
  if (d <= r0) return 0.0f;
  if (d >= r1) return 1.0f;
  return (d - r0) / (r1 - r0);
}

int VLMDefMapGen(vlmdefmap_st* map, int width, int height, const vlmfeature_st* source,
                 const vlmfeature_st* target, const bool flags[kTemplateFlagCount]) {
  map->width = 0;
  map->height = 0;
  map->cells = nullptr;
  // Counts come from template files and the analysis: checked here, not assumed.
  if (width < 1 || height < 1 || int64_t(width) * height > kMaxImagePixels ||
      target->edgeCount < 0 || target->edgeCount > source->edgeCount ||
      source->edgeCount > kMaxFeatEdges || source->count[0] < 0 ||
      source->count[0] > kFeatGroupPoints)
    return 0;
  MLSD* set = static_cast<MLSD*>(std::malloc(sizeof(MLSD)));
  WarpLine* lines = static_cast<WarpLine*>(std::malloc(sizeof(WarpLine) * kMaxWarpLines));
  LineLanes* lanes = new (std::nothrow) LineLanes[kMaxWarpLines];
  const size_t cellBytes = sizeof(float) * 2 * size_t(width) * size_t(height);
  float* cells = static_cast<float*>(scratchTake(cellBytes));
  int ok = set && lines && lanes && cells;
  if (ok) {
    MLSDinit(set);
    ok = addWarpLines(set, source, target, flags[kFlagEyeFit]);
  }
  if (ok) {
    const int n = buildLines(set, lines);
    for (int k = 0; k < n; ++k) lanes[k] = lanesOf(lines[k]);
    const MapLines mapLines{lines, lanes, n};
    const FaceCircle circle = faceCircle(source, target);
    const bool noGap = flags[kFlagNoFaceGap] || !circle.present;
    parallelRows(height, kRowsPerBand, [&](int begin, int end) {
      for (int i = begin; i < end; ++i)
        for (int j = 0; j < width; j += kCellGroup)
          mapCellGroup(mapLines, circle, noGap, width, height, i, j,
                       cells + 2 * (int64_t(i) * width + j));
    });
    map->width = width;
    map->height = height;
    map->cells = cells;
    cells = nullptr;
  }
  std::free(set);
  std::free(lines);
  delete[] lanes;
  scratchGive(cells, cellBytes);
  return ok;
}

void VLMDefMapFree(vlmdefmap_st* map) {
  scratchGive(map->cells, sizeof(float) * 2 * size_t(map->width) * size_t(map->height));
  map->cells = nullptr;
}

int VLMDeformImg(vlmimg_st* image, const vlmdefmap_st* map) {
  if (!map->cells) return 1;
  if (map->width != image->width || map->height != image->height) return 0;
  vlmimg_st out;
  if (!VLMImgInit(&out, image->width, image->height, nullptr)) return 0;
  const int width = image->width, height = image->height;
  const float w = float(width), h = float(height);
  parallelRows(height, kRowsPerBand, [&](int begin, int end) {
    for (int i = begin; i < end; ++i)
      for (int j = 0; j < width; ++j) {
        const int64_t k = int64_t(i) * width + j;
        const float sx = map->cells[2 * k] * w, sy = map->cells[2 * k + 1] * h;
        // A cell that samples its own texel, away from the last row and
        // column, gets that texel: the sampler's weights are 0 there.
        const bool own = sx == float(j) && sy == float(i) && j < width - 1 && i < height - 1;
        out.data[k] = own ? image->data[k] : VLMSampleBilinear(image, sx, sy);
      }
  });
  VLMImgFree(image);
  *image = out;
  return 1;
}

}  // namespace velmora
