// Integral image of a grey buffer (rows from row 0, one int per pixel).
#include "facekit/finder/integral_image.h"

#include "facekit/contract.h"

namespace velmora {

// Fills integral images in one pass over the rows, building each sum from entries already written.
// The full version starts at pixel (0, 0), the area version at the area's first corner, and
// differences of corner entries give the same square sums with both.
void makeIntegralImage_np(const int* grey, int* integral, const st_image* img) {
  const int w = img->width;
  const int h = img->height;
  VL_REQUIRE(grey && integral && grey != integral && w >= 1 && h >= 1 &&
                 (long long)w * h <= kMaxIntegralPixels,
             "%dx%d", w, h);
  integral[0] = grey[0];
  for (int x = 1; x < w; ++x) integral[x] = grey[x] + integral[x - 1];
  for (int y = 1; y < h; ++y) {
    const int* g = grey + y * w;
    int* row = integral + y * w;
    const int* above = row - w;
    row[0] = g[0] + above[0];
    // The part above and to the left is in both neighbours, so it is taken off once: for rows 1 2
    // and 3 4 the last entry is 4 + 4 + 3 - 1 = 10.
    for (int x = 1; x < w; ++x) row[x] = g[x] + row[x - 1] + above[x] - above[x - 1];
  }
}

void makeIntegralImageIn(const int* grey, int* integral, const st_image* img, const int area[4]) {
  const int w = img->width;
  VL_REQUIRE(grey && integral && grey != integral && area && area[0] >= 0 && area[1] >= 0 && area[0] <= area[2] &&
                 area[1] <= area[3] && area[2] < w && area[3] < img->height,
             "%dx%d", w, img->height);
  const int x0 = area[0], y0 = area[1], x1 = area[2], y1 = area[3];
  // The column and row before the area read as 0.
  const int left = x0 > 0 ? x0 - 1 : x0;
  // A square touching the area's edge subtracts entries just outside it, so these must be 0 rather
  // than leftovers.
  if (y0 > 0) {
    for (int x = left; x <= x1; ++x) integral[(y0 - 1) * w + x] = 0;
  }
  for (int y = y0; y <= y1; ++y) {
    const int* g = grey + y * w;
    int* row = integral + y * w;
    if (x0 > 0) row[x0 - 1] = 0;
    int sum = 0;  // of this row from x0 on
    for (int x = x0; x <= x1; ++x) {
      sum += g[x];
      row[x] = y > y0 ? sum + row[x - w] : sum;
    }
  }
}

}  // namespace velmora
