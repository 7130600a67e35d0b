// Bilinear samplers. The 8-bit members work in 1/256 pixel fixed point with
// weights (256 - 1 - f), so their weights sum to 255^2 and a result sits
// slightly below the input level; the 1/16 member in sixteenths.
#include "facekit/analysis/cal/cal_sample.h"

#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/contract.h"

namespace {

using velmora::clampIndex;
using velmora::truncatedPixel;

// One axis of the 8-bit cell: its first index, the index of its second
// column or row and the fraction 0..255. A one-pixel axis uses its only
// pixel twice rather than reading cell -1.
struct CellAxis {
  int first;
  int second;
  int fraction;
};

CellAxis cellAxis(float v, int size) {
  const int fixed = truncatedPixel(v * 256.0f);
  int first = fixed >> 8;
  if (first < 0) first = 0;
  if (first >= size - 1) first = size - 2;
  if (first < 0) first = 0;
  const int second = size > 1 ? first + 1 : first;
  return {first, second, fixed & 255};
}

struct CellWeights {
  int topLeft, topRight, bottomLeft, bottomRight;
};

CellWeights cellWeights(const CellAxis& ax, const CellAxis& ay) {
  const int fx = ax.fraction, fy = ay.fraction;
  return {(255 - fx) * (255 - fy), fx * (255 - fy), (255 - fx) * fy, fx * fy};
}

}  // namespace

void cal_getInterpoRGB(const unsigned char* img, float x, float y, int width, int height,
                       unsigned char* out) {
  VL_REQUIRE(img && out && width >= 1 && height >= 1, "img %p out %p size %dx%d",
             (const void*)img, (void*)out, width, height);
  const CellAxis ax = cellAxis(x, width), ay = cellAxis(y, height);
  const CellWeights w = cellWeights(ax, ay);
  const long row0 = static_cast<long>(ay.first) * width, row1 = static_cast<long>(ay.second) * width;
  const unsigned char* tl = img + (row0 + ax.first) * 3;
  const unsigned char* tr = img + (row0 + ax.second) * 3;
  const unsigned char* bl = img + (row1 + ax.first) * 3;
  const unsigned char* br = img + (row1 + ax.second) * 3;
  for (int c = 0; c < 3; ++c) {
    const int sum = w.topLeft * tl[c] + w.topRight * tr[c] + w.bottomLeft * bl[c] + w.bottomRight * br[c];
    out[c] = static_cast<unsigned char>(sum >> 16);
  }
}

uint32_t cal_getInterpoUI(const uint32_t* img, float x, float y, int width, int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (const void*)img, width, height);
  const CellAxis ax = cellAxis(x, width), ay = cellAxis(y, height);
  const CellWeights w = cellWeights(ax, ay);
  const long row0 = static_cast<long>(ay.first) * width, row1 = static_cast<long>(ay.second) * width;
  const uint32_t tl = img[row0 + ax.first], tr = img[row0 + ax.second];
  const uint32_t bl = img[row1 + ax.first], br = img[row1 + ax.second];
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    const int sum = w.topLeft * static_cast<int>((tl >> shift) & 255) +
                    w.topRight * static_cast<int>((tr >> shift) & 255) +
                    w.bottomLeft * static_cast<int>((bl >> shift) & 255) +
                    w.bottomRight * static_cast<int>((br >> shift) & 255);
    result |= static_cast<uint32_t>(sum >> 16) << shift;
  }
  return result;
}

float cal_interpo(const unsigned char* img, float x, float y, int width, int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (const void*)img, width, height);
  const int ix = clampIndex(truncatedPixel(x), width), ix1 = clampIndex(ix + 1, width);
  const int iy = clampIndex(truncatedPixel(y), height), iy1 = clampIndex(iy + 1, height);
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  fx = fx < 0.0f ? 0.0f : (fx > 1.0f ? 1.0f : fx);
  fy = fy < 0.0f ? 0.0f : (fy > 1.0f ? 1.0f : fy);
  const long r0 = static_cast<long>(iy) * width, r1 = static_cast<long>(iy1) * width;
  return (1.0f - fy) * ((1.0f - fx) * img[r0 + ix] + fx * img[r0 + ix1]) +
         fy * ((1.0f - fx) * img[r1 + ix] + fx * img[r1 + ix1]);
}

int ccal_interpo4(const unsigned char* img, unsigned x, unsigned y, int width, int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (const void*)img, width, height);
  const unsigned lastX = static_cast<unsigned>(width - 1), lastY = static_cast<unsigned>(height - 1);
  unsigned ix = x >> 4, iy = y >> 4;
  if (ix > lastX) ix = lastX;
  if (iy > lastY) iy = lastY;
  const unsigned ix1 = ix + 1 > lastX ? lastX : ix + 1;
  const unsigned iy1 = iy + 1 > lastY ? lastY : iy + 1;
  const int fx = static_cast<int>(x & 15), fy = static_cast<int>(y & 15);
  const long r0 = static_cast<long>(iy) * width, r1 = static_cast<long>(iy1) * width;
  const int s = (16 - fy) * ((16 - fx) * img[r0 + ix] + fx * img[r0 + ix1]) +
                fy * (fx * img[r1 + ix1] + (16 - fx) * img[r1 + ix]);
  return (s >> 8) & 255;
}
