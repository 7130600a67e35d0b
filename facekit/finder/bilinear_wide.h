// Bilinear samples of many points at once: the resize and the face crops
// sample rows of points through here. With AVX-512 (the lanes of
// cascade_eval_wide.h allow it) eight points whose four taps lie inside run
// side by side with interporgb's arithmetic (double-precision weights, each
// term truncated); every other point, and every point on other machines,
// goes through interporgb itself.
#pragma once

#include "facekit/finder/st_image.h"

namespace velmora {

// requires: img holds its pixels; xs, ys and out have n entries (out does not
//           alias img's pixels).
// ensures:  out[i] := setrgb of interporgb(xs[i], ys[i], img), bit for bit.
void sampleRow(const st_image* img, const float* xs, const float* ys, int n, int* out);

// requires: img holds its pixels; xs has nx entries, ys ny; out has ny rows
//           of stride >= nx ints (not aliasing img's pixels).
// ensures:  out[i x stride + j] := setrgb of interporgb(xs[j], ys[i], img),
//           bit for bit; each column's tap and weight worked out once.
void sampleGrid(const st_image* img, const float* xs, int nx, const float* ys, int ny, int* out, int stride);

}  // namespace velmora
