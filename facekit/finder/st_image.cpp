// Pixel helpers of the finder's image record: channel packing, halving,
// bilinear sampling, resizing, grey values, point rotation and the small
// numeric helpers the search uses. Images are row by row, row 0 first;
// colour words hold channel 0 in the low byte (see st_image.h).
#include "facekit/finder/st_image.h"

#include <cstdint>
#include <new>

#ifdef __SSE2__
#include <emmintrin.h>  // double lanes for the bilinear taps, four pixels of a halving
#endif

#include "facekit/contract.h"
#include "facekit/finder/bilinear_wide.h"

namespace velmora {

namespace {

int channel(int c, int k) { return (c >> (8 * k)) & 255; }

int* newPixels(int width, int height) {
  if (width < 1 || height < 1 || int64_t(width) * height > kMaxImagePixels) return nullptr;
  return new (std::nothrow) int[size_t(int64_t(width) * height)];
}

// The bilinear sample whose four taps p[0], p[1], p[width], p[width + 1]
// all lie inside: out[k] := the sum over the taps of
// int(channel k x wx x wy), in double precision. out is written, not added to.
void sampleInside(const int* p, int width, const double wx[2], const double wy[2], int* out) {
  const int taps[4] = {p[0], p[1], p[width], p[width + 1]};
#ifdef __SSE2__
  // Channels 0 and 1 in one pair of double lanes, channel 2 in another:
  // the same products and truncations as below, summed as ints.
  const __m128i zero = _mm_setzero_si128();
  __m128i sum01 = zero;
  __m128i sum2 = zero;
  for (int t = 0; t < 4; ++t) {
    const __m128d w = _mm_set1_pd(wx[t & 1] * wy[t >> 1]);
    const __m128i bytes = _mm_cvtsi32_si128(taps[t]);
    const __m128i ch = _mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero);
    sum01 = _mm_add_epi32(sum01, _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(ch), w)));
    sum2 = _mm_add_epi32(sum2, _mm_cvttpd_epi32(_mm_mul_pd(_mm_cvtepi32_pd(_mm_srli_si128(ch, 8)), w)));
  }
  out[0] = _mm_cvtsi128_si32(sum01);
  out[1] = _mm_cvtsi128_si32(_mm_srli_si128(sum01, 4));
  out[2] = _mm_cvtsi128_si32(sum2);
#else
  out[0] = out[1] = out[2] = 0;
  for (int t = 0; t < 4; ++t) {
    const double w = wx[t & 1] * wy[t >> 1];
    for (int k = 0; k < 3; ++k) out[k] += int(((taps[t] >> (8 * k)) & 255) * w);
  }
#endif
}

}  // namespace

void getrgb(int c, int* out) {
  out[0] = channel(c, 0);
  out[1] = channel(c, 1);
  out[2] = channel(c, 2);
}

void plusrgb(int c, int* acc) {
  acc[0] += channel(c, 0);
  acc[1] += channel(c, 1);
  acc[2] += channel(c, 2);
}

int setrgb(const int* v) {
  uint32_t word = 0xFF000000u | uint32_t(v[2] & 255) << 16 | uint32_t(v[1] & 255) << 8 |
                  uint32_t(v[0] & 255);
  return int(word);
}

void releaseImagePixels(st_image* img) {
  delete[] img->pixels;
  img->pixels = nullptr;
}

namespace {

// The halved pixel (x, y) of an image oldW wide: each channel the sum of
// its 2 x 2 block shifted right by 2, alpha 255. Channels 0 and 2 add up in
// the two 16-bit halves of one word, channel 1 in another (4 x 255 fits).
inline int halvedPixel(const int* p, int oldW, int x, int y) {
  const int top = 2 * y * oldW + 2 * x;
  const uint32_t taps[4] = {uint32_t(p[top]), uint32_t(p[top + 1]), uint32_t(p[top + oldW + 1]),
                            uint32_t(p[top + oldW])};
  uint32_t even = 0;
  uint32_t odd = 0;
  for (uint32_t t : taps) {
    even += t & 0x00FF00FFu;
    odd += (t >> 8) & 0xFFu;
  }
  return int(0xFF000000u | ((even >> 2) & 0x00FF00FFu) | ((odd >> 2) << 8));
}

// The pixels of area (inclusive) of the halved src, into dst of the halved
// width; src holds the 2 x 2 blocks they are made of.
void halveArea(const int* src, int srcW, int* dst, const int area[4]) {
  const int w = srcW >> 1;
  for (int y = area[1]; y <= area[3]; ++y) {
    int x = area[0];
#ifdef __SSE2__
    // Four halved pixels from eight of each row: halvedPixel's channel sums
    // per lane, the pairs of neighbours added after the rows.
    const __m128i evenBytes = _mm_set1_epi32(0x00FF00FF);
    const auto load = [](const int* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const auto pairs = [](__m128i a, __m128i b) {
      const __m128 fa = _mm_castsi128_ps(a);
      const __m128 fb = _mm_castsi128_ps(b);
      return _mm_add_epi32(_mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(2, 0, 2, 0))),
                           _mm_castps_si128(_mm_shuffle_ps(fa, fb, _MM_SHUFFLE(3, 1, 3, 1))));
    };
    for (; x + 3 <= area[2]; x += 4) {
      const int* top = src + 2 * y * srcW + 2 * x;
      const __m128i t0 = load(top), t1 = load(top + 4), b0 = load(top + srcW), b1 = load(top + srcW + 4);
      const __m128i even = pairs(_mm_add_epi32(_mm_and_si128(t0, evenBytes), _mm_and_si128(b0, evenBytes)),
                                 _mm_add_epi32(_mm_and_si128(t1, evenBytes), _mm_and_si128(b1, evenBytes)));
      const auto odd1 = [&](__m128i v) { return _mm_and_si128(_mm_srli_epi32(v, 8), _mm_set1_epi32(0xFF)); };
      const __m128i odd = pairs(_mm_add_epi32(odd1(t0), odd1(b0)), _mm_add_epi32(odd1(t1), odd1(b1)));
      const __m128i word = _mm_or_si128(_mm_or_si128(_mm_set1_epi32(int(0xFF000000u)),
                                                     _mm_and_si128(_mm_srli_epi32(even, 2), evenBytes)),
                                        _mm_slli_epi32(_mm_srli_epi32(odd, 2), 8));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + y * w + x), word);
    }
#endif
    for (; x <= area[2]; ++x) dst[y * w + x] = halvedPixel(src, srcW, x, y);
  }
}

}  // namespace

void contract_2_image(st_image* img) {
  VL_REQUIRE(img && img->pixels && img->width >= 1 && img->height >= 1, "image %dx%d",
             img ? img->width : -1, img ? img->height : -1);
  const int oldW = img->width;
  const int w = oldW >> 1;
  const int h = img->height >> 1;
  int* p = img->pixels;
  for (int y = 0; y < h; ++y) {
    // Every output index is at most the first index it reads.
    for (int x = 0; x < w; ++x) p[y * w + x] = halvedPixel(p, oldW, x, y);
  }
  img->width = w;
  img->height = h;
}

void interporgb(int* out, float x, float y, const st_image* img) {
  VL_REQUIRE(img && img->pixels, "image missing");
  out[0] = out[1] = out[2] = 0;
  const int width = img->width;
  const int height = img->height;
  // Written so that NaN also lands outside.
  if (!(x > -2.0f && y > -2.0f && x < float(width) && y < float(height))) return;
  // The fringe within reach of the image is clamped onto it: a negative
  // fraction would extrapolate (weights above 1 and below 0).
  if (x < 0.0f) x = 0.0f;
  if (y < 0.0f) y = 0.0f;
  if (x > float(width - 1)) x = float(width - 1);
  if (y > float(height - 1)) y = float(height - 1);
  const int r = int(y);
  const float fy = y - float(r);
  const int c = int(x);
  const float fx = x - float(c);
  const double wx[2] = {1.0 - double(fx), double(fx)};
  const double wy[2] = {1.0 - double(fy), double(fy)};
  if (c + 1 < width && r + 1 < height) {
    // All four taps inside: the loop below without its checks, same order.
    sampleInside(img->pixels + r * width + c, width, wx, wy, out);
    return;
  }
  int used = 0;
  double weightSum = 0.0;
  for (int dy = 0; dy < 2; ++dy) {
    for (int dx = 0; dx < 2; ++dx) {
      const int col = c + dx;
      const int row = r + dy;
      if (col < 0 || col >= width || row < 0 || row >= height) continue;
      const double w = wx[dx] * wy[dy];
      int ch[3];
      getrgb(img->pixels[row * width + col], ch);
      for (int k = 0; k < 3; ++k) out[k] += int(ch[k] * w);
      weightSum += w;
      ++used;
    }
  }
  if (used > 0 && used < 4) {
    // The clamped (c, r) tap always has a weight above 0.
    const double norm = 1.0 / weightSum;
    for (int k = 0; k < 3; ++k) out[k] = int(out[k] * norm);
  }
}

namespace {

// interporate_image's source coordinate of result column (row) j of a
// result n wide (high) from a source m wide (high).
float sampleCoord(int j, int n, int m) {
  return n > 1 ? float(j) / float(n - 1) * float(m - 1) : 0.0f;
}

}  // namespace

void interporate_image(const st_image* src, st_image* dst) {
  VL_REQUIRE(dst && dst->width >= 1 && dst->height >= 1, "dst %dx%d", dst ? dst->width : -1, dst ? dst->height : -1);
  const int all[4] = {0, 0, dst->width - 1, dst->height - 1};
  interporate_image_area(src, dst, all);
}

void interporate_image_area(const st_image* src, st_image* dst, const int area[4]) {
  VL_REQUIRE(src && dst && src->pixels && dst->pixels && dst->width >= 1 && dst->height >= 1 && area &&
                 area[0] >= 0 && area[1] >= 0 && area[2] < dst->width && area[3] < dst->height,
             "dst %dx%d", dst ? dst->width : -1, dst ? dst->height : -1);
  // Blocks of the grid through sampleGrid (interporgb at each point). A side
  // of 1 samples column or row 0 (the mapping would divide by 0).
  constexpr int kPiece = 64;
  float xs[kPiece];
  float ys[kPiece];
  for (int j0 = area[0]; j0 <= area[2]; j0 += kPiece) {
    const int nx = area[2] - j0 + 1 < kPiece ? area[2] - j0 + 1 : kPiece;
    for (int k = 0; k < nx; ++k) xs[k] = sampleCoord(j0 + k, dst->width, src->width);
    for (int i0 = area[1]; i0 <= area[3]; i0 += kPiece) {
      const int ny = area[3] - i0 + 1 < kPiece ? area[3] - i0 + 1 : kPiece;
      for (int k = 0; k < ny; ++k) ys[k] = sampleCoord(i0 + k, dst->height, src->height);
      sampleGrid(src, xs, nx, ys, ny, dst->pixels + int64_t(i0) * dst->width + j0, dst->width);
    }
  }
}

int copyImage(const st_image* src, st_image* dst, int keep) {
  VL_REQUIRE(src && dst && src->pixels, "source missing");
  if (keep == 0) {
    int* pixels = newPixels(src->width, src->height);
    if (!pixels) return 1;
    dst->width = src->width;
    dst->height = src->height;
    dst->pixels = pixels;
  }
  VL_REQUIRE(dst->width <= src->width && dst->height <= src->height,
             "copy %dx%d from %dx%d", dst->width, dst->height, src->width, src->height);
  const int64_t n = int64_t(dst->width) * dst->height;
  for (int64_t i = 0; i < n; ++i) dst->pixels[i] = src->pixels[i];
  return 0;
}

int planResize(int srcW, int srcH, float factor, resizePlan* plan) {
  VL_REQUIRE(plan, "plan missing");
  if (!(factor > 0.0f) || srcW < 1 || srcH < 1) return 1;
  const double w = double(srcW) / factor;
  const double h = double(srcH) / factor;
  if (!(w >= 1.0 && h >= 1.0 && w * h <= double(kMaxImagePixels))) return 1;
  resizePlan p{srcW, srcH, int(float(srcW) / factor), int(float(srcH) / factor), 0, srcW, srcH, 0};
  if (p.dstW < 1 || p.dstH < 1 || int64_t(p.dstW) * p.dstH > kMaxImagePixels) return 1;
  while (p.halvedW / 2 >= p.dstW && p.halvedH >= 2) {
    p.halvedW >>= 1;
    p.halvedH >>= 1;
    ++p.halvings;
  }
  // A straight copy only when both sides match: the halved height can fall
  // short of the target's when the factor is just under a power of two.
  p.copy = p.halvedW == p.dstW && p.halvedH == p.dstH;
  *plan = p;
  return 0;
}

namespace {

// The halved image's pixels that result pixels lo .. hi of one axis sample.
void sampledSpan(int lo, int hi, int n, int m, int copy, int* from, int* to) {
  if (copy) {
    *from = lo;
    *to = hi;
    return;
  }
  *from = int(sampleCoord(lo, n, m));
  const int last = int(sampleCoord(hi, n, m)) + 1;
  *to = last < m - 1 ? last : m - 1;
}

// The pixels of level `level` of the halvings that the halved-image area
// needs (each halving doubles the span).
void levelArea(const resizePlan* plan, const int halvedArea[4], int level, int out[4]) {
  const int k = plan->halvings - level;
  out[0] = halvedArea[0] << k;
  out[1] = halvedArea[1] << k;
  out[2] = ((halvedArea[2] + 1) << k) - 1;
  out[3] = ((halvedArea[3] + 1) << k) - 1;
}

void halvedArea(const resizePlan* plan, const int area[4], int out[4]) {
  sampledSpan(area[0], area[2], plan->dstW, plan->halvedW, plan->copy, &out[0], &out[2]);
  sampledSpan(area[1], area[3], plan->dstH, plan->halvedH, plan->copy, &out[1], &out[3]);
}

}  // namespace

void resizeSourceArea(const resizePlan* plan, const int area[4], int srcArea[4]) {
  int halved[4];
  halvedArea(plan, area, halved);
  levelArea(plan, halved, 0, srcArea);
}

int resizeArea(const st_image* src, const resizePlan* plan, const int area[4], st_image* dst, intBuffer* scratch) {
  VL_REQUIRE(src && src->pixels && plan && area && dst && dst->pixels && src->width == plan->srcW &&
                 src->height == plan->srcH && dst->width == plan->dstW && dst->height == plan->dstH &&
                 src->pixels != dst->pixels,
             "src %dx%d dst %dx%d", src ? src->width : -1, src ? src->height : -1, dst ? dst->width : -1,
             dst ? dst->height : -1);
  int halved[4];
  halvedArea(plan, area, halved);
  // Each halving level into a part of its own size; levels 1, 3, ... in
  // one, 2, 4, ... in the other (only the needed areas are written).
  const long long first = plan->halvings >= 1 ? (long long)(src->width >> 1) * (src->height >> 1) : 0;
  const long long second = plan->halvings >= 2 ? (long long)(src->width >> 2) * (src->height >> 2) : 0;
  intBuffer own{nullptr, 0};
  intBuffer* levels = scratch ? scratch : &own;
  if (first > 0 && !reserveBuffer(levels, first + second)) return 1;
  int* parts[2] = {levels->data, levels->data ? levels->data + first : nullptr};
  st_image level{src->width, src->height, src->pixels};
  for (int l = 1; l <= plan->halvings; ++l) {
    int need[4];
    levelArea(plan, halved, l, need);
    int* out = parts[(l - 1) & 1];
    halveArea(level.pixels, level.width, out, need);
    level = st_image{level.width >> 1, level.height >> 1, out};
  }
  if (plan->copy) {
    for (int y = area[1]; y <= area[3]; ++y) {
      for (int x = area[0]; x <= area[2]; ++x) dst->pixels[y * dst->width + x] = level.pixels[y * level.width + x];
    }
  } else {
    interporate_image_area(&level, dst, area);
  }
  releaseBuffer(&own);
  return 0;
}

int contractImage_if_ac(const st_image* src, st_image* dst, float factor) {
  VL_REQUIRE(src && dst && src->pixels, "source missing");
  resizePlan plan;
  if (planResize(src->width, src->height, factor, &plan) != 0) return 1;
  st_image target{plan.dstW, plan.dstH, newPixels(plan.dstW, plan.dstH)};
  if (!target.pixels) return 1;
  const int all[4] = {0, 0, plan.dstW - 1, plan.dstH - 1};
  if (resizeArea(src, &plan, all, &target, nullptr) != 0) {
    releaseImagePixels(&target);
    return 1;
  }
  *dst = target;
  return 0;
}

void getBrightness(const st_image* img, int* out) {
  VL_REQUIRE(img && img->width >= 1 && img->height >= 1, "image");
  const int all[4] = {0, 0, img->width - 1, img->height - 1};
  getBrightnessArea(img, all, out);
}

void getBrightnessArea(const st_image* img, const int area[4], int* out) {
  VL_REQUIRE(img && img->pixels && out && out != img->pixels && area && area[0] >= 0 && area[1] >= 0 &&
                 area[2] < img->width && area[3] < img->height,
             "buffers");
  for (int y = area[1]; y <= area[3]; ++y) {
    int x = area[0];
#ifdef __SSE2__
    // Four pixels at a time, the same single-precision products and sums in
    // the same order (SSE2 has no fused multiply-add to change them).
    const __m128i byte = _mm_set1_epi32(255);
    for (; x + 3 <= area[2]; x += 4) {
      const int i = y * img->width + x;
      const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(img->pixels + i));
      const __m128 c0 = _mm_cvtepi32_ps(_mm_and_si128(c, byte));
      const __m128 c1 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 8), byte));
      const __m128 c2 = _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(c, 16), byte));
      const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(c1, _mm_set1_ps(0.587f)), _mm_mul_ps(c0, _mm_set1_ps(0.299f))),
                                    _mm_mul_ps(c2, _mm_set1_ps(0.114f)));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_cvttps_epi32(sum));
    }
#endif
    for (; x <= area[2]; ++x) {
      const int i = y * img->width + x;
      const int c = img->pixels[i];
      out[i] = int(float(channel(c, 1)) * 0.587f + float(channel(c, 0)) * 0.299f + float(channel(c, 2)) * 0.114f);
    }
  }
}

void getMinMax(const float* v, int n, float* out) {
  VL_REQUIRE(v && n >= 1 && out, "n %d", n);
  out[0] = out[1] = v[0];
  for (int i = 1; i < n; ++i) {
    if (v[i] < out[0]) out[0] = v[i];
    if (v[i] > out[1]) out[1] = v[i];
  }
}

int cal4s5n(float x) {
  const int t = int(x);
  return x - float(t) > 0.5f ? t + 1 : t;
}

void simpleSort_des(int n, float* v, int* idx) {
  VL_REQUIRE(n >= 0 && (n == 0 || (v && idx)), "n %d", n);
  for (int i = 1; i < n; ++i) {
    const float value = v[i];
    const int index = idx[i];
    int j = i - 1;
    while (j >= 0 && value > v[j]) {
      v[j + 1] = v[j];
      idx[j + 1] = idx[j];
      --j;
    }
    v[j + 1] = value;
    idx[j + 1] = index;
  }
}

}  // namespace velmora
