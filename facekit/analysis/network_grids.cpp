// The analysis's network sampling grids (see network_grids.h): face-frame
// grids of the mouth and brow searches, the eye patch with its filtered
// working copy, and the ring patterns of the part networks in patch pixels.
#include "facekit/analysis/network_grids.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/cal_lanes.h"
#include "facekit/analysis/cal/catmull_rom.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/cal/pixel_pairs_avx2.h"  // eight eye-patch samples a step where AVX2 runs
#include "facekit/analysis/neural_network3.h"
#include "facekit/contract.h"

#ifdef __SSE2__
#include <emmintrin.h>  // four eye-patch samples a step
#endif

namespace velmora {

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kPatch = static_cast<float>(kEyePatchSide);

// A point M + L (a u + b n) of the eye-line frame.
void framePoint(const EyeLineFrame& f, float a, float b, float* out) {
  out[0] = f.mx + f.length * (a * f.ux + b * f.nx);
  out[1] = f.my + f.length * (a * f.uy + b * f.ny);
}

void mouthGrid(const EyeLineFrame& frame, const float offset[2], float start, float step, float* grid) {
  for (int r = 0; r < kMouthGridSide; ++r)
    for (int c = 0; c < kMouthGridSide; ++c)
      framePoint(frame, offset[0] + start + static_cast<float>(c) * step,
                 offset[1] + start + static_cast<float>(r) * step, grid + 2 * (r * kMouthGridSide + c));
}

CurvePoint shapePoint(const float* shape, int k, int n) {
  const int i = ((k % n) + n) % n;
  return {shape[2 * i], shape[2 * i + 1]};
}

// The axes of an eye shape: a = unit(P0 - P3), its centre the lid mean.
void shapeFrame(const float shape[12], float* a, float* centre) {
  const float dx = shape[0] - shape[6], dy = shape[1] - shape[7];
  const float len = std::hypot(dx, dy);
  a[0] = len > 0 ? dx / len : 1.0f;
  a[1] = len > 0 ? dy / len : 0.0f;
  centre[0] = (shape[2] + shape[4] + shape[8] + shape[10]) / 4;
  centre[1] = (shape[3] + shape[5] + shape[9] + shape[11]) / 4;
}

int runStart(int n, int runs, int k) {
  return static_cast<int>(static_cast<float>(n) / static_cast<float>(runs) * static_cast<float>(k) + 0.5f);
}

// Samples a closed or bounded chain of control points in `runs` runs over
// n samples: run k covers the segment from point k to k + 1.
// The Hermite weights of those n samples, in order, and the weights of
// every arc ring's samples (the arc search samples them for every
// candidate).
std::vector<HermiteWeights> runWeights(int n, int runs) {
  std::vector<HermiteWeights> weights;
  for (int k = 0; k < runs; ++k) {
    const int from = runStart(n, runs, k), to = runStart(n, runs, k + 1), len = to - from;
    for (int m = 0; m < len; ++m) weights.push_back(hermiteWeights((static_cast<float>(m) + 0.5f) / static_cast<float>(len)));
  }
  return weights;
}

constexpr int kArcRuns = 5;

const std::vector<HermiteWeights>& arcRingWeights(int ring) {
  static const std::vector<std::vector<HermiteWeights>> weights = [] {
    std::vector<std::vector<HermiteWeights>> all;
    for (int i = 0; i < kArcRings; ++i) all.push_back(runWeights(arcRingPoints(i), kArcRuns));
    return all;
  }();
  return weights[static_cast<size_t>(ring)];
}

// As above with the weights of the n samples given (runWeights(n, runs)).
template <class PointAt>
float* sampleRuns(int n, int runs, PointAt pointAt, const HermiteWeights* weights, float* out) {
  for (int k = 0; k < runs; ++k) {
    const int from = runStart(n, runs, k), to = runStart(n, runs, k + 1), len = to - from;
    for (int m = 0; m < len; ++m) {
      const CurvePoint q = catmullRomAt(pointAt(k - 1), pointAt(k), pointAt(k + 1), pointAt(k + 2), *weights++);
      out[0] = q.x;
      out[1] = q.y;
      out += 2;
    }
  }
  return out;
}

template <class PointAt>
float* sampleRuns(int n, int runs, PointAt pointAt, float* out) {
  return sampleRuns(n, runs, pointAt, runWeights(n, runs).data(), out);
}

}  // namespace

EyeLineFrame makeEyeLineFrame(const float eyes[4]) {
  EyeLineFrame f{};
  f.mx = (eyes[0] + eyes[2]) / 2;
  f.my = (eyes[1] + eyes[3]) / 2;
  const float dx = eyes[0] - eyes[2], dy = eyes[1] - eyes[3];
  f.length = std::hypot(dx, dy);
  VL_REQUIRE(f.length > 0, "eyes coincide at (%g, %g)", eyes[0], eyes[1]);
  f.ux = f.length > 0 ? dx / f.length : 1.0f;
  f.uy = f.length > 0 ? dy / f.length : 0.0f;
  f.nx = -f.uy;
  f.ny = f.ux;
  return f;
}

void makeNarrowSampleGrid(const EyeLineFrame& frame, const float offset[2], float* grid) {
  mouthGrid(frame, offset, -0.75f, 3.0f / 128.0f, grid);
}

void makeWideSampleGrid(const EyeLineFrame& frame, const float offset[2], float* grid) {
  mouthGrid(frame, offset, -1.0f, 1.0f / 32.0f, grid);
}

void makeBrowSelectorGrid(const EyeLineFrame& frame, float* grid) {
  const float L = frame.length;
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      const float a = L / 32 * static_cast<float>(c) - L, b = L / 32 * static_cast<float>(r) - L;
      float* out = grid + 2 * (r * 64 + c);
      out[0] = frame.mx + a * frame.ux + b * frame.nx;
      out[1] = frame.my + a * frame.uy + b * frame.ny;
    }
  }
}

void makeBrowPatchGrid(const EyeLineFrame& frame, int eye, const float candidate[2], float* grid) {
  VL_REQUIRE(eye == 0 || eye == 1, "eye %d", eye);
  const float L = frame.length, step = L / 32;
  const float side = eye == 0 ? 1.0f : -1.0f;  // the second eye's columns run the other way
  const float x0 = candidate[0] - side * (L / 2) * frame.ux - (L / 2) * frame.nx;
  const float y0 = candidate[1] - side * (L / 2) * frame.uy - (L / 2) * frame.ny;
  for (int j = 0; j < kBrowPatchSide; ++j) {
    for (int m = 0; m < kBrowPatchSide; ++m) {
      const float along = side * step * static_cast<float>(m), up = step * static_cast<float>(j);
      float* out = grid + 2 * (j * kBrowPatchSide + m);
      out[0] = x0 + up * frame.nx + along * frame.ux;
      out[1] = y0 + up * frame.ny + along * frame.uy;
    }
  }
}

void sampleGreyGrid(const unsigned char* grey, int side, const float* grid, int count, float* out) {
  VL_REQUIRE(grey && side >= 1 && count >= 0, "grey %p side %d count %d", (const void*)grey, side, count);
  cal_interpoPoints(grey, side, side, grid, count, static_cast<float>(side), out);
  for (int i = 0; i < count; ++i) out[i] /= 255.0f;
}

void sampleGreyCells(const uint32_t* cells, int side, const float* grid, int count, float* out) {
  VL_REQUIRE(cells && side >= 1 && count >= 0, "cells %p side %d count %d", (const void*)cells, side, count);
  cal_interpoCellPoints(cells, side, side, grid, count, static_cast<float>(side), out);
  for (int i = 0; i < count; ++i) out[i] /= 255.0f;
}

float rateSamples(NeuralNetwork3* net, const float* samples, int count) {
  VL_REQUIRE(net && count <= net->inputLayer.nodeCount, "count %d of %d inputs", count,
             net ? net->inputLayer.nodeCount : -1);
  if (net->inputLayer.values) std::memcpy(net->inputLayer.values, samples, sizeof(float) * static_cast<size_t>(count));
  net->FeedForward();
  return net->GetOutput(0);
}

void cutEyePatch(const unsigned char* grey512, const float eye[2], float ux, float uy, int which,
                 unsigned char* patch) {
  VL_REQUIRE(which == 0 || which == 1, "eye %d", which);
  const float ex = 512 * eye[0], ey = 512 * eye[1];
  const float side = which == 0 ? -1.0f : 1.0f;  // the first eye's patch is mirrored
  for (int r = 0; r < kEyePatchSide; ++r) {
    for (int c = 0; c < kEyePatchSide; ++c) {
      const float along = side * static_cast<float>(c - 64), up = static_cast<float>(r - 64);
      const int x = clampIndex(truncatedPixel(ex + ux * along - uy * up), 512);
      const int y = clampIndex(truncatedPixel(ey + uy * along + ux * up), 512);
      patch[r * kEyePatchSide + c] = grey512[y * 512 + x];
    }
  }
}

void prepareEyeWorkImage(const unsigned char* patch, unsigned char* work) {
  std::memcpy(work, patch, kEyePatchPixels);
  cal_lpf(1, work, kEyePatchSide, kEyePatchSide);
  NrmImg8(work, kEyePatchPixels);
}

namespace {

// The division by 255 of every sample value, as a table of the quotients.
struct Quotients {
  float v[256];
  Quotients() {
    for (int i = 0; i < 256; ++i) v[i] = static_cast<float>(i) / 255.0f;
  }
};
const Quotients kQuotients;

// A sixteenth position limited to the patch: negatives (and NaN) read as 0,
// and past the last pixel every fraction reads that pixel alone, so the
// limit 2,047 changes no sample.
inline int sixteenths(float v) {
  v = v > 0 ? v : 0.0f;
  return static_cast<int>(v < 2047.0f ? v : 2047.0f);
}

}  // namespace

namespace {

// One sample: ccal_interpo4 over the 128 x 128 work image at sixteenth
// positions (x, y) already limited to the patch.
inline int eyeSample(const unsigned char* work, int x, int y) {
  constexpr int kLast = kEyePatchSide - 1;
  const int ix = x >> 4, iy = y >> 4, fx = x & 15, fy = y & 15;
  const int ix1 = ix + (ix < kLast), iy1 = iy + (iy < kLast);
  const unsigned char* r0 = work + iy * kEyePatchSide;
  const unsigned char* r1 = work + iy1 * kEyePatchSide;
  const int s = (16 - fy) * ((16 - fx) * r0[ix] + fx * r0[ix1]) + fy * (fx * r1[ix1] + (16 - fx) * r1[ix]);
  return (s >> 8) & 255;
}

#ifdef __SSE2__
// Four samples: the same positions, limits and integer weights (every
// product stays below 2^16, so 16-bit lane products are exact), and the
// quotient by 255 as the table holds it.
inline void eyeSamples4(const unsigned char* work, const float* positions, __m128 dx, __m128 dy, float* out) {
  const __m128 p0 = _mm_loadu_ps(positions), p1 = _mm_loadu_ps(positions + 4);
  const __m128 px = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0));
  const __m128 py = _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1));
  const __m128 sixteen = _mm_set1_ps(16.0f), limit = _mm_set1_ps(2047.0f);
  const __m128i x = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(sixteen, _mm_add_ps(px, dx)), _mm_setzero_ps()), limit));
  const __m128i y = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(_mm_mul_ps(sixteen, _mm_add_ps(py, dy)), _mm_setzero_ps()), limit));
  const __m128i last = _mm_set1_epi32(kEyePatchSide - 1), fifteen = _mm_set1_epi32(15), full = _mm_set1_epi32(16);
  const __m128i ix = _mm_srai_epi32(x, 4), iy = _mm_srai_epi32(y, 4);
  const __m128i fx = _mm_and_si128(x, fifteen), fy = _mm_and_si128(y, fifteen);
  const __m128i iy1 = _mm_sub_epi32(iy, _mm_cmplt_epi32(iy, last));
  // Both pixels of a cell row in one 16-bit read at column min(ix, 126):
  // the low byte is column ix (when ix <= 126), the high byte column
  // ix + 1, or on the last column that column for both (ccal_interpo4 reads
  // the last column twice there).
  const __m128i column = _mm_min_epi16(ix, _mm_set1_epi32(kEyePatchSide - 2));
  const __m128i inside = _mm_cmpeq_epi32(ix, column);
  alignas(16) int at[2][4];
  _mm_store_si128(reinterpret_cast<__m128i*>(at[0]), _mm_add_epi32(_mm_slli_epi32(iy, 7), column));
  _mm_store_si128(reinterpret_cast<__m128i*>(at[1]), _mm_add_epi32(_mm_slli_epi32(iy1, 7), column));
  auto pair = [&](int index) {
    uint16_t v;
    std::memcpy(&v, work + index, sizeof v);
    return static_cast<int>(v);
  };
  const __m128i byte = _mm_set1_epi32(255);
  __m128i left[2], right[2];
  for (int r = 0; r < 2; ++r) {
    const __m128i w = _mm_setr_epi32(pair(at[r][0]), pair(at[r][1]), pair(at[r][2]), pair(at[r][3]));
    right[r] = _mm_srli_epi32(w, 8);
    left[r] = _mm_or_si128(_mm_and_si128(inside, _mm_and_si128(w, byte)), _mm_andnot_si128(inside, right[r]));
  }
  const __m128i v00 = left[0], v01 = right[0], v10 = left[1], v11 = right[1];
  const __m128i gx = _mm_sub_epi32(full, fx), gy = _mm_sub_epi32(full, fy);
  const __m128i top = _mm_add_epi32(_mm_mullo_epi16(gx, v00), _mm_mullo_epi16(fx, v01));
  const __m128i bottom = _mm_add_epi32(_mm_mullo_epi16(fx, v11), _mm_mullo_epi16(gx, v10));
  const __m128i sum = _mm_add_epi32(_mm_mullo_epi16(gy, top), _mm_mullo_epi16(fy, bottom));
  const __m128i q = _mm_and_si128(_mm_srli_epi32(sum, 8), _mm_set1_epi32(255));
  _mm_storeu_ps(out, _mm_div_ps(_mm_cvtepi32_ps(q), _mm_set1_ps(255.0f)));
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// The sixteenth positions of eight points shifted by (dx, dy), limited to
// the patch as sixteenths() limits them.
__attribute__((target("avx2"))) inline void sixteenths8(const float* positions, __m256 dx, __m256 dy, __m256i* x,
                                                        __m256i* y) {
  const __m256 sixteen = _mm256_set1_ps(16.0f), limit = _mm256_set1_ps(2047.0f), zero = _mm256_setzero_ps();
  __m256 px, py;
  splitPoints8(positions, &px, &py);
  *x = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(sixteen, _mm256_add_ps(px, dx)), zero), limit));
  *y = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(_mm256_mul_ps(sixteen, _mm256_add_ps(py, dy)), zero), limit));
}

// Eight samples from their cell words (cal_bilinearCells' packing) and
// sixteenth positions: the row pairs weighted byte by byte (16 - fx, fx)
// into 16-bit sums, those by (16 - fy, fy) into one 32-bit sum, every sum
// below 2^16 as in eyeSample; then the quotient by 255.
__attribute__((target("avx2"))) inline __m256 cellSamples8(__m256i cell, __m256i x, __m256i y) {
  const __m256i fifteen = _mm256_set1_epi32(15), full = _mm256_set1_epi32(16);
  const __m256i fx = _mm256_and_si256(x, fifteen), fy = _mm256_and_si256(y, fifteen);
  const __m256i pairX = _mm256_or_si256(_mm256_sub_epi32(full, fx), _mm256_slli_epi32(fx, 8));
  const __m256i rows = _mm256_maddubs_epi16(cell, _mm256_or_si256(pairX, _mm256_slli_epi32(pairX, 16)));
  const __m256i sum = _mm256_madd_epi16(rows, _mm256_or_si256(_mm256_sub_epi32(full, fy), _mm256_slli_epi32(fy, 16)));
  return _mm256_div_ps(_mm256_cvtepi32_ps(_mm256_srli_epi32(sum, 8)), _mm256_set1_ps(255.0f));
}

// Eight samples a step from the work image: each sample's cell word put
// together from two 16-bit reads (the last column read twice, as
// ccal_interpo4 reads it), then cellSamples8. ensures: out[0 .. returned
// count) written; the count is `count` rounded down to a multiple of eight.
__attribute__((target("avx2"))) int eyeSamples8(const unsigned char* work, const float* positions, int count, float dx,
                                                float dy, float* out) {
  const __m256 vdx = _mm256_set1_ps(dx), vdy = _mm256_set1_ps(dy);
  const __m256i last = _mm256_set1_epi32(kEyePatchSide - 1), lastPair = _mm256_set1_epi32(kEyePatchSide - 2);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i x, y;
    sixteenths8(positions + 2 * i, vdx, vdy, &x, &y);
    const __m256i ix = _mm256_srai_epi32(x, 4), iy = _mm256_srai_epi32(y, 4);
    const __m256i iy1 = _mm256_sub_epi32(iy, _mm256_cmpgt_epi32(last, iy));
    const __m256i column = _mm256_min_epi32(ix, lastPair);
    const __m256i inside = _mm256_cmpeq_epi32(ix, column);
    __m256i pairs[2];
    for (int r = 0; r < 2; ++r) {
      const __m256i w = pixelPairs8(work, _mm256_add_epi32(_mm256_slli_epi32(r ? iy1 : iy, 7), column), kEyePatchPixels);
      const __m256i right = _mm256_srli_epi32(w, 8);
      pairs[r] = _mm256_blendv_epi8(_mm256_or_si256(right, _mm256_slli_epi32(right, 8)), w, inside);
    }
    const __m256i cell = _mm256_or_si256(pairs[0], _mm256_slli_epi32(pairs[1], 16));
    _mm256_storeu_ps(out + i, cellSamples8(cell, x, y));
  }
  return i;
}
#endif

}  // namespace

void sampleEyeWork(const unsigned char* work, const float* positions, int count, float dx, float dy,
                   float* out) {
  // ccal_interpo4 over the 128 x 128 work image, the same arithmetic.
  int i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (cal_wideLanesInUse()) i = eyeSamples8(work, positions, count, dx, dy, out);
#endif
#ifdef __SSE2__
  const __m128 vdx = _mm_set1_ps(dx), vdy = _mm_set1_ps(dy);
  for (; i + 4 <= count; i += 4) eyeSamples4(work, positions + 2 * i, vdx, vdy, out + i);
#endif
  for (; i < count; ++i) {
    const int x = sixteenths(16 * (positions[2 * i] + dx)), y = sixteenths(16 * (positions[2 * i + 1] + dy));
    out[i] = kQuotients.v[eyeSample(work, x, y)];
  }
}

namespace {

// One sample from a cell word (eyeSample's sum over the four packed
// pixels).
inline int cellSample(uint32_t cell, int x, int y) {
  const int fx = x & 15, fy = y & 15;
  const int v00 = cell & 255, v01 = (cell >> 8) & 255, v10 = (cell >> 16) & 255, v11 = cell >> 24;
  const int s = (16 - fy) * ((16 - fx) * v00 + fx * v01) + fy * (fx * v11 + (16 - fx) * v10);
  return (s >> 8) & 255;
}

#if defined(__x86_64__) || defined(__i386__)
// Eight samples a step from the cells: one 32-bit read per sample.
// ensures: out[0 .. returned count) written; the count is `count` rounded
// down to a multiple of eight.
__attribute__((target("avx2"))) int eyeCellSamples8(const uint32_t* cells, const float* positions, int count,
                                                    float dx, float dy, float* out) {
  const __m256 vdx = _mm256_set1_ps(dx), vdy = _mm256_set1_ps(dy);
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    __m256i x, y;
    sixteenths8(positions + 2 * i, vdx, vdy, &x, &y);
    const __m256i at = _mm256_add_epi32(_mm256_slli_epi32(_mm256_srai_epi32(y, 4), 7), _mm256_srai_epi32(x, 4));
    const __m256i cell = _mm256_i32gather_epi32(reinterpret_cast<const int*>(cells), at, 4);
    _mm256_storeu_ps(out + i, cellSamples8(cell, x, y));
  }
  return i;
}
#endif

}  // namespace

void sampleEyeCells(const uint32_t* cells, const float* positions, int count, float dx, float dy, float* out) {
  int i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (cal_wideLanesInUse()) i = eyeCellSamples8(cells, positions, count, dx, dy, out);
#endif
  for (; i < count; ++i) {
    const int x = sixteenths(16 * (positions[2 * i] + dx)), y = sixteenths(16 * (positions[2 * i + 1] + dy));
    out[i] = kQuotients.v[cellSample(cells[(y >> 4) * kEyePatchSide + (x >> 4)], x, y)];
  }
}

namespace {

// The sixteenth positions of a coordinate at every whole-pixel shift
// -reach..reach; true when they step by exactly one pixel and the last
// cell still has its second column or row inside the patch (then every
// shift reads the cell the first one reads, moved by the shift).
bool shiftedSixteenths(float v, int reach, int* out) {
  const int n = 2 * reach + 1;
  for (int k = 0; k < n; ++k) out[k] = sixteenths(16 * (v + static_cast<float>(k - reach)));
  for (int k = 1; k < n; ++k)
    if (out[k] != out[0] + 16 * k) return false;
  return (out[n - 1] >> 4) < kEyePatchSide - 1;
}

}  // namespace

void sampleEyeWorkShifts(const unsigned char* work, const float* positions, int count, int reach, float* out) {
  VL_REQUIRE(work && positions && count >= 0 && reach >= 0 && reach <= 64, "count %d reach %d", count, reach);
  const int n = 2 * reach + 1;
  const size_t stride = static_cast<size_t>(count);
  int xs[129], ys[129];
  for (int i = 0; i < count; ++i) {
    const bool rowsRegular = shiftedSixteenths(positions[2 * i + 1], reach, ys);
    const bool columnsRegular = shiftedSixteenths(positions[2 * i], reach, xs);
    for (int r = 0; r < n; ++r) {
      float* o = out + static_cast<size_t>(r) * n * stride + static_cast<size_t>(i);
      int dx = 0;
#ifdef __SSE2__
      if (rowsRegular && columnsRegular) {
        // Sixteen shifts of a row of cells at once: one cell fraction,
        // consecutive columns; every 16-bit product and sum stays below 2^16.
        const int fx = xs[0] & 15, fy = ys[r] & 15;
        const unsigned char* r0 = work + (ys[r] >> 4) * kEyePatchSide + (xs[0] >> 4);
        const unsigned char* r1 = r0 + kEyePatchSide;
        const __m128i gx = _mm_set1_epi16(static_cast<short>(16 - fx)), hx = _mm_set1_epi16(static_cast<short>(fx));
        const __m128i gy = _mm_set1_epi16(static_cast<short>(16 - fy)), hy = _mm_set1_epi16(static_cast<short>(fy));
        const __m128i zero = _mm_setzero_si128();
        const __m128 q255 = _mm_set1_ps(255.0f);
        for (; dx + 16 <= n; dx += 16) {
          auto bytes = [&](const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + dx)); };
          const __m128i a = bytes(r0), b = bytes(r0 + 1), c = bytes(r1), d = bytes(r1 + 1);
          alignas(16) float values[16];
          for (int half = 0; half < 2; ++half) {
            auto wide = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
            const __m128i top = _mm_add_epi16(_mm_mullo_epi16(gx, wide(a)), _mm_mullo_epi16(hx, wide(b)));
            const __m128i bottom = _mm_add_epi16(_mm_mullo_epi16(hx, wide(d)), _mm_mullo_epi16(gx, wide(c)));
            const __m128i q = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(gy, top), _mm_mullo_epi16(hy, bottom)), 8);
            _mm_store_ps(values + 8 * half, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpacklo_epi16(q, zero)), q255));
            _mm_store_ps(values + 8 * half + 4, _mm_div_ps(_mm_cvtepi32_ps(_mm_unpackhi_epi16(q, zero)), q255));
          }
          for (int k = 0; k < 16; ++k) o[static_cast<size_t>(dx + k) * stride] = values[k];
        }
      }
#endif
      for (; dx < n; ++dx) o[static_cast<size_t>(dx) * stride] = kQuotients.v[eyeSample(work, xs[dx], ys[r])];
    }
  }
}

int shapeRingPoints(int ring) { return 8 * (ring + 1); }
int circleRingPoints(int ring) { return static_cast<int>(static_cast<float>(ring + 1) * kPi + 0.5f); }
int fanRingPoints(int ring) { return 16 + static_cast<int>(static_cast<float>(ring) * 2.0869565f + 0.5f); }
int arcRingPoints(int ring) { return 24 + static_cast<int>(static_cast<float>(ring) * 1.2903225f + 0.5f); }

void buildEyeShapeRings(const float shape[12], float* rel) {
  float a[2], C[2];
  shapeFrame(shape, a, C);
  float* out = rel;
  for (int i = 1; i <= kShapeRings; ++i) {
    const float f = 0.05f + static_cast<float>(i - 1) * 1.95f / 19.0f;
    float scaled[12];
    for (int k = 0; k < 6; ++k) {
      scaled[2 * k] = C[0] + (shape[2 * k] - C[0]) * f;
      scaled[2 * k + 1] = C[1] + (shape[2 * k + 1] - C[1]) * f;
    }
    float* start = out;
    out = sampleRuns(shapeRingPoints(i - 1), 6, [&](int k) { return shapePoint(scaled, k, 6); }, out);
    for (float* p = start; p < out; p += 2) {
      const float qx = (p[0] - C[0]) * kPatch, qy = (p[1] - C[1]) * kPatch;
      p[0] = qx * a[0] + qy * a[1];
      p[1] = qx * -a[1] + qy * a[0];
    }
  }
}

namespace {

#if defined(__x86_64__) || defined(__i386__)
// Four points a step of placeEyeShapeRings: the two-point step's
// operations in both halves. ensures: out for points [0, returned count),
// the count rounded down to a multiple of four.
__attribute__((target("avx2"))) int placeShapeRings4(const float* rel, const float a[2], float zx, float zy, float sx,
                                                     float sy, float* out) {
  const __m256 scale = _mm256_setr_ps(sx, sy, sx, sy, sx, sy, sx, sy), z = _mm256_setr_ps(zx, zy, zx, zy, zx, zy, zx, zy);
  const __m256 alongX = _mm256_setr_ps(a[0], a[1], a[0], a[1], a[0], a[1], a[0], a[1]);
  const __m256 alongY = _mm256_setr_ps(-a[1], a[0], -a[1], a[0], -a[1], a[0], -a[1], a[0]);
  int i = 0;
  for (; i + 4 <= kShapeRingInputs; i += 4) {
    const __m256 xy = _mm256_mul_ps(scale, _mm256_loadu_ps(rel + 2 * i));
    const __m256 xx = _mm256_shuffle_ps(xy, xy, _MM_SHUFFLE(2, 2, 0, 0)), yy = _mm256_shuffle_ps(xy, xy, _MM_SHUFFLE(3, 3, 1, 1));
    _mm256_storeu_ps(out + 2 * i, _mm256_add_ps(_mm256_add_ps(z, _mm256_mul_ps(xx, alongX)), _mm256_mul_ps(yy, alongY)));
  }
  return i;
}
#endif

}  // namespace

void placeEyeShapeRings(const float shape[12], const float* rel, const float centre[2], float sx, float sy,
                        float* out) {
  float a[2], C[2];
  shapeFrame(shape, a, C);
  const float zx = centre[0] * kPatch, zy = centre[1] * kPatch;
  int i = 0;
#if defined(__x86_64__) || defined(__i386__)
  if (cal_wideLanesInUse()) i = placeShapeRings4(rel, a, zx, zy, sx, sy, out);
#endif
#ifdef __SSE2__
  // Two points a step: (zx + x a.x) - y a.y is (zx + x a.x) + y (-a.y)
  // exactly, so both coordinates take one form.
  const __m128 scale = _mm_setr_ps(sx, sy, sx, sy), z = _mm_setr_ps(zx, zy, zx, zy);
  const __m128 alongX = _mm_setr_ps(a[0], a[1], a[0], a[1]), alongY = _mm_setr_ps(-a[1], a[0], -a[1], a[0]);
  for (; i + 2 <= kShapeRingInputs; i += 2) {
    const __m128 xy = _mm_mul_ps(scale, _mm_loadu_ps(rel + 2 * i));
    const __m128 xx = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(2, 2, 0, 0)), yy = _mm_shuffle_ps(xy, xy, _MM_SHUFFLE(3, 3, 1, 1));
    _mm_storeu_ps(out + 2 * i, _mm_add_ps(_mm_add_ps(z, _mm_mul_ps(xx, alongX)), _mm_mul_ps(yy, alongY)));
  }
#endif
  for (; i < kShapeRingInputs; ++i) {
    const float x = sx * rel[2 * i], y = sy * rel[2 * i + 1];
    out[2 * i] = zx + x * a[0] - y * a[1];
    out[2 * i + 1] = zy + x * a[1] + y * a[0];
  }
}

void buildCircleRings(const float axis[2], float kA, float kB, float* out) {
  const float bx = -axis[1], by = axis[0];
  for (int i = 0; i < kCircleRings; ++i) {
    const int n = circleRingPoints(i);
    const float r = static_cast<float>(i + 1) / 512.0f;
    for (int j = 0; j < n; ++j) {
      const float theta = 2 * kPi * static_cast<float>(j) / static_cast<float>(n);
      const float A = r * (std::cos(theta) * axis[0] + std::sin(theta) * axis[1]);
      const float B = r * (std::sin(theta) * axis[0] - std::cos(theta) * axis[1]);
      out[0] = kPatch * (kA * A * axis[0] + kB * B * bx);
      out[1] = kPatch * (kA * A * axis[1] + kB * B * by);
      out += 2;
    }
  }
}

void buildFanRings(const float centre[2], const float pairMid[2], float* out) {
  const float gx = pairMid[0] - centre[0], gy = pairMid[1] - centre[1];
  const float D = std::hypot(gx, gy);
  const float ax = D > 0 ? gx / D : 1.0f, ay = D > 0 ? gy / D : 0.0f;
  for (int i = 1; i <= kFanRings; ++i) {
    const int n = fanRingPoints(i - 1);
    const float radius = D * (0.25f + static_cast<float>(i - 1) * 1.25f / 23.0f);
    for (int j = 0; j < n; ++j) {
      const float phi = -kPi / 5 + static_cast<float>(j) * (2 * kPi / 5) / static_cast<float>(n - 1);
      const float c = std::cos(phi), s = std::sin(phi);
      out[0] = kPatch * (centre[0] + radius * (c * ax - s * ay));
      out[1] = kPatch * (centre[1] + radius * (c * ay + s * ax));
      out += 2;
    }
  }
}

void buildArcRings(const float arc[12], const float before[2], const float after[2], const float centre[2],
                   float* out) {
  for (int i = 0; i < kArcRings; ++i) {
    const float f = 0.25f + static_cast<float>(i) * 1.5f / 31.0f;
    float scaled[12];
    for (int k = 0; k < 6; ++k) {
      scaled[2 * k] = centre[0] + (arc[2 * k] - centre[0]) * f;
      scaled[2 * k + 1] = centre[1] + (arc[2 * k + 1] - centre[1]) * f;
    }
    auto pointAt = [&](int k) -> CurvePoint {
      if (k < 0) return {before[0], before[1]};
      if (k > 5) return {after[0], after[1]};
      return {scaled[2 * k], scaled[2 * k + 1]};
    };
    float* start = out;
    out = sampleRuns(arcRingPoints(i), kArcRuns, pointAt, arcRingWeights(i).data(), out);
    for (float* p = start; p < out; ++p) *p *= kPatch;
  }
}

}  // namespace velmora
