// PNG coding for the kit's containers, with the one row-order rule that every
// reader and writer of a PNG inside a container follows:
//
//   A PNG inside a container (template container, face model container)
//   stores the picture as it is seen: its first row is the TOP of the
//   picture, as any PNG viewer shows it. In memory the kit keeps row 0 at
//   the BOTTOM of the picture (normalised y grows upwards, the make-over's
//   and the model's convention). Readers decode and reverse the row order;
//   writers reverse the row order and encode.
//
// Pixels are 8-bit channels: grey (1), RGB (3) or RGBA (4) bytes a pixel.
#pragma once

#include <cstddef>

namespace velmora {

enum PngChannels { kPngGrey = 1, kPngRgb = 3, kPngRgba = 4 };

// Largest side of a PNG the kit decodes; larger headers are refused before
// any pixel memory is allocated.
constexpr unsigned kMaxPngSide = 4096;

// Result beyond the decoder's own codes: the header's size is out of range.
constexpr unsigned kPngTooLarge = 1000;

// requires: data holds size bytes; channels is a PngChannels value.
// ensures:  0, *pixels := a new malloc'd buffer of w x h x channels bytes with
//           row 0 the bottom of the picture, *w, *h set; or a non-zero code
//           (the decoder's, or kPngTooLarge) with the outputs untouched.
unsigned decodePngBottomUp(const unsigned char* data, size_t size, int channels,
                           unsigned char** pixels, unsigned* w, unsigned* h);

// requires: pixels holds w x h x channels bytes, row 0 the picture's bottom;
//           1 <= w, h <= kMaxPngSide.
// ensures:  0 and *png := a new malloc'd PNG of *size bytes whose first row
//           is the picture's top; or a non-zero code with *png untouched.
unsigned encodePngBottomUp(const unsigned char* pixels, unsigned w, unsigned h, int channels,
                           unsigned char** png, size_t* size);

}  // namespace velmora
