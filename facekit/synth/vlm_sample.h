// The bilinear sampler of the make-over's images (vlm_image.h), inline so
// the per-texel loops of the image operations and the warp take it without
// a call. Words hold red in byte 0 .. alpha in byte 3; positions in source
// pixels, taken at the pixel's corner.
#pragma once

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "facekit/contract.h"
#include "facekit/synth/vlm_types.h"

namespace velmora {
namespace sampler_detail {

// One axis of the sampler: the lower index, the upper index and the weight
// of the upper one.
struct SampleAxis {
  int lo, hi;
  float f;
};

// Past the last column the position is W - 1.0001; from 2,048 on a float
// rounds that to W - 1 itself, so the lower index is held at W - 2 with the
// weight the position has (0.9999).
constexpr float kLastCellWeight = 0.9999f;

__attribute__((always_inline)) inline SampleAxis sampleAxis(float s, int size) {
  if (size <= 1 || !(s >= 0.0f)) return {0, size > 1 ? 1 : 0, 0.0f};
  if (s >= float(size - 1)) s = float(size) - 1.0001f;
  const int lo = int(s);
  if (lo > size - 2) return {size - 2, size - 1, kLastCellWeight};
  return {lo, lo + 1, s - float(lo)};
}

#if defined(__SSE2__)
// The four bytes of a word as four floats.
inline __m128 bytesAsFloats(uint32_t word) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i bytes = _mm_cvtsi32_si128(int(word));
  return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(bytes, zero), zero));
}
#endif

}  // namespace sampler_detail

// requires: image has pixels; ax and ay from sampleAxis over its width and
//           height.
// ensures:  the bilinear blend of the four texels the axes name, each byte
//           blended separately and truncated.
__attribute__((always_inline)) inline uint32_t VLMSampleAxes(const vlmimg_st* image,
                                                             const sampler_detail::SampleAxis& ax,
                                                             const sampler_detail::SampleAxis& ay) {
  using namespace sampler_detail;
  const uint32_t* row0 = image->data + int64_t(ay.lo) * image->width;
  const uint32_t* row1 = image->data + int64_t(ay.hi) * image->width;
  const uint32_t p00 = row0[ax.lo], p10 = row0[ax.hi], p01 = row1[ax.lo], p11 = row1[ax.hi];
#if defined(__SSE2__)
  // The four bytes side by side: the same products and sums, in the same
  // order, as one byte at a time, so the results are the same.
  const __m128 fx = _mm_set1_ps(ax.f), gx = _mm_set1_ps(1.0f - ax.f);
  const __m128 fy = _mm_set1_ps(ay.f), gy = _mm_set1_ps(1.0f - ay.f);
  const __m128 upper = _mm_add_ps(_mm_mul_ps(bytesAsFloats(p11), fx), _mm_mul_ps(bytesAsFloats(p01), gx));
  const __m128 lower = _mm_add_ps(_mm_mul_ps(bytesAsFloats(p10), fx), _mm_mul_ps(bytesAsFloats(p00), gx));
  const __m128i v = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(upper, fy), _mm_mul_ps(lower, gy)));
  const __m128i words = _mm_packs_epi32(v, v);
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(words, words)));
#else
  uint32_t out = 0;
  for (int k = 0; k < 4; ++k) {
    const float upper = float(texelByte(p11, k)) * ax.f + float(texelByte(p01, k)) * (1.0f - ax.f);
    const float lower = float(texelByte(p10, k)) * ax.f + float(texelByte(p00, k)) * (1.0f - ax.f);
    out |= uint32_t(int(upper * ay.f + lower * (1.0f - ay.f))) << (8 * k);
  }
  return out;
#endif
}

// requires: image has pixels.
// ensures:  the bilinear sample at (sx, sy) source pixels: left of column 0
//           (or not a number) samples column 0 alone; at or right of the last
//           column it blends the last two at W - 1.0001; rows alike. Each
//           byte is blended separately and truncated.
__attribute__((always_inline)) inline uint32_t VLMSampleBilinear(const vlmimg_st* image, float sx,
                                                                 float sy) {
  VL_REQUIRE(image->data && image->width > 0 && image->height > 0, "image %dx%d", image->width,
              image->height);
  return VLMSampleAxes(image, sampler_detail::sampleAxis(sx, image->width),
                       sampler_detail::sampleAxis(sy, image->height));
}

}  // namespace velmora
