// Pixels of eight cells at once (AVX2): one 32-bit gather at each cell's
// index, moved back where its four bytes would run past the image's end and
// shifted into place again; and eight (x, y) points split into their axes.
#pragma once

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace velmora {

// requires: img holds pixels >= 4 bytes; every lane of at in 0 .. pixels - 2;
//           the processor has AVX2 (cal_wideLanesAvailable()).
// ensures:  each lane holds img[at] | img[at + 1] << 8; nothing outside the
//           image is read.
__attribute__((target("avx2"))) inline __m256i pixelPairs8(const unsigned char* img, __m256i at, int pixels) {
  const __m256i safe = _mm256_min_epi32(at, _mm256_set1_epi32(pixels - 4));
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(img), safe, 1);
  const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(at, safe), 3);
  return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(0xFFFF));
}

// requires: img holds pixels >= 4 bytes; every lane of at in 0 .. pixels - 1;
//           AVX2 as above.
// ensures:  each lane holds img[at]; nothing outside the image is read.
__attribute__((target("avx2"))) inline __m256i pixels8(const unsigned char* img, __m256i at, int pixels) {
  const __m256i safe = _mm256_min_epi32(at, _mm256_set1_epi32(pixels - 4));
  const __m256i words = _mm256_i32gather_epi32(reinterpret_cast<const int*>(img), safe, 1);
  const __m256i shift = _mm256_slli_epi32(_mm256_sub_epi32(at, safe), 3);
  return _mm256_and_si256(_mm256_srlv_epi32(words, shift), _mm256_set1_epi32(255));
}

// requires: points holds 16 floats, eight (x, y) pairs; AVX2 as above.
// ensures:  *xs, *ys hold the eight x and the eight y in point order.
__attribute__((target("avx2"))) inline void splitPoints8(const float* points, __m256* xs, __m256* ys) {
  const __m256 p0 = _mm256_loadu_ps(points), p1 = _mm256_loadu_ps(points + 8);
  // Within each 128-bit half the shuffles give points 0 1 4 5 | 2 3 6 7;
  // swapping the middle 64-bit pairs puts them in order.
  const __m256d x = _mm256_castps_pd(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)));
  const __m256d y = _mm256_castps_pd(_mm256_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
  *xs = _mm256_castpd_ps(_mm256_permute4x64_pd(x, _MM_SHUFFLE(3, 1, 2, 0)));
  *ys = _mm256_castpd_ps(_mm256_permute4x64_pd(y, _MM_SHUFFLE(3, 1, 2, 0)));
}

}  // namespace velmora

#endif
