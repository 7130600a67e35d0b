// The depth resources of the kit's resource directory, whose presence makes
// a directory valid for synthesis:
//   "zm_data", "zm2_data"  8-bit grey PNGs (rows bottom-up in memory, the
//                          first PNG row the top, as png_rows.h says)
//   "zmap_data"            8,196 bytes: 4 bytes not read, then 4,096
//                          big-endian signed 16-bit values
// Model building takes its depth from the template; these are read and
// held, nothing else in this system uses their content.
#pragma once

#include <cstdint>

namespace velmora {

constexpr int kZmapValues = 4096;
constexpr int kZmapBytes = 4 + 2 * kZmapValues;

// ensures: 1 and the three resources of dir read and held (earlier ones
//          released first); 0, nothing held, when one cannot be opened,
//          decoded or is short.
int prepareZmap(const char* dir);
// ensures: the held resources freed.
void releaseZmap();

// The held values (null when none are held).
const int* zmapValues();

// requires: grey holds w x h bytes, rows bottom-up; 1 <= w, h <= kMaxPngSide.
// ensures:  1 and path := the grey PNG; 0 when the encoder or file fails.
int writeDepthImage(const char* path, const unsigned char* grey, unsigned w, unsigned h);
// ensures: 1 and path := the 8,196-byte table of values (4 zero bytes
//          first); 0 when the file cannot be written.
int writeZmapData(const char* path, const int16_t values[kZmapValues]);

}  // namespace velmora
