// Rows of bilinear samples, eight at a time where AVX-512 is there. Images
// are row by row from row 0, colour words as st_image.h gives them.
#include "facekit/finder/bilinear_wide.h"

#include <cstdint>

#include "facekit/contract.h"
#include "facekit/finder/cascade_eval_wide.h"  // which lanes are in use

#if (defined(__GNUC__) || defined(__clang__)) && (defined(__x86_64__) || defined(__i386__))
#define VL_WIDE_SAMPLES 1
#include <immintrin.h>
#endif

namespace velmora {

namespace {

void sampleOne(const st_image* img, float x, float y, int* out) {
  int v[3];
  interporgb(v, x, y, img);
  *out = setrgb(v);
}

#ifdef VL_WIDE_SAMPLES

// GCC 12's AVX-512 header builds its zero vectors from self-initialised
// locals, which -Wmaybe-uninitialized and -Wuninitialized report wherever
// they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#pragma GCC diagnostic ignored "-Wuninitialized"

// The four taps of eight points whose tap (c, r) is at p + at[i] and whose
// four taps lie inside (lanes of `inside`; others 0): each row's pair of
// neighbours in one 64-bit read.
__attribute__((target("avx512f"))) void gatherTaps8(const int* p, __m256i at, int width, __mmask8 inside,
                                                     __m256i taps[4]) {
  const __m512i zero = _mm512_setzero_si512();
  const __m512i upper = _mm512_mask_i32gather_epi64(zero, inside, at, p, 4);
  const __m512i lower = _mm512_mask_i32gather_epi64(zero, inside, at, p + width, 4);
  taps[0] = _mm512_cvtepi64_epi32(upper);
  taps[1] = _mm512_cvtepi64_epi32(_mm512_srli_epi64(upper, 32));
  taps[2] = _mm512_cvtepi64_epi32(lower);
  taps[3] = _mm512_cvtepi64_epi32(_mm512_srli_epi64(lower, 32));
}

// interporgb's inside arithmetic for eight points: the weights of the taps
// (c, r), (c + 1, r), (c, r + 1), (c + 1, r + 1) from the fractions in
// double lanes, each channel's products truncated and summed; packed as
// setrgb does.
__attribute__((target("avx512f"))) __m256i blend8(const __m256i taps[4], __m512d wx1, __m512d wy1) {
  const __m512d wx0 = _mm512_sub_pd(_mm512_set1_pd(1.0), wx1);
  const __m512d wy0 = _mm512_sub_pd(_mm512_set1_pd(1.0), wy1);
  const __m512d weight[4] = {_mm512_mul_pd(wx0, wy0), _mm512_mul_pd(wx1, wy0), _mm512_mul_pd(wx0, wy1),
                             _mm512_mul_pd(wx1, wy1)};
  const __m256i byte = _mm256_set1_epi32(255);
  const __m256i zero = _mm256_setzero_si256();
  __m256i sum[3] = {zero, zero, zero};
  for (int t = 0; t < 4; ++t) {
    for (int k = 0; k < 3; ++k) {
      const __m256i ch = _mm256_and_si256(_mm256_srli_epi32(taps[t], 8 * k), byte);
      sum[k] = _mm256_add_epi32(sum[k], _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_cvtepi32_pd(ch), weight[t])));
    }
  }
  return _mm256_or_si256(_mm256_or_si256(_mm256_set1_epi32(int(0xFF000000u)), _mm256_and_si256(sum[0], byte)),
                         _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(sum[1], byte), 8),
                                         _mm256_slli_epi32(_mm256_and_si256(sum[2], byte), 16)));
}

// Eight points; the lanes whose point lies on the image with all four taps
// inside take interporgb's inside arithmetic, the others interporgb.
__attribute__((target("avx512f"))) void sample8(const st_image* img, const float* xs, const float* ys, int* out) {
  const int width = img->width;
  const int height = img->height;
  __m256 x = _mm256_loadu_ps(xs);
  __m256 y = _mm256_loadu_ps(ys);
  const __m256 fringe = _mm256_set1_ps(-2.0f);
  // interporgb's test, written so that NaN lands outside.
  const __m256 on = _mm256_and_ps(
      _mm256_and_ps(_mm256_cmp_ps(x, fringe, _CMP_GT_OQ), _mm256_cmp_ps(y, fringe, _CMP_GT_OQ)),
      _mm256_and_ps(_mm256_cmp_ps(x, _mm256_set1_ps(float(width)), _CMP_LT_OQ),
                    _mm256_cmp_ps(y, _mm256_set1_ps(float(height)), _CMP_LT_OQ)));
  x = _mm256_min_ps(_mm256_max_ps(x, _mm256_setzero_ps()), _mm256_set1_ps(float(width - 1)));
  y = _mm256_min_ps(_mm256_max_ps(y, _mm256_setzero_ps()), _mm256_set1_ps(float(height - 1)));
  const __m256i c = _mm256_cvttps_epi32(x);
  const __m256i r = _mm256_cvttps_epi32(y);
  const __m256 fx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(c));
  const __m256 fy = _mm256_sub_ps(y, _mm256_cvtepi32_ps(r));
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i inside = _mm256_and_si256(
      _mm256_castps_si256(on), _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_set1_epi32(width), _mm256_add_epi32(c, one)),
                                                _mm256_cmpgt_epi32(_mm256_set1_epi32(height), _mm256_add_epi32(r, one))));
  const int insideBits = _mm256_movemask_ps(_mm256_castsi256_ps(inside));
  if (insideBits) {
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(r, _mm256_set1_epi32(width)), c);
    __m256i taps[4];
    gatherTaps8(img->pixels, at, width, __mmask8(insideBits), taps);
    _mm256_maskstore_epi32(out, inside, blend8(taps, _mm512_cvtps_pd(fx), _mm512_cvtps_pd(fy)));
  }
  for (int i = 0; i < 8; ++i) {
    if (!(insideBits & (1 << i))) sampleOne(img, xs[i], ys[i], &out[i]);
  }
}

// Up to 64 points of one grid row: the columns' taps and fractions worked
// out once, then any row of them sampled.
struct gridColumns {
  int n;
  const float* xs;
  int c[64];
  float fx[64];
  uint64_t inside;  // bit k: xs[k] on the image with column c[k] + 1 inside
};

void prepareColumns(const st_image* img, const float* xs, int n, gridColumns* g) {
  g->n = n;
  g->xs = xs;
  g->inside = 0;
  const int width = img->width;
  for (int k = 0; k < n; ++k) {
    float x = xs[k];
    // interporgb's test and clamp (NaN lands outside).
    const bool on = x > -2.0f && x < float(width);
    if (x < 0.0f) x = 0.0f;
    if (x > float(width - 1)) x = float(width - 1);
    g->c[k] = on ? int(x) : 0;
    g->fx[k] = on ? x - float(g->c[k]) : 0.0f;
    if (on && g->c[k] + 1 < width) g->inside |= uint64_t(1) << k;
  }
}

__attribute__((target("avx512f"))) void sampleGridRow(const st_image* img, const gridColumns& g, float y, int* out) {
  const int height = img->height;
  const bool rowOn = y > -2.0f && y < float(height);
  float yc = y < 0.0f ? 0.0f : y;
  if (yc > float(height - 1)) yc = float(height - 1);
  const int r = rowOn ? int(yc) : 0;
  const bool rowInside = rowOn && r + 1 < height;
  const __m512d wy1 = _mm512_set1_pd(double(yc - float(r)));
  int k = 0;
  if (rowInside) {
    const int* p = img->pixels + int64_t(r) * img->width;
    for (; k + 8 <= g.n; k += 8) {
      // Points whose right-hand taps are outside (the last column) go
      // through interporgb, the others side by side.
      const unsigned inside = unsigned(g.inside >> k) & 0xFFu;
      if (inside) {
        __m256i taps[4];
        gatherTaps8(p, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(g.c + k)), img->width, __mmask8(inside),
                    taps);
        const __m256i bit = _mm256_setr_epi32(1, 2, 4, 8, 16, 32, 64, 128);
        const __m256i store = _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(int(inside)), bit), bit);
        _mm256_maskstore_epi32(out + k, store, blend8(taps, _mm512_cvtps_pd(_mm256_loadu_ps(g.fx + k)), wy1));
      }
      for (int i = 0; i < 8; ++i) {
        if (!(inside & (1u << i))) sampleOne(img, g.xs[k + i], y, &out[k + i]);
      }
    }
  }
  for (; k < g.n; ++k) sampleOne(img, g.xs[k], y, &out[k]);
}

#pragma GCC diagnostic pop

#endif  // VL_WIDE_SAMPLES

}  // namespace

void sampleGrid(const st_image* img, const float* xs, int nx, const float* ys, int ny, int* out, int stride) {
  VL_REQUIRE(img && img->pixels && nx >= 0 && ny >= 0 && (nx == 0 || ny == 0 || (xs && ys && out)) && stride >= nx,
             "grid %d x %d", nx, ny);
#ifdef VL_WIDE_SAMPLES
  if (cascadeLanesInUse() >= kLanesAvx512) {
    gridColumns g;
    for (int j0 = 0; j0 < nx; j0 += 64) {
      prepareColumns(img, xs + j0, nx - j0 < 64 ? nx - j0 : 64, &g);
      for (int i = 0; i < ny; ++i) sampleGridRow(img, g, ys[i], out + int64_t(i) * stride + j0);
    }
    return;
  }
#endif
  for (int i = 0; i < ny; ++i) {
    for (int j = 0; j < nx; ++j) sampleOne(img, xs[j], ys[i], &out[int64_t(i) * stride + j]);
  }
}

void sampleRow(const st_image* img, const float* xs, const float* ys, int n, int* out) {
  VL_REQUIRE(img && img->pixels && n >= 0 && (n == 0 || (xs && ys && out)), "n %d", n);
  int i = 0;
#ifdef VL_WIDE_SAMPLES
  if (cascadeLanesInUse() >= kLanesAvx512) {
    for (; i + 8 <= n; i += 8) sample8(img, xs + i, ys + i, out + i);
  }
#endif
  for (; i < n; ++i) sampleOne(img, xs[i], ys[i], &out[i]);
}

}  // namespace velmora
