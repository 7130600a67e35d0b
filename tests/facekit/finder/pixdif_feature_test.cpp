/*
 * Checks square-difference features, and the sums beneath them, against slow recomputation. The
 * tests climb in layers: the integral image against direct pixel sums, square sums against pixels,
 * feature values against pairs of squares, and the stage evaluators against the one that reads the
 * integral image. Images and cascades are random but seeded, so a failure repeats. A cascade must
 * be scaled to a square side before its features are read, and the square sums must be filled for
 * that same side.
 */
#include "facekit/finder/pixdif_feature.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/cascade_eval.h"
#include "facekit/finder/cascade_eval_wide.h"
#include "facekit/finder/integral_image.h"
#include "tests/facekit/finder/cascade_fixtures.h"

namespace velmora {
namespace {

using finder_test::Cascade;
using finder_test::makeRandomCascade;

struct GreyImage {
  int width, height;
  // grey must stay declared before integral: members are initialised in this order, and integral
  // takes its size from grey.
  std::vector<int> grey, integral;
  GreyImage(int w, int h, uint32_t seed) : width(w), height(h), grey(size_t(w) * h), integral(grey.size()) {
    std::mt19937 rng(seed);
    for (int& g : grey) g = int(rng() % 256);
    st_image img{w, h, nullptr};
    makeIntegralImage_np(grey.data(), integral.data(), &img);
  }
  // Adds the d x d pixels from corner (px, py) one by one, as the oracle. Nothing is clipped, so
  // the square must lie inside the image.
  int bruteSquare(int px, int py, int d) const {
    int sum = 0;
    for (int y = py; y < py + d; ++y)
      for (int x = px; x < px + d; ++x) sum += grey[size_t(y) * width + x];
    return sum;
  }
};

TEST(IntegralImage, MatchesBruteSums) {
  GreyImage img(37, 23, 1);
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      int sum = 0;
      for (int yy = 0; yy <= y; ++yy)
        for (int xx = 0; xx <= x; ++xx) sum += img.grey[size_t(yy) * img.width + xx];
      ASSERT_EQ(img.integral[size_t(y) * img.width + x], sum) << x << "," << y;
    }
  }
}

// An integral image of an area only (the rest garbage) sums every square
// inside the area as the whole one does, at the image's edges too.
TEST(IntegralImage, AnAreaSumsItsSquaresLikeTheWhole) {
  GreyImage img(37, 23, 6);
  const int areas[][4] = {{0, 0, 36, 22}, {5, 3, 20, 17}, {1, 1, 1, 1}, {10, 0, 36, 8}, {0, 12, 9, 22}};
  for (const auto& area : areas) {
    // The filler, about 128 million, stands far above any true entry: the whole image sums to at
    // most 37 x 23 x 255 = 217,005.
    std::vector<int> part(img.integral.size(), 0x7A7A7A7);
    st_image shape{img.width, img.height, nullptr};
    makeIntegralImageIn(img.grey.data(), part.data(), &shape, area);
    for (int d = 1; d <= 4; ++d) {
      // A square's sum takes entries from the row above and the column to its left, so squares
      // start at 1 even where the area starts at 0. The one-pixel area tests only side 1.
      for (int py = area[1] > 1 ? area[1] : 1; py + d - 1 <= area[3]; ++py) {
        for (int px = area[0] > 1 ? area[0] : 1; px + d - 1 <= area[2]; ++px) {
          ASSERT_EQ(boxSumAt(part.data(), img.width, px, py, d), img.bruteSquare(px, py, d))
              << "area " << area[0] << "," << area[1] << " square " << px << "," << py << " side " << d;
        }
      }
    }
  }
}

// Square sums of an area at every lane width against brute force, with and
// without their 16-bit copy: every square of the area that fits is written
// (rows long enough for the wide lanes and their tails), nothing else.
TEST(BoxSums, AnAreaFillsItsSquaresAtEveryLaneWidth) {
  GreyImage img(61, 30, 8);
  // Rows of 60, 38, 1, 15, 31 and 33 squares.
  const int areas[][4] = {{0, 0, 60, 29}, {3, 2, 40, 9}, {17, 5, 17, 5}, {5, 1, 19, 4}, {1, 1, 31, 3}, {2, 20, 34, 29}};
  for (int lanes = kLanesScalar; lanes <= bestCascadeLanes(); ++lanes) {
    setCascadeLanes(lanes);
    // Here an area bounds the squares' top-left corners, not their pixels: a square may reach past
    // the area but not past the image. At side 7 the first area's rows hold 54 squares, as 54 + 7
    // = 61.
    for (const auto& area : areas) {
      for (int d : {1, 3, 7}) {
        // True sums are never negative, so -5 and -6 mark entries left unwritten.
        std::vector<int> box(img.grey.size(), -5);
        std::vector<int16_t> narrow(img.grey.size(), int16_t(-6));
        fillBoxSumsIn(img.integral.data(), img.width, img.height, d, area, box.data(), narrow.data());
        std::vector<int> plain(img.grey.size(), -5);
        fillBoxSumsIn(img.integral.data(), img.width, img.height, d, area, plain.data(), nullptr);
        for (int py = 0; py < img.height; ++py) {
          for (int px = 0; px < img.width; ++px) {
            const bool fits = px >= 1 && py >= 1 && px + d <= img.width && py + d <= img.height;
            const bool inside = fits && px >= area[0] && px <= area[2] && py >= area[1] && py <= area[3];
            const size_t i = size_t(py) * img.width + px;
            const int want = inside ? img.bruteSquare(px, py, d) : -5;
            ASSERT_EQ(box[i], want) << "lanes " << lanes << " side " << d << " at " << px << "," << py;
            ASSERT_EQ(plain[i], want) << "lanes " << lanes << " side " << d << " at " << px << "," << py;
            // The 16-bit copy loses nothing at these sides: 7 x 7 x 255 = 12,495 is below 32,767.
            ASSERT_EQ(narrow[i], inside ? int16_t(want) : int16_t(-6)) << "lanes " << lanes << " at " << px << "," << py;
          }
        }
      }
    }
  }
  // The lane width outlives the test, so the widest is chosen again for whatever runs next.
  setCascadeLanes(bestCascadeLanes());
}

// The face search on a 200 x 200 copy with a 20-unit window uses the
// square sides 1 to 8; the eye search in 288-pixel crops stays within them.
TEST(PixdifFeature, MatchesBruteForceAtEverySquareSideOfTheSearch) {
  GreyImage img(200, 200, 2);
  Cascade c;
  makeRandomCascade(&c.m, kCascadeDiscrete, {40}, 20, 20, 3);
  std::mt19937 rng(4);
  for (int d = 1; d <= 8; ++d) {
    const float s = float(d);
    scaleMachineFeatures(&c.m, s, 1.0f, 0, 0);
    const int window = 20 * d;
    std::vector<int> box(img.grey.size());
    fillBoxSums(img.integral.data(), img.width, img.height, d, box.data());
    for (int trial = 0; trial < 50; ++trial) {
      // At side 8 the window is 160 wide and x runs from 1 to 39, so it ends inside the image.
      // Starting at 1 leaves the row and column before the window that the integral image needs.
      const int x = 1 + int(rng() % uint32_t(img.width - window - 1));
      const int y = 1 + int(rng() % uint32_t(img.height - window - 1));
      featureWindow w{img.integral.data(), img.width, x, y, d, pixdifReciprocal(d), nullptr};
      // The copy differs only in having ready square sums; both ways must give the same value.
      featureWindow fast = w;
      fast.boxSums = box.data();
      for (int j = 0; j < c.m.nWeak; ++j) {
        const int* sc = c.m.scaledCoord + 4 * j;
        const int a = img.bruteSquare(x + sc[0], y + sc[1], d);
        const int b = img.bruteSquare(x + sc[2], y + sc[3], d);
        const float want = float(int(float(a - b) * (1.0f / float(d * d))));
        ASSERT_EQ(weakFeatureValue(&c.m, j, &w), want) << "d " << d << " weak " << j;
        ASSERT_EQ(weakFeatureValue(&c.m, j, &fast), want) << "d " << d << " weak " << j;
      }
    }
  }
}

// The square-sum evaluators (one window from offsets, four side by side)
// against evalRealStages on the integral image: the same margins and totals
// bit for bit, with windows that stop at different stages and small ranges
// so the clamping shows.
TEST(RealStages, SquareSumEvaluatorsMatchTheIntegralImageOne) {
  GreyImage img(120, 90, 5);
  for (int range : {2, 8, 128}) {
    Cascade c;
    makeRandomCascade(&c.m, kCascadeReal, {3, 5, 8, 13}, 20, 20, uint32_t(range), 16);
    c.m.range = range;
    // With 16 bins, range 8 and shift 0 give bins one wide from -8 to 7; range 128 and shift 4
    // give bins 16 wide from -128 to 127. Differences outside the range are clamped.
    c.m.shift = range == 2 ? 0u : range == 8 ? 0u : 4u;
    for (int k = 0; k < c.m.nStages; ++k) c.m.stageThr[k] = -0.2f * float(k);
    for (int d : {1, 2, 3}) {
      scaleMachineFeatures(&c.m, float(d), 1.0f, 0, 0);
      std::vector<int> box(img.grey.size()), offsets(2 * size_t(c.m.nWeak));
      fillBoxSums(img.integral.data(), img.width, img.height, d, box.data());
      // Offsets lead from a window's own entry in box to the two squares of each weak classifier.
      // They depend on the scaled coordinates and the image width, so they are made after scaling,
      // anew for each side.
      makeBoxSumOffsets(&c.m, img.width, offsets.data());
      const boxSumCascade prepared{&c.m, offsets.data()};
      int stops[2] = {0, 0};
      for (int y = 1; y + 20 * d < img.height; y += 3) {
        // The 3 * 2 leaves room for the fourth window at step 2, which starts 6 pixels right of x.
        for (int x = 1; x + 3 * 2 + 20 * d < img.width; x += 5) {
          float want[4], wantSum[4], got4[4], got4Sum[4];
          const int* first = box.data() + y * img.width + x;
          for (int step : {1, 2}) {
            for (int i = 0; i < 4; ++i) {
              featureWindow w{img.integral.data(), img.width, x + step * i, y, d, pixdifReciprocal(d), nullptr};
              want[i] = evalRealStages(&c.m, &w, 0.0f, &wantSum[i]);
              float sum = 0.0f;
              const float got = evalRealStagesAt(&prepared, first + step * i, pixdifReciprocal(d), 0.0f, &sum);
              ASSERT_EQ(got, want[i]) << x << "," << y;
              ASSERT_EQ(sum, wantSum[i]) << x << "," << y;
              ++stops[want[i] < 0.0f ? 0 : 1];
            }
            evalRealStagesAt4(&prepared, first, step, pixdifReciprocal(d), got4, got4Sum);
            for (int i = 0; i < 4; ++i) {
              ASSERT_EQ(got4[i], want[i]) << "range " << range << " d " << d << " step " << step << " window " << i;
              ASSERT_EQ(got4Sum[i], wantSum[i]) << "range " << range << " d " << d << " step " << step << " window " << i;
            }
          }
        }
      }
      // The comparison means little unless windows of both outcomes took part, so each range and
      // side must show both.
      EXPECT_GT(stops[0], 0) << "no window rejected";
      EXPECT_GT(stops[1], 0) << "no window accepted";
    }
  }
}

// The reciprocal is single precision and the product too: a trainer that
// divides exactly, or in double precision, would disagree on these.
TEST(PixdifFeature, ReciprocalPrecisionIsSingle) {
  EXPECT_EQ(pixdifReciprocal(11), 1.0f / 121.0f);
  EXPECT_EQ(pixdifValue(363, 0, pixdifReciprocal(11)), 2.0f);    // exact: 3
  EXPECT_EQ(pixdifValue(0, 12495, pixdifReciprocal(7)), -255.0f);  // double: -254
  EXPECT_EQ(pixdifValue(24, 0, pixdifReciprocal(5)), 0.0f);      // truncated toward zero
  EXPECT_EQ(pixdifValue(0, 26, pixdifReciprocal(5)), -1.0f);
}

TEST(PixdifFeature, ScalingMirrorsTurnsAndStretches) {
  Cascade c;
  makeRandomCascade(&c.m, kCascadeDiscrete, {1}, 20, 20, 5);
  int* coord = c.m.coord;
  coord[0] = 2, coord[1] = 5, coord[2] = 17, coord[3] = 0;
  c.m.keyX = 3, c.m.keyY = 4;
  // A mirror turns x into 19 - x. Mode 1 maps (x, y) to (19 - y, x), mode 2 to (y, 19 - x), mode 3
  // to (19 - x, 19 - y). The mirror comes first, then the turn, then the scale: in the last case
  // (2, 5) becomes (17, 5), (14, 17), (28, 34). Scaled values are truncated, 42.5 to 42, and the
  // key point is not scaled.
  const struct {
    int mirror, mode;
    float s;
    std::vector<int> want;  // x0, y0, x1, y1, key x, key y
  } cases[] = {
      {0, 0, 2.5f, {5, 12, 42, 0, 3, 4}},
      {1, 0, 1.0f, {17, 5, 2, 0, 16, 4}},
      {0, 1, 1.0f, {14, 2, 19, 17, 15, 3}},
      {0, 2, 1.0f, {5, 17, 0, 2, 4, 16}},
      {0, 3, 1.0f, {17, 14, 2, 19, 16, 15}},
      {1, 1, 2.0f, {28, 34, 38, 4, 15, 16}},
  };
  // Each call starts from the unscaled coord, so the cases do not build on each other.
  for (const auto& t : cases) {
    scaleMachineFeatures(&c.m, t.s, 1.0f, t.mirror, t.mode);
    const std::vector<int> got = {c.m.scaledCoord[0], c.m.scaledCoord[1], c.m.scaledCoord[2],
                                  c.m.scaledCoord[3], c.m.scaledKey[0], c.m.scaledKey[1]};
    EXPECT_EQ(got, t.want) << "mirror " << t.mirror << " mode " << t.mode;
  }
}

TEST(WeakClassifiers, VotesAndBins) {
  Cascade d;
  makeRandomCascade(&d.m, kCascadeDiscrete, {3}, 20, 20, 6);
  d.m.alpha[0] = d.m.alpha[1] = d.m.alpha[2] = 0.5f;
  d.m.thr[0] = d.m.thr[1] = d.m.thr[2] = 10.0f;
  // Both polarities vote +alpha at the threshold itself: 0 for values from 10 up, 1 for values up
  // to 10. Polarity 7 is neither and votes 0.
  d.m.polarity[0] = 0, d.m.polarity[1] = 1, d.m.polarity[2] = 7;
  EXPECT_EQ(discreteWeakVote(&d.m, 0, 10.0f), 0.5f);
  EXPECT_EQ(discreteWeakVote(&d.m, 0, 9.0f), -0.5f);
  EXPECT_EQ(discreteWeakVote(&d.m, 1, 10.0f), 0.5f);
  EXPECT_EQ(discreteWeakVote(&d.m, 1, 11.0f), -0.5f);
  EXPECT_EQ(discreteWeakVote(&d.m, 2, 11.0f), 0.0f);

  Cascade r;
  makeRandomCascade(&r.m, kCascadeReal, {1}, 20, 20, 7, 16);
  r.m.range = 64, r.m.shift = 3;
  // Each entry holds its own index, so the output names the bin, (v + 64) >> 3 held to 0 to 15:
  // -57 gives 7 >> 3 = 0, -56 gives 1, and 64 would give 16 but stays at 15.
  for (int b = 0; b < 16; ++b) r.m.table[b] = float(b);
  const struct {
    float v;
    float bin;
  } bins[] = {{-64, 0}, {-300, 0}, {-63, 0}, {-57, 0}, {-56, 1}, {0, 8}, {63, 15}, {64, 15}, {255, 15}};
  for (const auto& b : bins) EXPECT_EQ(realWeakOutput(&r.m, 0, b.v), b.bin) << b.v;
  r.m.shift = 256 + 3;  // only the low 8 bits count
  EXPECT_EQ(realWeakOutput(&r.m, 0, 0.0f), 8.0f);
}

}  // namespace
}  // namespace velmora
