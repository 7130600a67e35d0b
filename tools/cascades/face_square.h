// A 512 x 512 bottom-up square cut around a place of a photo, rolled and
// scaled about its centre: the held-out faces as the validation shows them
// to the finder. Photos are halved first while the square would skip more
// than one source pixel of two, as the analysis halves tall photos.
#pragma once

#include <vector>

#include "tools/cascades/training_photos.h"

namespace cascades {

constexpr int kCutSide = 512;

// The cut: centre (memory coordinates of the photo), side in source pixels,
// roll in degrees (positive turns the picture counter-clockwise in memory
// coordinates).
struct Cut {
  float cx, cy, side, roll;
};

// requires: photo bottom-up (readPpm), cut.side > 0.
// ensures:  out := 512 x 512 packed words, bottom-up; points past the
//           photo's edges take the nearest edge pixel.
void cutSquare(const Photo& photo, const Cut& cut, std::vector<int>* out);

// ensures: *qx, *qy := the square coordinates of photo point (x, y).
void toSquare(const Cut& cut, float x, float y, float* qx, float* qy);

}  // namespace cascades
