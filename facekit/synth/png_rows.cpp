// PNG decoding and encoding with the containers' row-order rule (png_rows.h).
#include "facekit/synth/png_rows.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <lodepng.h>

#include "facekit/synth/synth_assert.h"

namespace velmora {
namespace {

// Converts between lodepng's top-first PNG pictures and the kit's bottom-first pixel buffers.
// Decoding inspects the header, checks the sides, decodes and then reverses the rows in place;
// encoding writes a reversed copy and compresses that. Both set their outputs only after the last
// step that can fail, and hand over malloc'd memory that the caller frees.
LodePNGColorType colourType(int channels) {
  switch (channels) {
    case kPngGrey: return LCT_GREY;
    case kPngRgb: return LCT_RGB;
    default: return LCT_RGBA;
  }
}

// Reverses the row order of a buffer of h rows in place.
void reverseRows(unsigned char* pixels, unsigned h, size_t rowBytes) {
  // An odd middle row stays put: h = 5 swaps rows 0 and 4, then 1 and 3. The test on h keeps h - 1
  // from wrapping when h is 0.
  for (unsigned top = 0, bottom = h ? h - 1 : 0; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes,
                     pixels + bottom * rowBytes);
}

}  // namespace

unsigned decodePngBottomUp(const unsigned char* data, size_t size, int channels,
                           unsigned char** pixels, unsigned* w, unsigned* h) {
  VLM_REQUIRE(channels == kPngGrey || channels == kPngRgb || channels == kPngRgba,
              "channels %d", channels);
  if (!data) return 1;
  unsigned width = 0, height = 0;
  LodePNGState state;
  lodepng_state_init(&state);
  unsigned code = lodepng_inspect(&width, &height, &state, data, size);
  lodepng_state_cleanup(&state);
  if (code) return code;
  // Only the header has been read so far; this bound caps the decoded buffer at 4096 x 4096 x 4
  // bytes, 64 MiB.
  if (width == 0 || height == 0 || width > kMaxPngSide || height > kMaxPngSide)
    return kPngTooLarge;
  unsigned char* decoded = nullptr;
  code = lodepng_decode_memory(&decoded, &width, &height, data, size, colourType(channels), 8);
  if (code) {
    std::free(decoded);
    return code;
  }
  reverseRows(decoded, height, size_t(width) * size_t(channels));
  *pixels = decoded;
  *w = width;
  *h = height;
  return 0;
}

unsigned encodePngBottomUp(const unsigned char* pixels, unsigned w, unsigned h, int channels,
                           unsigned char** png, size_t* size) {
  VLM_REQUIRE(channels == kPngGrey || channels == kPngRgb || channels == kPngRgba,
              "channels %d", channels);
  if (!pixels || w == 0 || h == 0 || w > kMaxPngSide || h > kMaxPngSide) return kPngTooLarge;
  const size_t rowBytes = size_t(w) * size_t(channels);
  // The caller's pixels are const, so the rows are reversed in a copy: with h = 3, row 0 lands in
  // row 2.
  unsigned char* flipped = static_cast<unsigned char*>(std::malloc(rowBytes * h));
  if (!flipped) return 83;  // the decoder's own code for a failed allocation
  for (unsigned i = 0; i < h; ++i)
    std::memcpy(flipped + size_t(h - 1 - i) * rowBytes, pixels + size_t(i) * rowBytes, rowBytes);
  unsigned char* out = nullptr;
  size_t outSize = 0;
  const unsigned code = lodepng_encode_memory(&out, &outSize, flipped, w, h, colourType(channels), 8);
  std::free(flipped);
  if (code) {
    std::free(out);
    return code;
  }
  *png = out;
  *size = outSize;
  return 0;
}

}  // namespace velmora
