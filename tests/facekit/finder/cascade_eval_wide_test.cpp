#include "facekit/finder/cascade_eval_wide.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/integral_image.h"
#include "facekit/finder/pixdif_feature.h"
#include "tests/facekit/finder/cascade_fixtures.h"

namespace velmora {
namespace {

using finder_test::Cascade;
using finder_test::makeRandomCascade;

// Restores the lanes picked at start-up when a test ends.
struct LanesGuard {
  ~LanesGuard() { setCascadeLanes(bestCascadeLanes()); }
};

struct SquareSums {
  int width, height, side;
  std::vector<int> grey, integral, box;
  SquareSums(int w, int h, int d, uint32_t seed)
      : width(w), height(h), side(d), grey(size_t(w) * h), integral(grey.size()), box(grey.size()) {
    std::mt19937 rng(seed);
    for (int& g : grey) g = int(rng() % 256);
    st_image img{w, h, nullptr};
    makeIntegralImage_np(grey.data(), integral.data(), &img);
    fillBoxSums(integral.data(), w, h, d, box.data());
  }
};

// Every lane width this machine has, against the one-window evaluator, at
// square sides 1 to 3: rows of every length up to a few chunks (so each tail
// shows) at steps 1 to 3 (also with windows left out), and lists of
// scattered windows with their own start totals, for tables of up to 16, up
// to 32 and more than 32 bins (the wide paths look them up in different
// ways), with small ranges so the clamping shows.
TEST(WideStages, EveryLaneWidthMatchesTheOneWindowEvaluator) {
  LanesGuard guard;
  std::mt19937 rng(12);
  // Sides 1 and 2 normalise by powers of two (the wide lanes shift), 3 not.
  for (int side : {1, 2, 3}) {
    const SquareSums img(140, 90, side, 11u + uint32_t(side));
    for (int nbins : {8, 16, 20, 32, 48}) {
      Cascade c;
      makeRandomCascade(&c.m, kCascadeReal, {3, 5, 8, 13}, 20, 20, uint32_t(nbins), nbins);
      if (nbins == 8) {
        c.m.range = 3;  // most values clamp; bins 1 to 5
        c.m.shift = 0;
      }
      for (int k = 0; k < c.m.nStages; ++k) c.m.stageThr[k] = -0.8f * float(k + 1);
      scaleMachineFeatures(&c.m, float(img.side), 1.0f, 0, 0);
      std::vector<int> offsets(2 * size_t(c.m.nWeak));
      makeBoxSumOffsets(&c.m, img.width, offsets.data());
      const boxSumCascade prepared{&c.m, offsets.data()};
      const float r = pixdifReciprocal(img.side);
      const int y = 7;
      const int* row = img.box.data() + y * img.width + 1;
      const int last = img.width - 20 * img.side - 1;  // windows start at x = 1 .. last + 1
      for (int lanes = kLanesScalar; lanes <= bestCascadeLanes(); ++lanes) {
        ASSERT_EQ(setCascadeLanes(lanes), lanes);
        int stops[2] = {0, 0};
        for (int step = 1; step <= 3; ++step) {
          for (int n = 0; n <= 40 && (n - 1) * step <= last; ++n) {
            std::vector<float> margin(size_t(n) + 1, 99.0f), total(size_t(n) + 1, 99.0f);
            evalRealStagesRow(&prepared, row, step, n, r, margin.data(), total.data());
            for (int i = 0; i < n; ++i) {
              float want = 0.0f;
              const float wantMargin = evalRealStagesAt(&prepared, row + i * step, r, 0.0f, &want);
              ASSERT_EQ(margin[i], wantMargin) << "lanes " << lanes << " bins " << nbins << " step " << step << " n " << n;
              ASSERT_EQ(total[i], want) << "lanes " << lanes << " bins " << nbins << " step " << step << " n " << n;
              ++stops[wantMargin < 0.0f ? 0 : 1];
            }
            ASSERT_EQ(margin[size_t(n)], 99.0f) << "wrote past the row";
            // The same row with start totals of their own and some windows
            // left out: gates below 0 do (margin -1, total untouched), 0, -0
            // and NaN do not.
            const float gates[6] = {-1.0f, 0.5f, 0.0f, -0.0f, std::nanf(""), -1e-30f};
            std::vector<float> gate(static_cast<size_t>(n));
            std::vector<float> start(gate.size()), some(gate.size() + 1, 77.0f), someTotal(some.size(), 77.0f);
            for (int i = 0; i < n; ++i) {
              gate[size_t(i)] = gates[rng() % 6];
              start[size_t(i)] = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
            }
            const float offset = 0.375f;
            evalRealStagesRowWhere(&prepared, row, step, n, gate.data(), r, start.data(), offset, some.data(),
                                   someTotal.data());
            for (int i = 0; i < n; ++i) {
              float want = 77.0f;
              const float wantMargin =
                  !(gate[size_t(i)] < 0.0f)
                      ? evalRealStagesAt(&prepared, row + i * step, r, start[size_t(i)] - offset, &want)
                      : -1.0f;
              ASSERT_EQ(some[size_t(i)], wantMargin) << "lanes " << lanes << " bins " << nbins << " step " << step << " n " << n;
              ASSERT_EQ(someTotal[size_t(i)], want) << "lanes " << lanes << " bins " << nbins << " step " << step << " n " << n;
            }
            ASSERT_EQ(some[size_t(n)], 77.0f) << "wrote past the row";
          }
        }
        for (int n : {1, 7, 16, 23, 37}) {
          std::vector<int> at(static_cast<size_t>(n));
          std::vector<float> start(static_cast<size_t>(n)), margin(start.size()), total(start.size());
          for (int i = 0; i < n; ++i) {
            const int wy = 1 + int(rng() % uint32_t(img.height - 20 * img.side - 1));
            at[size_t(i)] = (wy - y) * img.width + int(rng() % uint32_t(last + 1));
            start[size_t(i)] = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
          }
          evalRealStagesList(&prepared, row, at.data(), n, r, start.data(), -0.625f, margin.data(), total.data());
          for (int i = 0; i < n; ++i) {
            float want = 0.0f;
            const float wantMargin =
                evalRealStagesAt(&prepared, row + at[size_t(i)], r, start[size_t(i)] - -0.625f, &want);
            ASSERT_EQ(margin[size_t(i)], wantMargin) << "lanes " << lanes << " bins " << nbins << " list " << n;
            ASSERT_EQ(total[size_t(i)], want) << "lanes " << lanes << " bins " << nbins << " list " << n;
          }
        }
        EXPECT_GT(stops[0], 0) << "no window rejected";
        EXPECT_GT(stops[1], 0) << "no window accepted";
      }
    }
  }
}

// The 16-bit rows against the one-window evaluator: square sides 1, 2 and 4
// (shifts), 3, 5, 7 and 11 (divisions; sums up to 30855), rows of every
// length over a few chunks of 32 (each tail shows), with and without start
// totals and gates (0, -0 and NaN run, tiny negatives do not), tables of up
// to 16 and of 32 bins, a small range. Random grey values rarely make the
// extreme sums, so a band of rows as high as a square is all 255 and the
// band below it all 0.
TEST(WideStages, NarrowRowsMatchTheOneWindowEvaluator) {
  LanesGuard guard;
  std::mt19937 rng(31);
  int served = 0;
  for (int side : {1, 2, 4, 3, 5, 7, 11}) {
    SquareSums img(200, 100 + 20 * side, side, 40u + uint32_t(side));
    for (int band = 1; band <= 2 * side; ++band) {
      for (int x = 0; x < img.width; ++x) img.grey[size_t(band * img.width + x)] = band <= side ? 255 : 0;
    }
    st_image shape{img.width, img.height, nullptr};
    makeIntegralImage_np(img.grey.data(), img.integral.data(), &shape);
    std::vector<int16_t> narrow(img.box.size(), int16_t(0x5A5A));
    std::vector<int> box(img.box.size());
    const int all[4] = {0, 0, img.width - 1, img.height - 1};
    fillBoxSumsIn(img.integral.data(), img.width, img.height, side, all, box.data(), narrow.data());
    for (int nbins : {8, 16, 32}) {
      Cascade c;
      makeRandomCascade(&c.m, kCascadeReal, {3, 5, 8, 13}, 20, 20, 70u + uint32_t(nbins), nbins);
      if (nbins == 8) {
        c.m.range = 3;
        c.m.shift = 0;
      }
      for (int k = 0; k < c.m.nStages; ++k) c.m.stageThr[k] = -0.8f * float(k + 1);
      scaleMachineFeatures(&c.m, float(side), 1.0f, 0, 0);
      std::vector<int> offsets(2 * size_t(c.m.nWeak));
      makeBoxSumOffsets(&c.m, img.width, offsets.data());
      const boxSumCascade prepared{&c.m, offsets.data()};
      const float r = pixdifReciprocal(side);
      if (!narrowRowsServe(&c.m, pixdifReciprocal(1))) GTEST_SKIP() << "no 16-bit AVX-512 lanes here";
      if (!narrowRowsServe(&c.m, r)) continue;  // a side whose division was not found exact
      ++served;
      const int y = 1;
      const int at = y * img.width + 1;
      const int most = img.width - 20 * side - 1;  // windows from x = 1 on
      int stops[2] = {0, 0};
      for (int step = 1; step <= 2; ++step) {
        for (int n = 0; n <= 70 && (n - 1) * step <= most; ++n) {
          std::vector<float> margin(size_t(n) + 1, 99.0f), total(size_t(n) + 1, 99.0f);
          evalRealStagesRowNarrow(&prepared, narrow.data() + at, step, n, r, margin.data(), total.data());
          const float gates[6] = {-1.0f, 0.5f, 0.0f, -0.0f, std::nanf(""), -1e-30f};
          std::vector<float> gate(static_cast<size_t>(n)), start(gate.size());
          for (int i = 0; i < n; ++i) {
            gate[size_t(i)] = gates[rng() % 6];
            start[size_t(i)] = std::uniform_real_distribution<float>(-2.0f, 2.0f)(rng);
          }
          std::vector<float> some(size_t(n) + 1, 77.0f), someTotal(some.size(), 77.0f);
          evalRealStagesRowWhereNarrow(&prepared, narrow.data() + at, step, n, gate.data(), r, start.data(), 0.375f,
                                       some.data(), someTotal.data());
          for (int i = 0; i < n; ++i) {
            const int* window = box.data() + at + i * step;
            const std::string where = "side " + std::to_string(side) + " step " + std::to_string(step) + " bins " +
                                      std::to_string(nbins) + " n " + std::to_string(n) + " i " + std::to_string(i);
            float want = 0.0f;
            const float wantMargin = evalRealStagesAt(&prepared, window, r, 0.0f, &want);
            ASSERT_EQ(margin[size_t(i)], wantMargin) << where;
            ASSERT_EQ(total[size_t(i)], want) << where;
            ++stops[wantMargin < 0.0f ? 0 : 1];
            float wantSome = 77.0f;
            const float wantSomeMargin =
                !(gate[size_t(i)] < 0.0f) ? evalRealStagesAt(&prepared, window, r, start[size_t(i)] - 0.375f, &wantSome)
                                          : -1.0f;
            ASSERT_EQ(some[size_t(i)], wantSomeMargin) << where;
            ASSERT_EQ(someTotal[size_t(i)], wantSome) << where;
          }
          ASSERT_EQ(margin[size_t(n)], 99.0f) << "wrote past the row";
          ASSERT_EQ(total[size_t(n)], 99.0f) << "wrote past the row";
          ASSERT_EQ(some[size_t(n)], 77.0f) << "wrote past the row";
        }
      }
      EXPECT_GT(stops[0], 0) << "no window rejected";
      EXPECT_GT(stops[1], 0) << "no window accepted";
    }
  }
  EXPECT_GE(served, 3 * 5) << "sides 1 to 5 all served";
}

// When the 16-bit rows serve: powers of two whose sums and bin arithmetic
// fit int16, other sides up to 11 (sums within int16), tables of at most 32
// bins, the widest lanes only.
TEST(WideStages, NarrowRowsServeOnlyWhereTheSumsFit) {
  LanesGuard guard;
  Cascade c;
  makeRandomCascade(&c.m, kCascadeReal, {2}, 20, 20, 9u, 32);
  c.m.range = 128;
  if (!narrowRowsServe(&c.m, pixdifReciprocal(1))) GTEST_SKIP() << "no 16-bit AVX-512 lanes here";
  const struct {
    int side, range, nbins;
    bool serves;
  } cases[] = {{1, 128, 32, true},   {2, 128, 32, true},  {8, 128, 32, true},    {16, 128, 32, false},
               {3, 128, 32, true},   {5, 128, 32, true},  {12, 128, 32, false},  {3, 20000, 32, false},
               {8, 300, 32, false},  {1, 128, 48, false}, {4, 1, 32, true}};
  for (const auto& k : cases) {
    c.m.range = k.range;
    c.m.nbins = k.nbins;
    EXPECT_EQ(narrowRowsServe(&c.m, pixdifReciprocal(k.side)), k.serves)
        << "side " << k.side << " range " << k.range << " bins " << k.nbins;
  }
  c.m.range = 128;
  c.m.nbins = 32;
  setCascadeLanes(kLanesAvx2);
  EXPECT_FALSE(narrowRowsServe(&c.m, pixdifReciprocal(1)));
}

// The windows a parent passes, at every lane width, against a plain loop:
// rows of every length over a few chunks (each tail shows), margins of 0,
// -0 and NaN passing and tiny negatives not.
TEST(WideStages, GatheringPassedWindowsKeepsTheirOrderAtEveryLaneWidth) {
  LanesGuard guard;
  std::mt19937 rng(5);
  const float margins[6] = {-1.0f, 0.5f, 0.0f, -0.0f, std::nanf(""), -1e-30f};
  for (int lanes = kLanesScalar; lanes <= bestCascadeLanes(); ++lanes) {
    ASSERT_EQ(setCascadeLanes(lanes), lanes);
    for (int step : {1, 3}) {
      for (int n = 0; n <= 40; ++n) {
        std::vector<float> margin(static_cast<size_t>(n)), total(margin.size());
        std::vector<int> wantAt;
        std::vector<float> wantTotal;
        for (int i = 0; i < n; ++i) {
          margin[size_t(i)] = margins[rng() % 6];
          total[size_t(i)] = float(i) + 0.25f;
          if (!(margin[size_t(i)] < 0.0f)) {
            wantAt.push_back(i * step);
            wantTotal.push_back(total[size_t(i)]);
          }
        }
        std::vector<int> at(margin.size() + 1, -7);
        std::vector<float> passedTotal(at.size(), -7.0f);
        const int count = gatherPassed(margin.data(), total.data(), n, step, at.data(), passedTotal.data());
        ASSERT_EQ(count, int(wantAt.size())) << "lanes " << lanes << " n " << n;
        EXPECT_EQ(std::vector<int>(at.begin(), at.begin() + count), wantAt) << "lanes " << lanes << " n " << n;
        EXPECT_EQ(std::vector<float>(passedTotal.begin(), passedTotal.begin() + count), wantTotal)
            << "lanes " << lanes << " n " << n;
        EXPECT_EQ(at[size_t(n)], -7) << "wrote past the row";
      }
    }
  }
}

TEST(WideStages, LanesCanOnlyBeNarrowed) {
  LanesGuard guard;
  const int best = bestCascadeLanes();
  EXPECT_EQ(setCascadeLanes(best + 1), best);
  EXPECT_EQ(setCascadeLanes(-1), kLanesScalar);
  EXPECT_EQ(cascadeLanesInUse(), kLanesScalar);
}

}  // namespace
}  // namespace velmora
