// Real boosting against a brute-force oracle: the first rule of a stage is
// the drawn feature whose weighted bins separate the two sets best, read
// sample by sample from each sample's own row of sums, with the table of
// those bins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "facekit/finder/pixdif_feature.h"
#include "tools/cascades/real_boost.h"

namespace cascades {
namespace {

constexpr int kUnits = 36;

// Random sums of d x d squares (d = 2), the positives brighter on the first
// units so that some features separate the sets and others do not.
SampleSet randomSet(long n, bool positive, uint32_t seed) {
  std::mt19937 rng(seed);
  SampleSet set;
  set.units = kUnits;
  const float reciprocal = velmora::pixdifReciprocal(2);
  std::vector<int> sums(kUnits);
  for (long i = 0; i < n; ++i) {
    for (int u = 0; u < kUnits; ++u) {
      const int lift = positive && u < 6 ? 300 : 0;
      sums[size_t(u)] = std::min(1020, int(rng() % 721) + lift);
    }
    set.add(sums.data(), reciprocal, float(int(rng() % 5)) * 0.1f - 0.2f);
  }
  return set;
}

std::vector<double> oracleWeights(const SampleSet& set, double y) {
  std::vector<double> w;
  double sum = 0.0;
  for (float t : set.total) {
    w.push_back(std::exp(std::clamp(-y * double(t), -30.0, 30.0)));
    sum += w.back();
  }
  for (double& v : w) v = 0.5 * v / sum;
  return w;
}

void oracleHistogram(const SampleSet& set, const std::vector<double>& w, int a, int b, double* h) {
  std::fill(h, h + kBins, 0.0);
  for (long i = 0; i < set.size(); ++i) {
    const int* row = set.at(i);
    h[binOfValue(velmora::pixdifValue(row[a], row[b], set.reciprocal[size_t(i)]))] += w[size_t(i)];
  }
}

TEST(RealBoost, FirstRuleIsTheOraclesBestDrawnFeatureWithItsTable) {
  for (uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    SampleSet pos = randomSet(300, true, seed);
    SampleSet neg = randomSet(500, false, seed + 100);
    const auto features = allUnitPairs(kUnits);
    StageGoal goal;
    goal.minWeak = goal.maxWeak = 1;
    goal.featuresPerRound = 40;
    std::mt19937 rng(seed);
    std::mt19937 drawn = rng;  // the oracle draws the same features

    const std::vector<double> wp = oracleWeights(pos, 1.0);
    const std::vector<double> wn = oracleWeights(neg, -1.0);
    std::uniform_int_distribution<int> any(0, int(features.size()) - 1);
    double bestZ = 1e30;
    std::pair<int, int> best;
    for (int k = 0; k < goal.featuresPerRound; ++k) {
      const auto& f = features[size_t(any(drawn))];
      double hp[kBins], hn[kBins];
      oracleHistogram(pos, wp, f.first, f.second, hp);
      oracleHistogram(neg, wn, f.first, f.second, hn);
      double z = 0.0;
      for (int b = 0; b < kBins; ++b) z += std::sqrt(hp[b] * hn[b]);
      if (z < bestZ) {
        bestZ = z;
        best = f;
      }
    }
    double hp[kBins], hn[kBins];
    oracleHistogram(pos, wp, best.first, best.second, hp);
    oracleHistogram(neg, wn, best.first, best.second, hn);

    CascadeModel model;
    model.winW = model.winH = 6;
    trainStage(&model, &pos, &neg, goal, features, &rng);
    ASSERT_EQ(model.weak.size(), 1u);
    const WeakRule& rule = model.weak[0];
    EXPECT_EQ(rule.a, best.first);
    EXPECT_EQ(rule.b, best.second);
    for (int b = 0; b < kBins; ++b) {
      const double h = std::clamp(0.5 * std::log((hp[b] + 1e-4) / (hn[b] + 1e-4)), -2.0, 2.0);
      EXPECT_EQ(rule.table[b], float(h)) << "bin " << b;
    }
  }
}

}  // namespace
}  // namespace cascades
