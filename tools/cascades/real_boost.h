// Real boosting of cascade stages over the pixel-difference feature, with
// look-up-table weak classifiers as the finder's kind-1 cascades hold them.
#pragma once

#include <functional>
#include <random>
#include <vector>

#include "facekit/finder/machine_param.h"

namespace cascades {

// Feature values are clamped to -127 .. 127 and binned by 8: 32 bins.
constexpr int kRange = 128;
constexpr int kShift = 3;
constexpr int kBins = 32;

// Training windows as unit-square sums (UnitGrid) with their normaliser and
// the cascade total reached so far.
struct SampleSet {
  int units = 0;
  std::vector<int> sums;
  std::vector<float> reciprocal;
  std::vector<float> total;
  long size() const { return long(total.size()); }
  const int* at(long i) const { return sums.data() + size_t(i) * size_t(units); }
  void add(const int* s, float rec, float t);
  // Keeps the samples whose flag is set, in order.
  void keep(const std::vector<char>& flags);
};

struct WeakRule {
  int a = 0, b = 0;  // units of the two squares
  float table[kBins] = {};
};

// A cascade under training; stages carry their total on (carry offset 0).
struct CascadeModel {
  int winW = 0, winH = 0, keyX = 0, keyY = 0;
  float parentThr = 0.0f;
  std::vector<WeakRule> weak;
  std::vector<int> perStage;
  std::vector<float> stageThr;
};

// The bin of a feature value, found with the finder's own real weak output.
int binOfValue(float v);
float ruleOutput(const WeakRule& r, const int* sums, float reciprocal);

// requires: model has at least one stage; m points to a record.
// ensures:  m holds the model as a sound kind-1 record (caller deletes it).
//           Returns 0, or 1 when the record cannot be made.
int toMachineParam(const CascadeModel& model, velmora::machineParam* m);

struct StageGoal {
  float minHit = 0.997f;  // share of positives kept by the stage
  float maxFalse = 0.4f;  // share of negatives let through, at most
  int minWeak = 4;
  int maxWeak = 60;
  int featuresPerRound = 6000;
};

// Mines fresh negatives that pass the whole model so far (totals set); it
// returns fewer when the sources are exhausted.
using NegativeMiner = std::function<void(const CascadeModel&, long wanted, SampleSet* out)>;

// Adds one stage to model from pos and neg: weak rules are added by real
// boosting until the goal is met; the stage threshold keeps minHit of the
// positives. Samples below it are removed from both sets. Returns the share
// of negatives the stage let through.
float trainStage(CascadeModel* model, SampleSet* pos, SampleSet* neg, const StageGoal& goal,
                 const std::vector<std::pair<int, int>>& features, std::mt19937* rng);

// Every unordered pair of units whose squares do not coincide.
std::vector<std::pair<int, int>> allUnitPairs(int units);

}  // namespace cascades
