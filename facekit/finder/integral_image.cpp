// Integral image of a grey buffer (rows from row 0, one int per pixel).
#include "facekit/finder/integral_image.h"

#include "facekit/finder/finder_assert.h"

namespace velmora {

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
    for (int x = 1; x < w; ++x) row[x] = g[x] + row[x - 1] + above[x] - above[x - 1];
  }
}

}  // namespace velmora
