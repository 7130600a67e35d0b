// The contour's tracing from a mask, its clamps and the shaping and scoring
// operations of the contour estimation (see contour.h for the units and the
// side numbering).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>  // four sample positions a step
#endif

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/cal_lanes.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/cal/pixel_pairs_avx2.h"  // eight sample positions a step where AVX2 runs
#include "facekit/analysis/contour.h"

namespace velmora {

namespace {

constexpr unsigned char kFacePixel = 65;

int sideIndex(int side, int n, int i) { return side == 0 ? n - 1 - i : i; }

float nonNegative(float w) { return w < 0 ? 0 : w; }

float* pointAt(float* pts, int index) { return pts + 2 * index; }

int firstFace(const unsigned char* row, int width) {
  for (int x = 0; x < width; ++x)
    if (row[x] >= kFacePixel) return x;
  return -1;
}

int lastFace(const unsigned char* row, int width) {
  for (int x = width - 1; x >= 0; --x)
    if (row[x] >= kFacePixel) return x;
  return -1;
}

}  // namespace

int findContour(const unsigned char* mask, int width, int height, int* count, float** points) {
  int top = -1, bottom = -1;
  for (int r = 0; r < height; ++r) {
    if (firstFace(mask + static_cast<long>(r) * width, width) < 0) continue;
    if (top < 0) top = r;
    bottom = r;
  }
  if (top < 0) return 1;
  const int perSide = (bottom - top) / 10 + 1;
  auto* pts = static_cast<float*>(std::malloc(sizeof(float) * 4 * static_cast<size_t>(perSide)));
  if (!pts) {
    std::perror("malloc");
    return 1;
  }
  int n = 0;
  const float w = static_cast<float>(width), h = static_cast<float>(height);
  for (int r = bottom; r >= top; r -= 10) {
    const int x = firstFace(mask + static_cast<long>(r) * width, width);
    pts[2 * n] = static_cast<float>(x < 0 ? width : x) / w;
    pts[2 * n + 1] = 1 - static_cast<float>(r) / h;
    ++n;
  }
  for (int r = top; r <= bottom; r += 10) {
    pts[2 * n] = static_cast<float>(lastFace(mask + static_cast<long>(r) * width, width)) / w;
    pts[2 * n + 1] = 1 - static_cast<float>(r) / h;
    ++n;
  }
  *count = n;
  *points = pts;
  return 0;
}

void clampNormPoints(int n, float* points) {
  for (int i = 0; i < 2 * n; ++i) points[i] = std::clamp(points[i], 1.0f / 512, 511.0f / 512);
}

void scaleContourHeights(int n, float* pts, float s, float y0) {
  const int h = n / 2;
  for (int i = 0; i < h; ++i) {
    const float w = nonNegative(i >= h - 19 ? 1 - 0.04f * static_cast<float>(h - i)
                                            : 1 - 19 * 0.04f - 0.15f * std::sqrt(static_cast<float>(h - i - 19)));
    for (int side = 0; side < 2; ++side) {
      float* p = pointAt(pts, sideIndex(side, n, i));
      p[1] = y0 + (p[1] - y0) * (1 + s * w);
    }
  }
}

void pullSideTowardMidline(int side, int n, float* pts, float s, const float* mid) {
  const int h = n / 2;
  for (int i = 0; i < h; ++i) {
    const float w =
        nonNegative(i < h - 26 ? 1.0f : 1 - 0.14f * std::sqrt(static_cast<float>(i - h + 26) + 0.5f));
    float* p = pointAt(pts, sideIndex(side, n, i));
    for (int k = 0; k < 2; ++k) p[k] = mid[2 * i + k] + (p[k] - mid[2 * i + k]) * (1 + s * w);
  }
}

void scaleSideHeights(int side, int n, float* pts, float s) {
  const int h = n / 2;
  for (int i = 0; i < h; ++i) {
    float w;
    if (i < h - 31) w = 1 - 0.05f * (static_cast<float>(h - 31 - i) - 0.5f);
    else if (i < h - 18) w = 1 - 0.06f * static_cast<float>(i - h + 31);
    else w = 1 - 0.06f * 11.5f - 0.06f * (static_cast<float>(i - h + 19) - 0.5f);
    float* p = pointAt(pts, sideIndex(side, n, i));
    p[1] = (p[1] - 0.01f) * (1 + s * nonNegative(w)) + 0.01f;
  }
}

void pullSideEndTowardMidline(int side, int n, float* pts, float s, const float* mid) {
  const int h = n / 2;
  for (int i = std::max(0, h - 16); i < h; ++i) {
    const float w = nonNegative(1 - static_cast<float>(i - h + 19) * (s >= 0 ? 0.07f : 0.01f));
    float* p = pointAt(pts, sideIndex(side, n, i));
    for (int k = 0; k < 2; ++k) p[k] = mid[2 * i + k] + (p[k] - mid[2 * i + k]) * (1 + s * w);
  }
}

int doubleContourDensity(int n, const float* pts, float* out) {
  const int m = cal_getSplineNL(n, 2, pts, out, 2);
  out[2 * m] = pts[2 * (n - 1)];
  out[2 * m + 1] = pts[2 * (n - 1) + 1];
  return m + 1;
}

void clampContourPoints128(float* pts, int n) {
  for (int i = 0; i < 2 * n; ++i) pts[i] = std::clamp(pts[i], 1.0f / 128, 127.0f / 128);
}

namespace {

// One sample of the edge ratio: the pixel (int)(w px), (int)(h py), each
// index clamped to the image.
inline int edgeSample(const unsigned char* img, int w, int h, float px, float py) {
  const int c = clampIndex(truncatedPixel(static_cast<float>(w) * px), w);
  const int r = clampIndex(truncatedPixel(static_cast<float>(h) * py), h);
  return img[r * w + c];
}

#ifdef __SSE2__
// Four samples' pixel indexes at once: the same products and the same
// truncation as edgeSample (a value clamped to 0 .. size - 1 before the
// truncation toward zero gives the truncated value clamped; NaN reads 0).
template <bool kClamp>
inline __m128i edgeIndexes(__m128 px, __m128 py, __m128 w, __m128 h, __m128 lastX, __m128 lastY,
                           __m128i rowWords) {
  __m128 cx = _mm_mul_ps(w, px), cy = _mm_mul_ps(h, py);
  if (kClamp) {
    cx = _mm_min_ps(_mm_max_ps(cx, _mm_setzero_ps()), lastX);
    cy = _mm_min_ps(_mm_max_ps(cy, _mm_setzero_ps()), lastY);
  }
  // Row times width in 16-bit lanes (the caller keeps w h within 16 bits).
  const __m128i row = _mm_mullo_epi16(_mm_cvttps_epi32(cy), rowWords);
  return _mm_add_epi32(row, _mm_cvttps_epi32(cx));
}

inline int sumAt(const unsigned char* img, __m128i idx) {
  alignas(16) int i[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(i), idx);
  return img[i[0]] + img[i[1]] + img[i[2]] + img[i[3]];
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// Eight samples' pixel indexes at once, as edgeIndexes (the row product in
// 32-bit lanes).
template <bool kClamp>
__attribute__((target("avx2"))) inline __m256i edgeIndexes8(__m256 px, __m256 py, __m256 w, __m256 h, __m256 lastX,
                                                            __m256 lastY, __m256i rowWords) {
  __m256 cx = _mm256_mul_ps(w, px), cy = _mm256_mul_ps(h, py);
  if (kClamp) {
    cx = _mm256_min_ps(_mm256_max_ps(cx, _mm256_setzero_ps()), lastX);
    cy = _mm256_min_ps(_mm256_max_ps(cy, _mm256_setzero_ps()), lastY);
  }
  return _mm256_add_epi32(_mm256_mullo_epi32(_mm256_cvttps_epi32(cy), rowWords), _mm256_cvttps_epi32(cx));
}

__attribute__((target("avx2"))) inline int laneSum8(__m256i v) {
  const __m128i s = _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
  const __m128i t = _mm_add_epi32(s, _mm_shuffle_epi32(s, _MM_SHUFFLE(1, 0, 3, 2)));
  return _mm_cvtsi128_si32(_mm_add_epi32(t, _mm_shuffle_epi32(t, _MM_SHUFFLE(2, 3, 0, 1))));
}

// The edge ratio's inner and outer sums with all eight distances along the
// normal at once: the positions of the four-wide steps, lane for lane.
// requires: w * h in 4 .. 65536; kClamp false only where every sample lies
// inside the image.
template <bool kClamp>
__attribute__((target("avx2"))) void edgeSums8(float x, float y, float a, float b, const unsigned char* img, int w,
                                               int h, int* inner, int* outer) {
  const __m256 vw = _mm256_set1_ps(static_cast<float>(w)), vh = _mm256_set1_ps(static_cast<float>(h));
  const __m256 lastX = _mm256_set1_ps(static_cast<float>(w - 1)), lastY = _mm256_set1_ps(static_cast<float>(h - 1));
  const __m256i rowWords = _mm256_set1_epi32(w);
  const __m256 d = _mm256_setr_ps(0.0f, 0.00625f, 0.00625f * 2, 0.00625f * 3, 0.00625f * 4, 0.00625f * 5,
                                  0.00625f * 6, 0.00625f * 7);
  const __m256 da = _mm256_mul_ps(d, _mm256_set1_ps(a)), db = _mm256_mul_ps(d, _mm256_set1_ps(b));
  const int pixels = w * h;
  __m256i in = _mm256_setzero_si256(), out = _mm256_setzero_si256();
  for (int i = 0; i < 8; ++i) {
    const float t = -0.02f + 0.005f * static_cast<float>(i);
    const __m256 bx = _mm256_set1_ps(x + t * -b), by = _mm256_set1_ps(y + t * a);
    const __m256i innerAt =
        edgeIndexes8<kClamp>(_mm256_sub_ps(bx, da), _mm256_sub_ps(by, db), vw, vh, lastX, lastY, rowWords);
    const __m256i outerAt =
        edgeIndexes8<kClamp>(_mm256_add_ps(bx, da), _mm256_add_ps(by, db), vw, vh, lastX, lastY, rowWords);
    in = _mm256_add_epi32(in, velmora::pixels8(img, innerAt, pixels));
    out = _mm256_add_epi32(out, velmora::pixels8(img, outerAt, pixels));
  }
  *inner = laneSum8(in);
  *outer = laneSum8(out);
}
#endif

// Every sample of the edge ratio lies within 0.02 |b| + 0.04375 |a| of x
// and 0.02 |a| + 0.04375 |b| of y; with a margin far above the rounding of
// the positions, a point that far inside the image needs no clamping (NaN
// fails the test). True for such a point, with the pixel box holding every
// sample in box (columns box[0] .. box[1], rows box[2] .. box[3]) when
// given: the products and truncations of the samples' indexes are
// monotonic in the positions.
bool sampleBox(float x, float y, float a, float b, int w, int h, int* box) {
  const float reachX = 0.02f * std::fabs(b) + 0.04375f * std::fabs(a) + 0.001f;
  const float reachY = 0.02f * std::fabs(a) + 0.04375f * std::fabs(b) + 0.001f;
  const float fw = static_cast<float>(w), fh = static_cast<float>(h);
  const bool inside = std::fabs(a) <= 2 && std::fabs(b) <= 2 && x - reachX >= 0 && y - reachY >= 0 &&
                      (x + reachX) * fw <= static_cast<float>(w - 1) && (y + reachY) * fh <= static_cast<float>(h - 1);
  if (inside && box) {
    box[0] = static_cast<int>(fw * (x - reachX));
    box[1] = static_cast<int>(fw * (x + reachX));
    box[2] = static_cast<int>(fh * (y - reachY));
    box[3] = static_cast<int>(fh * (y + reachY));
  }
  return inside;
}

}  // namespace

EdgeRatioImage::EdgeRatioImage(const unsigned char* img, int w, int h)
    : img(img), w(w), h(h), sums(static_cast<size_t>(w + 1) * (h + 1), 0), squares(sums.size(), 0) {
  for (int r = 0; r < h; ++r) {
    int64_t rowSum = 0, rowSquares = 0;
    for (int c = 0; c < w; ++c) {
      const int64_t v = img[static_cast<size_t>(r) * w + c];
      rowSum += v;
      rowSquares += v * v;
      const size_t at = static_cast<size_t>(r + 1) * (w + 1) + c + 1, above = at - (w + 1);
      sums[at] = sums[above] + rowSum;
      squares[at] = squares[above] + rowSquares;
    }
  }
}

float edgeRatioScore(const EdgeRatioImage& image, float x, float y, float a, float b) {
  int box[4];
  if (sampleBox(x, y, a, b, image.w, image.h, box)) {
    const size_t stride = static_cast<size_t>(image.w) + 1;
    auto boxSum = [&](const std::vector<int64_t>& table) {
      return table[(box[3] + 1) * stride + box[1] + 1] - table[box[2] * stride + box[1] + 1] -
             table[(box[3] + 1) * stride + box[0]] + table[box[2] * stride + box[0]];
    };
    const int64_t n = static_cast<int64_t>(box[1] - box[0] + 1) * (box[3] - box[2] + 1);
    const int64_t sum = boxSum(image.sums);
    // n times the sum of squares equals the squared sum only when every
    // value in the box is the same: then both sums are 64 of that value.
    if (n * boxSum(image.squares) == sum * sum) {
      const int both = static_cast<int>(64 * (sum / n));
      return static_cast<float>(both) / (static_cast<float>(both) + 8192);
    }
  }
  return edgeRatioScore(x, y, a, b, image.img, image.w, image.h);
}

float edgeRatioScore(float x, float y, float a, float b, const unsigned char* img, int w, int h) {
  // Every sum is of whole pixel values below 2^24, so summing in integers
  // and in any order gives the float sums exactly.
  int inner = 0, outer = 0;
#ifdef __SSE2__
  if (static_cast<long>(w) * h <= 65536) {
    const __m128 vw = _mm_set1_ps(static_cast<float>(w)), vh = _mm_set1_ps(static_cast<float>(h));
    const __m128 lastX = _mm_set1_ps(static_cast<float>(w - 1)), lastY = _mm_set1_ps(static_cast<float>(h - 1));
    const __m128i rowWords = _mm_set1_epi32(w);
    const __m128 va = _mm_set1_ps(a), vb = _mm_set1_ps(b);
    const __m128 d0 = _mm_setr_ps(0.0f, 0.00625f, 0.00625f * 2, 0.00625f * 3);
    const __m128 d1 = _mm_setr_ps(0.00625f * 4, 0.00625f * 5, 0.00625f * 6, 0.00625f * 7);
    const __m128 da[2] = {_mm_mul_ps(d0, va), _mm_mul_ps(d1, va)}, db[2] = {_mm_mul_ps(d0, vb), _mm_mul_ps(d1, vb)};
    auto sums = [&](auto clamp) {
      constexpr bool kClamp = decltype(clamp)::value;
      for (int i = 0; i < 8; ++i) {
        const float t = -0.02f + 0.005f * static_cast<float>(i);
        const __m128 bx = _mm_set1_ps(x + t * -b), by = _mm_set1_ps(y + t * a);
        for (int k = 0; k < 2; ++k) {
          inner += sumAt(img, edgeIndexes<kClamp>(_mm_sub_ps(bx, da[k]), _mm_sub_ps(by, db[k]), vw, vh, lastX, lastY,
                                                  rowWords));
          outer += sumAt(img, edgeIndexes<kClamp>(_mm_add_ps(bx, da[k]), _mm_add_ps(by, db[k]), vw, vh, lastX, lastY,
                                                  rowWords));
        }
      }
    };
    const bool inside = sampleBox(x, y, a, b, w, h, nullptr);
#if defined(__x86_64__) || defined(__i386__)
    if (cal_wideLanesInUse() && static_cast<long>(w) * h >= 4) {
      if (inside) edgeSums8<false>(x, y, a, b, img, w, h, &inner, &outer);
      else edgeSums8<true>(x, y, a, b, img, w, h, &inner, &outer);
      return static_cast<float>(inner) / (static_cast<float>(outer) + 8192);
    }
#endif
    if (inside) sums(std::false_type{});
    else sums(std::true_type{});
    return static_cast<float>(inner) / (static_cast<float>(outer) + 8192);
  }
#endif
  for (int i = 0; i < 8; ++i) {
    const float t = -0.02f + 0.005f * static_cast<float>(i);
    const float bx = x + t * -b, by = y + t * a;
    for (int j = 0; j < 8; ++j) {
      const float d = 0.00625f * static_cast<float>(j);
      inner += edgeSample(img, w, h, bx - d * a, by - d * b);
      outer += edgeSample(img, w, h, bx + d * a, by + d * b);
    }
  }
  return static_cast<float>(inner) / (static_cast<float>(outer) + 8192);
}

void pushContourOutOfHead(int n, float* pts, const float* head) {
  constexpr int kSide = 256;
  std::vector<unsigned char> mask(kSide * kSide, 0);
  cal_drawSpline(12, 2, head, 255, mask.data(), kSide, kSide);
  cal_fill(truncatedPixel(128 * (head[6] + head[20])), truncatedPixel(128 * (head[7] + head[21])), 255, mask.data(),
           kSide - 1, kSide, kSide);
  cal_dilate_ff(mask.data(), kSide, kSide);
  auto inside = [&](int c, int r) { return mask[clampIndex(r, kSide) * kSide + clampIndex(c, kSide)] != 0; };
  for (int i = 0; i < n; ++i) {
    const bool left = i < (3 * n) / 8, right = i >= (5 * n) / 8;
    if (!left && !right) continue;
    int c = truncatedPixel(pts[2 * i] * kSide);
    const int r = truncatedPixel(pts[2 * i + 1] * kSide);
    if (c < 0 || c >= kSide || !inside(c, r)) continue;
    const int step = left ? -1 : 1;
    while (c >= 0 && c < kSide && inside(c, r)) c += step;
    pts[2 * i] = static_cast<float>(c) / kSide;
  }
}

EyeMouthFrame setEyeMouthFrame(const AnalysisState& s) {
  EyeMouthFrame f{};
  float c[2][2];
  for (int eye = 0; eye < 2; ++eye) {
    const auto& p = s.parts2[eye == 0 ? kSlotFirstEye : kSlotSecondEye].points;
    for (int k = 0; k < 2; ++k) c[eye][k] = (p[1][k] + p[2][k] + p[4][k] + p[5][k]) / 4;
  }
  const auto& mouth = s.parts2[kSlotMouthLine].points[2];
  for (int k = 0; k < 2; ++k) f.mid[k] = (c[0][k] + c[1][k]) / 2;
  f.d = std::hypot(c[0][0] - f.mid[0], c[0][1] - f.mid[1]);
  f.dm = std::hypot(mouth[0] - f.mid[0], mouth[1] - f.mid[1]);
  for (int k = 0; k < 2; ++k) {
    f.e[k] = f.d > 0 ? (c[0][k] - f.mid[k]) / f.d : (k == 0 ? 1.0f : 0.0f);
    f.m[k] = f.dm > 0 ? (mouth[k] - f.mid[k]) / f.dm : (k == 0 ? 0.0f : -1.0f);
  }
  return f;
}

}  // namespace velmora
