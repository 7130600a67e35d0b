// Rows of bilinear samples, eight at a time where AVX-512 is there. Images
// are row by row from row 0, colour words as st_image.h gives them.
#include "facekit/finder/bilinear_wide.h"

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
// locals, which -Wmaybe-uninitialized reports wherever they are inlined.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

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
    const int* p = img->pixels;
    const __m256i zero = _mm256_setzero_si256();
    const __m256i taps[4] = {_mm256_mask_i32gather_epi32(zero, p, at, inside, 4),
                             _mm256_mask_i32gather_epi32(zero, p + 1, at, inside, 4),
                             _mm256_mask_i32gather_epi32(zero, p + width, at, inside, 4),
                             _mm256_mask_i32gather_epi32(zero, p + width + 1, at, inside, 4)};
    const __m512d wx1 = _mm512_cvtps_pd(fx);
    const __m512d wy1 = _mm512_cvtps_pd(fy);
    const __m512d wx0 = _mm512_sub_pd(_mm512_set1_pd(1.0), wx1);
    const __m512d wy0 = _mm512_sub_pd(_mm512_set1_pd(1.0), wy1);
    const __m512d weight[4] = {_mm512_mul_pd(wx0, wy0), _mm512_mul_pd(wx1, wy0), _mm512_mul_pd(wx0, wy1),
                               _mm512_mul_pd(wx1, wy1)};
    const __m256i byte = _mm256_set1_epi32(255);
    __m256i sum[3] = {zero, zero, zero};
    for (int t = 0; t < 4; ++t) {
      for (int k = 0; k < 3; ++k) {
        const __m256i ch = _mm256_and_si256(_mm256_srli_epi32(taps[t], 8 * k), byte);
        sum[k] = _mm256_add_epi32(sum[k], _mm512_cvttpd_epi32(_mm512_mul_pd(_mm512_cvtepi32_pd(ch), weight[t])));
      }
    }
    const __m256i word = _mm256_or_si256(
        _mm256_or_si256(_mm256_set1_epi32(int(0xFF000000u)), _mm256_and_si256(sum[0], byte)),
        _mm256_or_si256(_mm256_slli_epi32(_mm256_and_si256(sum[1], byte), 8),
                        _mm256_slli_epi32(_mm256_and_si256(sum[2], byte), 16)));
    _mm256_maskstore_epi32(out, inside, word);
  }
  for (int i = 0; i < 8; ++i) {
    if (!(insideBits & (1 << i))) sampleOne(img, xs[i], ys[i], &out[i]);
  }
}

#pragma GCC diagnostic pop

#endif  // VL_WIDE_SAMPLES

}  // namespace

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
