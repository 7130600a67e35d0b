// The photo's way into the analysis: the copy turned to the direction being
// tried, the 512 x 512 analysis square the finder sees (the centred square
// of side = the photo's height, stored bottom-up, packed words
// 0xFF000000 | blue << 16 | green << 8 | red), and the 512 x 512 face frame
// cut around the two eyes with its grey levels. The network trainer (tools/)
// makes its training images with these same functions.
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

constexpr int kFaceFrameSide = 512;

// requires: eyesInSquare = first eye x, y, second eye x, y in square pixels.
// ensures:  true with frame = left, right, bottom, top (square units) of the
//           face frame (side = the eyes' x distance / 0.18, centred on the
//           eyes' midpoint) and eyesInFrame the eyes in frame units; false
//           when an eye lies outside the open square or the first eye is
//           not at the larger x (the frame would be mirrored or empty).
bool faceFrameFromEyes(const float eyesInSquare[4], float frame[4], float eyesInFrame[4]);

// requires: square 512 x 512 words; colour512 room for 512 x 512 words.
// ensures:  colour512 = the square sampled bilinearly over the frame, bottom-up.
void sampleFaceColour512(const uint32_t* square, const float frame[4], uint32_t* colour512);

// requires: colour512 512 x 512 words; grey512 512^2, grey256 256^2 and
//           grey128 128^2 bytes.
// ensures:  grey512 = cal_img_ui2y of the colour, the others halved from it.
void makeFaceGreys(const uint32_t* colour512, unsigned char* grey512, unsigned char* grey256, unsigned char* grey128);

}  // namespace velmora
