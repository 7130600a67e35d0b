// Lines, flood fill and splines of the cal_ library, against hand cases and
// brute-force versions on random masks.
#include <gtest/gtest.h>

#include <queue>
#include <random>
#include <vector>

#include "facekit/analysis/cal/cal.h"

namespace {

using Mask = std::vector<unsigned char>;

int countValue(const Mask& m, unsigned char v) {
  int n = 0;
  for (unsigned char p : m) n += p == v;
  return n;
}

TEST(CalDraw, LinesPlotEndsAndClampToTheBorder) {
  Mask m(8 * 8, 0);
  cal_drawLine(m.data(), 3, 3, 3, 3, 8, 8, 9);
  EXPECT_EQ(countValue(m, 9), 1);
  EXPECT_EQ(m[3 * 8 + 3], 9);

  Mask border(8 * 8, 0);
  cal_drawLine(border.data(), 2, 2, 12, 2, 8, 8, 1);  // runs off the right side
  for (int x = 0; x < 8; ++x) EXPECT_EQ(border[2 * 8 + x], x >= 2 ? 1 : 0) << x;
  EXPECT_EQ(countValue(border, 1), 6);

  Mask steep(8 * 8, 0);  // y steps; x = int(2 / 7 * t)
  cal_drawLine(steep.data(), 0, 0, 2, 7, 8, 8, 1);
  const int expectedX[8] = {0, 0, 0, 0, 1, 1, 1, 2};
  for (int y = 0; y < 8; ++y) EXPECT_EQ(steep[y * 8 + expectedX[y]], 1) << y;
  EXPECT_EQ(countValue(steep, 1), 8);

  Mask tall(4 * 6, 0);  // height 6 before width 4
  cal_drawLine(tall.data(), 0, 5, 3, 5, 6, 4, 1);
  EXPECT_EQ(countValue(tall, 1), 4);
  EXPECT_EQ(tall[5 * 4 + 3], 1);
}

// The 4-connected zero region around the seed, breadth first.
Mask floodOracle(Mask m, int width, int height, int sx, int sy, unsigned char value) {
  std::queue<std::pair<int, int>> open;
  open.push({sx, sy});
  m[sy * width + sx] = value;
  while (!open.empty()) {
    auto [x, y] = open.front();
    open.pop();
    const int nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
    for (int i = 0; i < 4; ++i) {
      if (nx[i] < 0 || nx[i] >= width || ny[i] < 0 || ny[i] >= height) continue;
      unsigned char& p = m[ny[i] * width + nx[i]];
      if (p != 0) continue;
      p = value;
      open.push({nx[i], ny[i]});
    }
  }
  return m;
}

TEST(CalDraw, FillMatchesBreadthFirstOracleOnRandomMasks) {
  std::mt19937 random(7);
  for (int trial = 0; trial < 40; ++trial) {
    const int width = 20 + trial % 30, height = 15 + trial % 25;
    Mask m(width * height, 0);
    std::bernoulli_distribution wall(0.3);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const bool frame = x == 0 || y == 0 || x == width - 1 || y == height - 1;
        m[y * width + x] = frame || wall(random) ? 255 : 0;
      }
    }
    const int sx = 1 + static_cast<int>(random() % (width - 2)), sy = 1 + static_cast<int>(random() % (height - 2));
    m[sy * width + sx] = 0;
    const Mask expected = floodOracle(m, width, height, sx, sy, 128);
    cal_fill(sx, sy, 128, m.data(), height - 1, width, height);
    EXPECT_EQ(m, expected) << "trial " << trial;
  }
}

TEST(CalDraw, FillSeedRulesAndConcaveOutline) {
  // A U-shaped wall: the inside is reached from two spans above its floor.
  const char* rows[] = {
      "#########",
      "#...#...#",
      "#...#...#",
      "#.......#",
      "#########",
  };
  Mask m(9 * 5);
  for (int y = 0; y < 5; ++y) {
    for (int x = 0; x < 9; ++x) m[y * 9 + x] = rows[y][x] == '#' ? 255 : 0;
  }
  Mask fromSetPixel = m;
  cal_fill(2, 4, 7, fromSetPixel.data(), 4, 9, 5);  // seed on the wall, zero above
  EXPECT_EQ(countValue(fromSetPixel, 7), 19);
  EXPECT_EQ(fromSetPixel[1 * 9 + 6], 7);  // the other arm of the U

  Mask blocked = m;
  cal_fill(4, 1, 7, blocked.data(), 4, 9, 5);  // wall above and to the left too
  EXPECT_EQ(countValue(blocked, 7), 0);

  Mask outside = m;
  cal_fill(-1, 2, 7, outside.data(), 4, 9, 5);
  cal_fill(9, 2, 7, outside.data(), 4, 9, 5);
  EXPECT_EQ(outside, m);
}

TEST(CalDraw, FillStopsInsteadOfOverrunningItsSeedStack) {
  // One span under 4,200 separate zero runs: more seeds than the stack holds.
  const int width = 8400, height = 3;
  Mask m(width * height, 255);
  for (int x = 0; x < width; x += 2) m[x] = 0;
  for (int x = 0; x < width; ++x) m[width + x] = 0;
  cal_fill(width / 2, 1, 9, m.data(), height - 1, width, height);
  for (int x = 1; x < width; ++x) ASSERT_EQ(m[width + x], 9) << x;  // the span itself
  for (int x = 0; x < width; ++x) ASSERT_EQ(m[2 * width + x], 255) << x;
  EXPECT_GT(countValue(m, 0), 0);  // the fill stopped before the runs above
}

TEST(CalDraw, SplinesThroughTheirPoints) {
  const float triangle[6] = {0.2f, 0.2f, 0.8f, 0.3f, 0.5f, 0.8f};
  Mask closed(64 * 64, 0), open(64 * 64, 0);
  cal_drawSpline(3, 2, triangle, 255, closed.data(), 64, 64);
  cal_drawSplineNL(3, 2, triangle, 255, open.data(), 64, 64);
  for (int i = 0; i < 2; ++i) {
    const int x = static_cast<int>(64 * triangle[2 * i]), y = static_cast<int>(64 * triangle[2 * i + 1]);
    EXPECT_EQ(closed[y * 64 + x], 255) << i;
    EXPECT_EQ(open[y * 64 + x], 255) << i;
  }
  EXPECT_EQ(closed[static_cast<int>(64 * 0.8f) * 64 + 32], 255);
  // The closing side from (0.5, 0.8) back to (0.2, 0.2) passes (0.294, 0.525).
  auto near = [](const Mask& m, int cx, int cy) {
    for (int y = cy - 2; y <= cy + 2; ++y) {
      for (int x = cx - 2; x <= cx + 2; ++x) {
        if (m[y * 64 + x]) return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(near(closed, 19, 33));
  EXPECT_FALSE(near(open, 19, 33));

  float samples[2 * 2 * 5];
  EXPECT_EQ(cal_getSplineNL(3, 2, triangle, samples, 5), 10);
  EXPECT_FLOAT_EQ(samples[0], 0.2f);
  EXPECT_FLOAT_EQ(samples[1], 0.2f);
  EXPECT_FLOAT_EQ(samples[10], 0.8f);  // the second segment starts at P(1)
  EXPECT_FLOAT_EQ(samples[11], 0.3f);

  // Points inside bigger records: stride 3.
  const float strided[9] = {0.2f, 0.2f, 99.0f, 0.8f, 0.3f, 99.0f, 0.5f, 0.8f, 99.0f};
  float strideSamples[20];
  cal_getSplineNL(3, 3, strided, strideSamples, 5);
  for (int i = 0; i < 20; ++i) EXPECT_FLOAT_EQ(strideSamples[i], samples[i]);
}

TEST(CalDraw, SplineFillOfAConcaveShapeMatchesColumnOracle) {
  // A crescent: its columns cross the curve up to four times.
  const float crescent[16] = {0.1f, 0.5f, 0.3f, 0.15f, 0.7f, 0.1f, 0.9f, 0.4f,
                              0.6f, 0.3f, 0.4f, 0.45f, 0.45f, 0.8f, 0.2f, 0.8f};
  Mask curve(48 * 40, 0), filled(48 * 40, 0);
  cal_drawSpline(8, 2, crescent, 200, curve.data(), 48, 40);
  cal_drawSplineAndFill(8, 2, crescent, 200, filled.data(), 48, 40);
  Mask expected = curve;
  for (int x = 0; x < 48; ++x) {
    int first = -1, last = -1;
    for (int y = 0; y < 40; ++y) {
      if (curve[y * 48 + x] != 200) continue;
      if (first < 0) first = y;
      last = y;
    }
    for (int y = first + 1; first >= 0 && y < last; ++y) expected[y * 48 + x] = 200;
  }
  EXPECT_EQ(filled, expected);
  EXPECT_GT(countValue(filled, 200), countValue(curve, 200) + 100);
}

TEST(CalDraw, PolygonClosesAndNothingLeavesTheImage) {
  const float square[8] = {0.1f, 0.1f, 0.9f, 0.1f, 0.9f, 0.9f, 0.1f, 0.9f};
  Mask m(10 * 10 + 2, 0);  // one guard byte on each side
  cal_drawLines(m.data() + 1, 5, square, 4, 10, 10);
  EXPECT_EQ(m[1 + 1 * 10 + 1], 5);
  EXPECT_EQ(m[1 + 5 * 10 + 1], 5);  // the closing side
  const float far[4] = {-3.0f, 7.0f, 5.0f, -2.0f};
  cal_drawSpline(2, 2, far, 6, m.data() + 1, 10, 10);
  EXPECT_EQ(m[0], 0);
  EXPECT_EQ(m[101], 0);
}

}  // namespace
