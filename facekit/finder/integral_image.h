// Integral image of a grey buffer: I(x, y) = the sum of the grey values over
// columns 0..x and rows 0..y, both inclusive; same layout as the image.
#pragma once

#include "facekit/finder/st_image.h"

namespace velmora {

// Largest pixel count whose integral image of 0..255 values fits an int.
constexpr long long kMaxIntegralPixels = 0x7FFFFFFFLL / 255;

// requires: grey and integral have img->width x img->height ints (img's
//           pixels are not read); grey values 0..255; width x height at most
//           kMaxIntegralPixels; no aliasing.
// ensures:  integral := the integral image of grey, filled row by row.
void makeIntegralImage_np(const int* grey, int* integral, const st_image* img);

// requires: as makeIntegralImage_np, with grey set inside area (first and
//           last column, first and last row, inclusive, inside the image).
// ensures:  integral inside area and on the column and row before it (where
//           they exist) is written so that every square sum (boxSumAt) of a
//           square inside area equals that of makeIntegralImage_np; the
//           entries are the sums from area's first column and row on.
void makeIntegralImageIn(const int* grey, int* integral, const st_image* img, const int area[4]);

}  // namespace velmora
