// Straight lines into grey masks, clamped pixel by pixel.
#include <cmath>

#include "facekit/analysis/cal/cal_draw.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/contract.h"

namespace {

using velmora::clampIndex;

// Coordinates outside the image land on the nearest border pixel instead of being skipped, so x =
// -3 marks column 0.
void plot(unsigned char* img, int x, int y, int width, int height, unsigned char value) {
  img[static_cast<long>(clampIndex(y, height)) * width + clampIndex(x, width)] = value;
}

// A normalised coordinate scaled to pixels and truncated.
int toPixel(float v, int size) { return velmora::truncatedPixel(v * static_cast<float>(size)); }

}  // namespace

// Steps one pixel at a time along the longer axis, so the line has no gaps; the other offset is
// truncated toward zero. From (0, 0) to (4, 2) the slope is 0.5 and the rows are 0, 0, 1, 1, 2.
void cal_drawLine(unsigned char* img, int x0, int y0, int x1, int y1, int height, int width,
                  unsigned char value) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (void*)img, width, height);
  const float dx = static_cast<float>(x1 - x0), dy = static_cast<float>(y1 - y0);
  if (std::fabs(dx) >= std::fabs(dy)) {
    const int step = x1 >= x0 ? 1 : -1;
    // dx is 0 in this branch only when dy is 0 too, and that single point is plotted once. In the
    // other branch dy cannot be 0.
    const float slope = dx != 0.0f ? dy / dx : 0.0f;
    for (int t = 0;; t += step) {
      plot(img, x0 + t, y0 + static_cast<int>(slope * static_cast<float>(t)), width, height, value);
      // Tested after plotting, so both end points are drawn.
      if (x0 + t == x1) break;
    }
  } else {
    const int step = y1 >= y0 ? 1 : -1;
    const float slope = dx / dy;
    for (int t = 0;; t += step) {
      plot(img, x0 + static_cast<int>(slope * static_cast<float>(t)), y0 + t, width, height, value);
      if (y0 + t == y1) break;
    }
  }
}

void cal_drawLines(unsigned char* img, unsigned char value, const float* pts, int n, int width,
                   int height) {
  VL_REQUIRE(img && (pts || n == 0) && n >= 0, "img %p pts %p n %d", (void*)img, (const void*)pts, n);
  for (int i = 0; i < n; ++i) {
    // The last point joins back to the first, closing the outline; a single point gives a dot.
    const int j = (i + 1) % n;
    cal_drawLine(img, toPixel(pts[2 * i], width), toPixel(pts[2 * i + 1], height), toPixel(pts[2 * j], width),
                 toPixel(pts[2 * j + 1], height), height, width, value);
  }
}
