// Filters, morphology, 3x3 algebra and the Fisher discriminant of the cal_
// library, against brute-force versions and hand-worked cases.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "facekit/analysis/cal/cal.h"

namespace {

using Mask = std::vector<unsigned char>;

// A pixel kept non-zero takes a second draw, which can itself give 0, so the share of zeros comes
// out slightly above zeroPercent.
Mask randomMask(std::mt19937& random, int width, int height, int zeroPercent) {
  Mask m(width * height);
  for (unsigned char& p : m) p = static_cast<int>(random() % 100) < zeroPercent ? 0 : static_cast<unsigned char>(random());
  return m;
}

// Checks both box filters against a direct sum over each window. The window is cut at the image
// border and divided by the pixels really inside it, so at radius 1 a corner averages 4 pixels and
// not 9.
TEST(CalFilter, BoxFilterMatchesWindowMeans) {
  std::mt19937 random(3);
  const int width = 20, height = 17;
  const Mask src = randomMask(random, width, height, 10);
  // Radius 0 makes the window a single pixel, so the mean is the source itself and the flattened
  // image is 0 everywhere.
  for (int radius : {0, 1, 3, 8, 40}) {  // 40 is larger than the image
    Mask dst(width * height), flat(width * height);
    simple_filter2(src.data(), dst.data(), radius, width, height);
    // The radius comes last here but before the sizes in simple_filter2; all are ints, so a
    // swapped order would still compile.
    makeFlat10(src.data(), flat.data(), width, height, radius);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        long sum = 0, count = 0;
        for (int wy = std::max(0, y - radius); wy <= std::min(height - 1, y + radius); ++wy) {
          for (int wx = std::max(0, x - radius); wx <= std::min(width - 1, x + radius); ++wx) {
            sum += src[wy * width + wx];
            ++count;
          }
        }
        // Integer division drops the fraction, and the filters must round the same way to match
        // exactly.
        const int mean = static_cast<int>(sum / count);
        ASSERT_EQ(dst[y * width + x], mean) << "radius " << radius << " at " << x << "," << y;
        // The flattened image is the source minus its local mean, with negative differences held
        // at 0 so they don't wrap in a byte.
        ASSERT_EQ(flat[y * width + x], std::max(0, src[y * width + x] - mean));
      }
    }
  }
}

// Separable smoothing over the whole image with clamped edges, one rounding
// per pass: the smoothing filter only skips pixels this leaves unchanged.
Mask smoothOracle(Mask m, int width, int height, int radius) {
  // The kernel is symmetric around a centre tap of 1, so norm starts at 1 and takes each side tap
  // twice. At radius 2 the pixels one step away get caltime(0.5) = 0.5.
  std::vector<float> taps(2 * radius + 1);
  float norm = 1.0f;
  taps[radius] = 1.0f;
  for (int i = 1; i <= radius; ++i) {
    taps[radius - i] = taps[radius + i] = caltime(1.0f - static_cast<float>(i) / radius);
    norm += 2.0f * taps[radius + i];
  }
  auto pass = [&](bool rows) {
    // Each pass reads from a snapshot, because writing into the image being read would feed
    // smoothed pixels into their neighbours' sums.
    const Mask before = m;
    const int lines = rows ? height : width, count = rows ? width : height;
    for (int l = 0; l < lines; ++l) {
      for (int i = 0; i < count; ++i) {
        float sum = 0.0f;
        for (int k = -radius; k <= radius; ++k) {
          // Positions past an end repeat the edge pixel, so the sum always has its full set of
          // taps and norm holds at the border too.
          const int j = std::min(count - 1, std::max(0, i + k));
          sum += taps[k + radius] * (rows ? before[l * width + j] : before[j * width + l]);
        }
        (rows ? m[l * width + i] : m[i * width + l]) = static_cast<unsigned char>(static_cast<double>(sum / norm) + 0.5);
      }
    }
  };
  // Rows go first and are rounded to bytes before the columns read them; the other order could
  // round differently and break the exact comparison.
  pass(true);
  pass(false);
  return m;
}

// The caltime checks pin the curve that shapes the taps: held at 0 below the range and at 1 above
// it, 0.5 in the middle, and about 0.146 at a quarter, which fits (1 - cos(pi t)) / 2.
TEST(CalFilter, SmoothingMatchesSeparableOracle) {
  EXPECT_FLOAT_EQ(caltime(-0.5f), 0.0f);
  EXPECT_FLOAT_EQ(caltime(1.5f), 1.0f);
  EXPECT_NEAR(caltime(0.5f), 0.5f, 1e-6f);
  EXPECT_NEAR(caltime(0.25f), 0.1464466f, 1e-6f);

  std::mt19937 random(11);
  const int side = 32;
  // Radius 40 is wider than the 32-pixel side, so every window runs past at least one edge.
  for (int radius : {1, 2, 5, 40}) {
    Mask img(side * side, 0);
    for (int y = 6; y < 14; ++y) {
      for (int x = 9; x < 20; ++x) img[y * side + x] = static_cast<unsigned char>(random() % 2 ? 255 : random());
    }
    img[0] = 200;  // content on the border uses the clamped edge
    const Mask expected = smoothOracle(img, side, side, std::min(radius, 63));
    Mask copy(side * side);
    if (radius <= 63) {
      const Mask before = img;
      cal_lpf2(radius, img.data(), copy.data(), side, side);
      // cal_lpf2 smooths the image in place and must leave the unsmoothed input in the copy
      // buffer.
      EXPECT_EQ(copy, before);
      EXPECT_EQ(img, expected) << "radius " << radius;
    }
  }
  // Two inputs that must come back untouched: an image with nothing in it, and a radius of 0 on an
  // image that has content.
  Mask zero(16 * 16, 0), same(16 * 16, 0);
  same[40] = 90;
  const Mask unchanged = same;
  cal_lpf(3, zero.data(), 16, 16);
  cal_lpf(0, same.data(), 16, 16);
  EXPECT_EQ(zero, Mask(16 * 16, 0));
  EXPECT_EQ(same, unchanged);
}

TEST(CalFilter, ShrinkAndDilateMatchNeighbourRule) {
  std::mt19937 random(5);
  const int width = 23, height = 19;
  for (int trial = 0; trial < 5; ++trial) {
    Mask img = randomMask(random, width, height, 40);
    // Values above 128 become 255, so the mask holds plenty of zeros and 255s as well as values in
    // between, which only change next to a 0 or a 255.
    for (unsigned char& p : img) p = p > 128 ? 255 : p;
    Mask shrunk = img, grown = img;
    cal_shrink(shrunk.data(), width, height);
    cal_dilate_ff(grown.data(), width, height);
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        const int i = y * width + x;
        // This guards the neighbour reads below: any() runs only for interior pixels, so it never
        // indexes outside the image, and border pixels are expected to keep their value.
        const bool interior = x > 0 && y > 0 && x < width - 1 && y < height - 1;
        auto any = [&](unsigned char v) {
          return img[i - 1] == v || img[i + 1] == v || img[i - width] == v || img[i + width] == v;
        };
        // Both rules look at the untouched img, not at the arrays being checked, so a pixel
        // changed by the filter must not spread its change further in the same call.
        const unsigned char erode = interior && img[i] != 0 && any(0) ? 0 : img[i];
        const unsigned char dilate = interior && img[i] != 255 && any(255) ? 255 : img[i];
        ASSERT_EQ(shrunk[i], erode) << x << "," << y;
        ASSERT_EQ(grown[i], dilate) << x << "," << y;
      }
    }
  }
}

TEST(CalAlgebra, InversionPivotsAndSingularMatrices) {
  struct Case {
    const char* name;
    float m[9];
    int result;
  };
  // In the zero second pivot case, taking twice row 0 from row 1 leaves 0, 0, 1, so the zero shows
  // up only during elimination and needs a row swap. The singular case has row 1 equal to twice
  // row 0.
  const Case cases[] = {
      {"plain", {2, 0, 0, 0, 4, 0, 0, 0, 8}, 0},
      {"zero first pivot, rows swapped", {0, 1, 2, 1, 0, 3, 4, -3, 8}, 0},
      {"zero second pivot", {1, 2, 3, 2, 4, 7, 1, 3, 1}, 0},
      {"singular", {1, 2, 3, 2, 4, 6, 1, 1, 1}, -1},
      {"zero column", {0, 1, 2, 0, 3, 4, 0, 5, 6}, -1},
  };
  for (const Case& c : cases) {
    // The sevens are a marker that shows whether a failed inversion touched its output.
    float inverse[9] = {7, 7, 7, 7, 7, 7, 7, 7, 7};
    ASSERT_EQ(cal_invert_matrix3x3(inverse, c.m), c.result) << c.name;
    if (c.result != 0) {
      for (float v : inverse) EXPECT_EQ(v, 7.0f) << c.name;  // output not written
      continue;
    }
    // Multiplies the matrix by its inverse, both stored row by row, and expects the identity.
    for (int r = 0; r < 3; ++r) {
      for (int k = 0; k < 3; ++k) {
        float sum = 0;
        for (int j = 0; j < 3; ++j) sum += c.m[3 * r + j] * inverse[3 * j + k];
        EXPECT_NEAR(sum, r == k ? 1.0f : 0.0f, 1e-5f) << c.name;
      }
    }
  }
  float m[9] = {1, 2, 0, 0, 1, 0, 0, 0, 2};
  ASSERT_EQ(cal_invert_matrix3x3(m, m), 0);  // in place
  EXPECT_FLOAT_EQ(m[1], -2.0f);
  EXPECT_FLOAT_EQ(m[8], 0.5f);

  // The line runs along the x axis, so the distance is the height of the point and the foot has
  // the same x.
  const float p[2] = {1, 3}, a[2] = {0, 0}, b[2] = {2, 0};
  float foot[2];
  EXPECT_FLOAT_EQ(cal_distToLine2D(p, a, b, foot), 3.0f);
  EXPECT_FLOAT_EQ(foot[0], 1.0f);
  // The foot lies at t = 5 / 2 = 2.5, beyond b.
  const float beyond[2] = {5, -4};
  EXPECT_FLOAT_EQ(cal_distToLine2D(beyond, a, b, foot), 4.0f);
  EXPECT_FLOAT_EQ(foot[0], 5.0f);  // t is not limited to 0..1
}

TEST(CalFisher, ScatterCoefficientsAndProjection) {
  const unsigned char c0[3] = {10, 20, 30}, c1[3] = {0, 0, 0}, c2[3] = {5, 5, 5};
  float scatter[9], mean[3];
  // The scatter is a plain sum, not divided by the count: 10, 20, 30 lie -10, 0, 10 from their
  // mean, giving 200. The other channels are constant, so the cross term is 0.
  cal_mkFisherMatrix(scatter, mean, 3, c0, c1, c2);
  EXPECT_FLOAT_EQ(mean[0], 20.0f);
  EXPECT_FLOAT_EQ(mean[2], 5.0f);
  EXPECT_FLOAT_EQ(scatter[0], 200.0f);
  EXPECT_FLOAT_EQ(scatter[1], 0.0f);

  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  const float m1[3] = {4, 2, -6}, m2[3] = {2, 2, 2};
  float w[3];
  cal_fisher_coef(w, m1, m2, identity, identity);  // (S1 + S2)^-1 d = d / 2 = (1, 0, -4)
  // The result is scaled so its largest component has size 1: (1, 0, -4) is divided by 4.
  EXPECT_FLOAT_EQ(w[0], 0.25f);
  EXPECT_FLOAT_EQ(w[1], 0.0f);
  EXPECT_FLOAT_EQ(w[2], -1.0f);
  // Equal means give a zero direction, which must stay 0 and not be divided by its own zero size.
  cal_fisher_coef(w, m2, m2, identity, identity);
  EXPECT_EQ(w[0], 0.0f);
  EXPECT_EQ(w[2], 0.0f);
  const float zero[9] = {};
  float singular[3] = {9, 9, 9};
  // With no inverse the coefficients are set to 0, whereas cal_invert_matrix3x3 leaves its output
  // alone on failure.
  cal_fisher_coef(singular, m1, m2, zero, zero);
  EXPECT_EQ(singular[0], 0.0f);
  EXPECT_EQ(singular[1], 0.0f);

  const float onlyRed[3] = {1, 0, 0};
  const unsigned char r[3] = {0, 50, 100}, g[3] = {9, 9, 9}, b[3] = {1, 2, 3};
  unsigned char out[3];
  const unsigned char sr[2] = {50, 200}, sg[2] = {0, 0}, sb[2] = {0, 0};
  // Only red counts, so the image projects to 0, 50, 100 and is stretched to 0..255, with 127.5
  // cut to 127 in the bytes. The samples use the same stretch: 50 gives an uncut 127.5, and 200
  // would give 510 but is held at 255.
  const float score = cal_fisher_image2(0.25f, onlyRed, r, g, b, out, 3, sr, sg, sb, 2);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(out[1], 127);
  EXPECT_EQ(out[2], 255);
  EXPECT_FLOAT_EQ(score, 0.25f * 255.0f + 0.75f * (127.5f + 255.0f) / 2.0f);
}

}  // namespace
