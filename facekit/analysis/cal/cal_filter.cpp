// Smoothing with a raised-sine kernel, running-sum box filter and
// one-step erosion and dilation over a copy of the image.
#include "facekit/analysis/cal/cal_filter.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "facekit/contract.h"

namespace {

// Smooths grey images and masks, takes out their local mean, and grows or shrinks their regions by
// one pixel. The raised-sine smoothing runs as two one-dimensional passes, rows then columns,
// limited to the neighbourhood of the non-zero pixels. The box filter keeps running sums so that
// its cost per pixel does not grow with the radius, and makeFlat10 subtracts its result from the
// image. Filters that write in place read from a saved copy of the line or image, so results
// already written do not feed into later ones.
constexpr int kMaxRadius = 63;

// The kernel taps k = -r .. r at kernel[k + r], and their sum.
struct Kernel {
  float taps[2 * kMaxRadius + 1];
  float norm;
  int radius;
};

// Each tap follows caltime from 1 at the centre down to about 0 at distance radius. Radius 2 gives
// roughly 0, 0.5, 1, 0.5, 0 with norm 2, so a lone pixel of 100 becomes 50 with 25 on either side.
Kernel makeKernel(int radius) {
  Kernel k{};
  k.radius = radius;
  k.taps[radius] = 1.0f;
  k.norm = 1.0f;
  for (int i = 1; i <= radius; ++i) {
    const float w = caltime(1.0f - static_cast<float>(i) / static_cast<float>(radius));
    k.taps[radius - i] = w;
    k.taps[radius + i] = w;
    k.norm += 2.0f * w;
  }
  return k;
}

// Filters one line of `count` pixels read and written through a stride,
// only from r before its first non-zero pixel to r after its last.
void filterLine(unsigned char* line, long step, int count, const Kernel& k, float* buffer) {
  int first = -1, last = -1;
  for (int i = 0; i < count; ++i) {
    // The whole line is saved first because the loop below overwrites pixels that later positions
    // still need.
    buffer[i] = line[i * step];
    if (line[i * step] != 0) {
      if (first < 0) first = i;
      last = i;
    }
  }
  // A line of zeros would filter to zeros, so it is left alone.
  if (first < 0) return;
  const int from = first - k.radius < 0 ? 0 : first - k.radius;
  const int to = last + k.radius > count - 1 ? count - 1 : last + k.radius;
  for (int x = from; x <= to; ++x) {
    float sum = 0.0f;
    for (int t = -k.radius; t <= k.radius; ++t) {
      int at = x + t;
      // Positions beyond an end repeat the end pixel, so the full norm still applies and the
      // border does not darken.
      at = at < 0 ? 0 : (at > count - 1 ? count - 1 : at);
      sum += k.taps[t + k.radius] * buffer[at];
    }
    // Adding 0.5 before the cast rounds to nearest. The taps are non-negative and divided by their
    // sum, so the result stays within a byte.
    line[x * step] = static_cast<unsigned char>(static_cast<double>(sum / k.norm) + 0.5);
  }
}

// The box is first x, first y, last x, last y, ends included. It starts inverted, so an image
// without a non-zero pixel leaves box[2] at -1 and returns false.
bool contentBox(const unsigned char* img, int width, int height, int box[4]) {
  box[0] = width;
  box[1] = height;
  box[2] = -1;
  box[3] = -1;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (img[static_cast<long>(y) * width + x] == 0) continue;
      if (x < box[0]) box[0] = x;
      if (x > box[2]) box[2] = x;
      if (y < box[1]) box[1] = y;
      if (y > box[3]) box[3] = y;
    }
  }
  return box[2] >= 0;
}

// One morphology step over a copy: an interior pixel for which `test`
// holds and that has a 4-neighbour equal to `neighbour` becomes `result`.
template <typename Test>
void morphologyStep(unsigned char* img, int width, int height, Test test, unsigned char neighbour,
                    unsigned char result) {
  // Without an interior pixel there is nothing to change. Border pixels are never rewritten,
  // though they do count as neighbours.
  if (width < 3 || height < 3) return;
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  unsigned char* before = static_cast<unsigned char*>(std::malloc(bytes));
  if (!before) return;
  // Tests read this copy, so a pixel changed in this step cannot trigger its neighbours and the
  // effect stays one pixel deep.
  std::memcpy(before, img, bytes);
  for (int y = 1; y < height - 1; ++y) {
    for (int x = 1; x < width - 1; ++x) {
      const long i = static_cast<long>(y) * width + x;
      if (!test(before[i])) continue;
      if (before[i - 1] == neighbour || before[i + 1] == neighbour || before[i - width] == neighbour ||
          before[i + width] == neighbour) {
        img[i] = result;
      }
    }
  }
  std::free(before);
}

}  // namespace

// An S-shaped ramp from 0 to 1 that is flat at both ends: 0.25 gives about 0.146 and 0.5 gives
// 0.5. Input outside 0..1 is held at the nearer end.
float caltime(float t) {
  if (t < 0.0f) return 0.0f;
  if (t > 1.0f) return 1.0f;
  return 0.5f + 0.5f * std::sin((180.0f * t - 90.0f) * 3.1415927f / 180.0f);
}

void cal_lpf(int radius, unsigned char* img, int width, int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1 && radius >= 0 && radius <= kMaxRadius,
             "img %p size %dx%d radius %d", (void*)img, width, height, radius);
  // Radius 0 leaves the image as it is; a radius above kMaxRadius would index past the taps array.
  if (radius <= 0 || radius > kMaxRadius) return;
  int box[4];
  if (!contentBox(img, width, height, box)) return;
  const Kernel k = makeKernel(radius);
  // Sized for the longer side, so the one buffer serves both rows and columns.
  std::vector<float> buffer(static_cast<size_t>(width > height ? width : height));
  const int rowFrom = box[1] - radius < 0 ? 0 : box[1] - radius;
  const int rowTo = box[3] + radius > height - 1 ? height - 1 : box[3] + radius;
  for (int y = rowFrom; y <= rowTo; ++y) filterLine(img + static_cast<long>(y) * width, 1, width, k, buffer.data());
  // The row pass has spread the content sideways by up to radius, so the column pass must cover
  // the box widened by that much.
  const int colFrom = box[0] - radius < 0 ? 0 : box[0] - radius;
  const int colTo = box[2] + radius > width - 1 ? width - 1 : box[2] + radius;
  for (int x = colFrom; x <= colTo; ++x) filterLine(img + x, width, height, k, buffer.data());
}

// Filters img in place and leaves the unfiltered original in copy.
void cal_lpf2(int radius, unsigned char* img, unsigned char* copy, int width, int height) {
  VL_REQUIRE(img && copy && img != copy && width >= 1 && height >= 1, "img %p copy %p size %dx%d",
             (void*)img, (void*)copy, width, height);
  std::memcpy(copy, img, static_cast<size_t>(width) * static_cast<size_t>(height));
  cal_lpf(radius, img, width, height);
}

void simple_filter2(const unsigned char* src, unsigned char* dst, int radius, int width, int height) {
  VL_REQUIRE(src && dst && src != dst && radius >= 0 && width >= 0 && height >= 0,
             "src %p dst %p radius %d size %dx%d", (const void*)src, (void*)dst, radius, width, height);
  if (width <= 0 || height <= 0) return;
  std::vector<int64_t> column(static_cast<size_t>(width), 0);
  // Column sums of the window rows of row 0.
  int windowTop = 0, windowBottom = radius < height - 1 ? radius : height - 1;
  // Primes the column sums with rows 0 to radius; each later row only adds the row that enters the
  // window and subtracts the one that leaves it.
  for (int y = windowTop; y <= windowBottom; ++y) {
    for (int x = 0; x < width; ++x) column[x] += src[static_cast<long>(y) * width + x];
  }
  for (int y = 0; y < height; ++y) {
    if (y > 0) {
      const int top = y - radius, bottom = y + radius;
      // Near the top no row has left the window yet, so windowTop stays at 0. In the same way
      // windowBottom stops at the last row.
      if (top - 1 >= 0) {
        for (int x = 0; x < width; ++x) column[x] -= src[static_cast<long>(top - 1) * width + x];
        windowTop = top;
      }
      if (bottom <= height - 1) {
        for (int x = 0; x < width; ++x) column[x] += src[static_cast<long>(bottom) * width + x];
        windowBottom = bottom;
      }
    }
    const int64_t rows = windowBottom - windowTop + 1;
    // Running sum across the columns of the window.
    int64_t sum = 0;
    const int firstRight = radius < width - 1 ? radius : width - 1;
    for (int x = 0; x <= firstRight; ++x) sum += column[x];
    for (int x = 0; x < width; ++x) {
      if (x > 0) {
        if (x - radius - 1 >= 0) sum -= column[x - radius - 1];
        if (x + radius <= width - 1) sum += column[x + radius];
      }
      const int left = x - radius < 0 ? 0 : x - radius;
      const int right = x + radius > width - 1 ? width - 1 : x + radius;
      // Only the pixels inside the image are counted: with radius 1, the corner pixel of a larger
      // image divides its sum by 2 * 2 and not by 9. The division truncates.
      const int64_t mean = sum / (rows * (right - left + 1));
      dst[static_cast<long>(y) * width + x] = static_cast<unsigned char>(mean > 255 ? 255 : mean);
    }
  }
}

// Keeps only what rises above the local mean: 120 over a mean of 100 leaves 20, and 90 leaves 0.
// The mean has its own buffer, so dst may be src. If that buffer cannot be allocated, dst is not
// written.
void makeFlat10(const unsigned char* src, unsigned char* dst, int width, int height, int radius) {
  VL_REQUIRE(src && dst && width >= 0 && height >= 0 && radius >= 0, "src %p dst %p size %dx%d radius %d",
             (const void*)src, (void*)dst, width, height, radius);
  const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height);
  unsigned char* mean = static_cast<unsigned char*>(std::malloc(bytes ? bytes : 1));
  if (!mean) return;
  simple_filter2(src, mean, radius, width, height);
  for (size_t i = 0; i < bytes; ++i) dst[i] = static_cast<unsigned char>(src[i] > mean[i] ? src[i] - mean[i] : 0);
  std::free(mean);
}

// Clears each interior non-zero pixel that touches a zero above, below or beside it, so a 3 x 3
// block away from the border shrinks to its centre.
void cal_shrink(unsigned char* img, int width, int height) {
  VL_REQUIRE(img && width >= 0 && height >= 0, "img %p size %dx%d", (void*)img, width, height);
  morphologyStep(img, width, height, [](unsigned char v) { return v != 0; }, 0, 0);
}

// Only the value 255 spreads: a lone interior 255 away from the border grows into a plus of five
// pixels, and a grey pixel next to a 255 is raised to 255, while other greys stay as they are.
void cal_dilate_ff(unsigned char* img, int width, int height) {
  VL_REQUIRE(img && width >= 0 && height >= 0, "img %p size %dx%d", (void*)img, width, height);
  morphologyStep(img, width, height, [](unsigned char v) { return v != 255; }, 255, 255);
}
