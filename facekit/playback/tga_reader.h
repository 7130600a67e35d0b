// TGA images: an 18-byte header (byte 0 the length of the identification
// field, byte 1 the colour-map type, byte 2 the image type, bytes 5-6 the
// colour-map length and byte 7 its entry bits, 12-15 width and height as
// 16-bit little-endian, 16 bits per pixel, 17 the descriptor), then the
// identification field and any colour map (both skipped), then the pixels
// in their stored row order. Types: 2 uncompressed colour (24 or 32 bits,
// stored blue-green-red), 3 uncompressed grey (8 bits), 10 and 11
// run-length colour or grey (8, 24 or 32 bits): a packet header h >= 128
// repeats one pixel h - 127 times, h < 128 is followed by h + 1 pixels.
#pragma once

#include "facekit/playback/texture.h"

namespace velmora {

// ensures: 1 with image filled (red-green-blue order); 0 with image untouched
//          for another type or depth, a zero or oversized side, a packet
//          that runs past the last pixel, or a short read.
int loadTgaImage(const char* path, vleImage* image);

}  // namespace velmora
