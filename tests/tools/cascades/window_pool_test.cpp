// The trainer's window pool against the window judge it stands in for: on
// small random pictures the pool holds exactly the windows a full scan
// accepts, with the same totals, before and after a child's stages filter it.
// And the area and scan miners' negatives, the same on any number of threads.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <tuple>
#include <vector>

#include "facekit/finder/machine_param.h"
#include "facekit/finder/pixdif_feature.h"
#include "tools/cascades/negative_mining.h"

namespace cascades {
namespace {

constexpr int kWin = 8;

ScanImage randomImage(int width, int height, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<int> grey(size_t(width) * size_t(height));
  for (int& g : grey) g = int(rng() % 256);
  return scanImageOf(std::move(grey), width, height, false);
}

// A model of the given stages with random rules whose tables favour one
// sign of the feature, thresholds that pass about half the windows.
CascadeModel randomModel(const std::vector<int>& perStage, uint32_t seed) {
  std::mt19937 rng(seed);
  CascadeModel m;
  m.winW = m.winH = kWin;
  m.keyX = m.keyY = kWin / 2;
  for (int n : perStage) {
    for (int j = 0; j < n; ++j) {
      WeakRule r;
      r.a = int(rng() % (kWin * kWin));
      r.b = (r.a + 1 + int(rng() % (kWin * kWin - 1))) % (kWin * kWin);
      for (int b = 0; b < kBins; ++b) r.table[b] = (b < kBins / 2 ? -0.3f : 0.3f) * float(1 + rng() % 3);
      m.weak.push_back(r);
    }
    m.perStage.push_back(n);
    m.stageThr.push_back(-0.2f * float(m.perStage.size()));
  }
  return m;
}

using Key = std::tuple<int, int, float>;  // x, y, total

// Every window the judge accepts, by image and size, in the pool's scan.
std::map<std::pair<int, int>, std::vector<Key>> fullScan(const std::vector<ScanImage>& images,
                                                         const velmora::machineParam* parent,
                                                         const CascadeModel& model, int mirror = 0) {
  std::map<std::pair<int, int>, std::vector<Key>> out;
  WindowJudge judge(parent, model);
  for (int i = 0; i < int(images.size()); ++i) {
    const ScanImage& img = images[size_t(i)];
    for (int size : scanSizes(std::min(img.width, img.height), kWin)) {
      const float s = float(size) / float(kWin);
      const int step = std::max(1, velmora::cal4s5n(0.5f * s));
      judge.prepare(s, mirror);
      for (int y = 1; y + size + 1 < img.height; y += step) {
        for (int x = 1; x + size + 1 < img.width; x += step) {
          float total = 0.0f;
          if (judge.accepts(img.integral.data(), img.width, x, y, s, &total)) {
            out[{i, size}].emplace_back(x, y, total);
          }
        }
      }
    }
  }
  return out;
}

long count(const std::map<std::pair<int, int>, std::vector<Key>>& scan) {
  long n = 0;
  for (const auto& kv : scan) n += long(kv.second.size());
  return n;
}

TEST(WindowPool, HoldsWhatAFullScanAcceptsBeforeAndAfterFiltering) {
  const std::vector<ScanImage> images = {randomImage(40, 31, 1), randomImage(29, 45, 2)};
  const CascadeModel parentModel = randomModel({3, 4}, 7);
  velmora::machineParam parent;
  ASSERT_EQ(toMachineParam(parentModel, &parent), 0);
  const CascadeModel first = randomModel({2}, 8);
  const CascadeModel more = randomModel({2, 5, 6}, 8);  // `first` and two more stages
  const UnitGrid grid(kWin, kWin);

  WindowPool pool(images, &parent, first, grid, 1000000);
  ASSERT_TRUE(pool.valid());
  EXPECT_EQ(pool.scanned(), scanWindowCount(images, grid));
  const auto want = fullScan(images, &parent, first);
  ASSERT_GT(count(want), 20);
  EXPECT_EQ(pool.size(), count(want));

  pool.filter(more);
  const auto wantMore = fullScan(images, &parent, more);
  ASSERT_GT(count(wantMore), 0);
  ASSERT_LT(count(wantMore), count(want));
  EXPECT_EQ(pool.size(), count(wantMore));

  // Drawing all of them gives the judge's totals, in the scan's order.
  SampleSet all;
  pool.sample(pool.size() + 10, 3, &all);
  ASSERT_EQ(all.size(), pool.size());
  std::vector<float> totals;
  for (const auto& kv : wantMore) {
    for (const Key& k : kv.second) totals.push_back(std::get<2>(k));
  }
  EXPECT_EQ(all.total, totals);

  // A smaller draw holds as many as asked.
  SampleSet some;
  pool.sample(pool.size() / 2, 4, &some);
  EXPECT_EQ(some.size(), pool.size() / 2);
  velmora::deleteCascadeMachineParamInherit(&parent);
}

TEST(WindowPool, GivesUpPastItsBound) {
  const std::vector<ScanImage> images = {randomImage(40, 31, 1)};
  const UnitGrid grid(kWin, kWin);
  WindowPool pool(images, nullptr, CascadeModel{}, grid, 10);
  EXPECT_FALSE(pool.valid());
  EXPECT_EQ(pool.size(), 0);
}

// The model's stage totals recomputed from a window's unit sums: the window
// passes every stage and ends at the total it was kept with.
void expectAccepted(const CascadeModel& model, const SampleSet& set, long i) {
  float total = 0.0f;
  size_t rule = 0;
  for (size_t stage = 0; stage < model.perStage.size(); ++stage) {
    for (int k = 0; k < model.perStage[stage]; ++k, ++rule) {
      total += ruleOutput(model.weak[rule], set.at(i), set.reciprocal[size_t(i)]);
    }
    ASSERT_GE(total, model.stageThr[stage]) << "window " << i << " stage " << stage;
  }
  EXPECT_NEAR(total, set.total[size_t(i)], 1e-3f) << "window " << i;
}

TEST(WindowPool, NeighboursAreAcceptedWindowsTakenInTurnsOnAnyThreads) {
  const std::vector<ScanImage> images = {randomImage(60, 47, 1), randomImage(41, 66, 2)};
  const CascadeModel model = randomModel({2, 3, 3}, 8);
  const UnitGrid grid(kWin, kWin);
  WindowPool pool(images, nullptr, model, grid, 1000000);
  ASSERT_TRUE(pool.valid());
  ASSERT_GT(pool.size(), 5);

  SampleSet one;
  one.units = grid.units();
  const long looked = pool.addNeighbours(nullptr, model, 1000000, 6, 11, &one, 1);
  ASSERT_GT(one.size(), pool.size());
  EXPECT_GE(looked, one.size());
  for (long i = 0; i < one.size(); ++i) expectAccepted(model, one, i);

  // Fewer wanted: the first of them, whatever the threads.
  for (int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    SampleSet some;
    some.units = grid.units();
    pool.addNeighbours(nullptr, model, one.size() / 2, 6, 11, &some, threads);
    ASSERT_EQ(some.size(), one.size() / 2);
    EXPECT_EQ(some.sums, std::vector<int>(one.sums.begin(), one.sums.begin() + long(some.sums.size())));
    EXPECT_EQ(some.total, std::vector<float>(one.total.begin(), one.total.begin() + some.size()));
  }
}

TEST(WindowPool, ReadsTheChildMirroredTooWithTheSumsThatReadingSees) {
  const std::vector<ScanImage> images = {randomImage(60, 47, 1), randomImage(41, 66, 2)};
  const CascadeModel first = randomModel({2, 3}, 8);
  const CascadeModel more = randomModel({2, 3, 4}, 8);
  const UnitGrid grid(kWin, kWin);
  WindowPool pool(images, nullptr, first, grid, 1000000, true);
  ASSERT_TRUE(pool.valid());
  const long mirrored = count(fullScan(images, nullptr, first, 1));
  ASSERT_GT(mirrored, 0);
  EXPECT_EQ(pool.size(), count(fullScan(images, nullptr, first)) + mirrored);

  pool.filter(more);
  EXPECT_EQ(pool.size(), count(fullScan(images, nullptr, more)) + count(fullScan(images, nullptr, more, 1)));
  SampleSet all;
  pool.sample(pool.size(), 3, &all);
  ASSERT_GT(all.size(), 0);
  for (long i = 0; i < all.size(); ++i) expectAccepted(more, all, i);
  SampleSet near;
  near.units = grid.units();
  pool.addNeighbours(nullptr, more, 1000000, 6, 11, &near);
  ASSERT_GT(near.size(), 0);
  for (long i = 0; i < near.size(); ++i) expectAccepted(more, near, i);
}

// Areas of random grey, scanned at two window sizes.
void randomArea(std::mt19937* rng, AreaScan* area) {
  const int side = 30;
  ScanImage img = randomImage(side + 3, side + 3, (*rng)());
  area->patch.side = side;
  area->patch.stride = side + 3;
  area->patch.integral = std::move(img.integral);
  area->sizes = {kWin, kWin + 4};
  area->allowed = [](int x, int, int) { return x % 3 != 0; };
}

TEST(MineAreas, TheNegativesDoNotDependOnTheThreads) {
  const CascadeModel model = randomModel({2, 3}, 9);
  const UnitGrid grid(kWin, kWin);
  SampleSet one;
  one.units = grid.units();
  const long lookedOne = mineAreas(randomArea, nullptr, model, grid, 700, 200, 5, &one, 1);
  ASSERT_EQ(one.size(), 700);
  for (int threads : {3, 5}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    SampleSet many;
    many.units = grid.units();
    EXPECT_EQ(mineAreas(randomArea, nullptr, model, grid, 700, 200, 5, &many, threads), lookedOne);
    EXPECT_EQ(many.sums, one.sums);
    EXPECT_EQ(many.total, one.total);
  }
}

TEST(MineScans, TheNegativesAndTheirCountDoNotDependOnTheThreads) {
  const std::vector<ScanImage> images = {randomImage(60, 47, 1), randomImage(41, 66, 2), randomImage(52, 52, 3),
                                         randomImage(35, 44, 4)};
  const CascadeModel parentModel = randomModel({2}, 7);
  velmora::machineParam parent;
  ASSERT_EQ(toMachineParam(parentModel, &parent), 0);
  const CascadeModel model = randomModel({2, 3}, 9);
  const UnitGrid grid(kWin, kWin);
  // Stages that take windows from a few scans and stop, after a parent or
  // not, one that wants more than all the scans give, and the first stage,
  // which accepts every window.
  struct Case {
    const char* name;
    const velmora::machineParam* parent;
    CascadeModel model;
    long wanted;
  };
  const Case cases[] = {{"cut", nullptr, model, 300},
                        {"cut after a parent", &parent, model, 300},
                        {"all", nullptr, model, 1000000},
                        {"first stage", nullptr, CascadeModel{}, 2000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleSet one;
    one.units = grid.units();
    const long lookedOne = mineScans(images, c.parent, c.model, grid, c.wanted, 5, &one, true, 1);
    ASSERT_GT(one.size(), 0);
    EXPECT_LE(one.size(), c.wanted);
    EXPECT_LE(lookedOne, scanWindowCount(images, grid));
    if (!c.parent) {
      for (long i = 0; i < one.size(); ++i) expectAccepted(c.model, one, i);
    }
    for (int threads : {3, 5}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      SampleSet many;
      many.units = grid.units();
      EXPECT_EQ(mineScans(images, c.parent, c.model, grid, c.wanted, 5, &many, true, threads), lookedOne);
      EXPECT_EQ(many.sums, one.sums);
      EXPECT_EQ(many.reciprocal, one.reciprocal);
      EXPECT_EQ(many.total, one.total);
    }
  }
  velmora::deleteCascadeMachineParamInherit(&parent);
}

}  // namespace
}  // namespace cascades
