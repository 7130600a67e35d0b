// The 512 x 512 bottom-up square that the face analysis hands the finder,
// made from a photo as the analysis makes it: the centred square of side
// equal to the photo's height, columns past the edges repeating the
// outermost ones, photos taller than 1024 rows halved first.
#pragma once

#include <vector>

#include "tools/cascades/training_photos.h"

namespace cascades {

constexpr int kSquareSide = 512;

// requires: photo is bottom-up (readPpm); x0, side give a square region of
//           source columns x0 .. x0 + side and rows 0 .. side of the photo
//           (top rows of the picture when side < height are not covered).
// ensures:  out := 512 x 512 packed words, bottom-up. *toSquare := the
//           factor from source pixels to square pixels.
void analysisSquare(const Photo& photo, float x0, float y0, float side, std::vector<int>* out,
                    float* toSquare);

// The analysis's own square: the centred square of side = height.
void centredSquare(const Photo& photo, std::vector<int>* out, float* x0, float* toSquare);

}  // namespace cascades
