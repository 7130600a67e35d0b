// The photo's way into the analysis: the copy turned to the direction being
// tried, and the 512 x 512 analysis square the finder sees (the centred
// square of side = the photo's height, stored bottom-up, packed words
// 0xFF000000 | blue << 16 | green << 8 | red).
#pragma once

#include <cstdint>

namespace velmora {

constexpr int kSquareSide = 512;

// Tries in order: 0 unturned, 1 a quarter clockwise, 2 a quarter
// counter-clockwise, 3 a half turn.
constexpr int kTurnTries = 4;

// requires: 0 <= t < 4; rgb width x height RGB24 rows from the top; out
//           room for width x height x 3 bytes.
// ensures:  out = the photo turned for try t; *outWidth, *outHeight its size
//           (swapped for the quarter turns).
void turnPhoto(const unsigned char* rgb, int width, int height, int t, unsigned char* out, int* outWidth,
               int* outHeight);

// requires: copy width x height RGB24 (width, height >= 1), modified in
//           place when it is halved; square 512 x 512 words.
// ensures:  copy halved (2 x 2 means) while taller than 1,024 rows, then the
//           centred height x height region resampled bilinearly into square,
//           bottom-up; beyond the left and right edges the sampler keeps its
//           cell on the outermost columns.
void resampleAnalysisSquare(unsigned char* copy, int width, int height, uint32_t* square);

}  // namespace velmora
