// The analysis' fast paths against plain one-at-a-time oracles written
// here, on random inputs: every result must be the same float, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "facekit/analysis/contour.h"
#include "facekit/analysis/cal/pixel_index.h"

namespace {

using namespace velmora;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

std::vector<unsigned char> randomImage(int w, int h, std::mt19937& rng) {
  std::vector<unsigned char> img(static_cast<size_t>(w) * h);
  for (unsigned char& v : img) v = static_cast<unsigned char>(rng() & 255);
  return img;
}

// The edge ratio one sample at a time, summed in floats.
float edgeRatioOracle(float x, float y, float a, float b, const unsigned char* img, int w, int h) {
  auto read = [&](float px, float py) {
    const int c = clampIndex(truncatedPixel(static_cast<float>(w) * px), w);
    const int r = clampIndex(truncatedPixel(static_cast<float>(h) * py), h);
    return static_cast<float>(img[r * w + c]);
  };
  float inner = 0, outer = 0;
  for (int i = 0; i < 8; ++i) {
    const float t = -0.02f + 0.005f * static_cast<float>(i);
    const float bx = x + t * -b, by = y + t * a;
    for (int j = 0; j < 8; ++j) {
      const float d = 0.00625f * static_cast<float>(j);
      inner += read(bx - d * a, by - d * b);
      outer += read(bx + d * a, by + d * b);
    }
  }
  return inner / (outer + 8192);
}

TEST(FastPathsTest, EdgeRatioMatchesTheOneSampleOracle) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-0.1f, 1.1f), angle(0.0f, 6.2831853f);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const int side : {64, 128, 300}) {  // 300 x 300 exceeds the 16-bit index lanes
    const std::vector<unsigned char> img = randomImage(side, side, rng);
    for (int n = 0; n < 3000; ++n) {
      const float phi = angle(rng), x = pos(rng), y = pos(rng);
      const float a = std::cos(phi), b = std::sin(phi);
      const float got = edgeRatioScore(x, y, a, b, img.data(), side, side);
      ASSERT_TRUE(sameBits(got, edgeRatioOracle(x, y, a, b, img.data(), side, side)))
          << side << " at " << x << ", " << y << " normal " << a << ", " << b;
    }
    for (const float odd : {nan, inf, -inf, 3.0e7f, -3.0e7f}) {
      EXPECT_TRUE(sameBits(edgeRatioScore(odd, 0.5f, 1, 0, img.data(), side, side),
                           edgeRatioOracle(odd, 0.5f, 1, 0, img.data(), side, side)));
      EXPECT_TRUE(sameBits(edgeRatioScore(0.5f, 0.5f, odd, 0, img.data(), side, side),
                           edgeRatioOracle(0.5f, 0.5f, odd, 0, img.data(), side, side)));
    }
  }
}

}  // namespace
