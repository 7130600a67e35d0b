// The trainer's bootstrapped cascade loop, shared by the face and the eye
// steps: before each stage the negatives the cascade so far rejects are
// replaced by fresh ones it accepts, then the stage is boosted.
#pragma once

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "tools/cascades/real_boost.h"

namespace cascades {

double secondsSince(std::chrono::steady_clock::time_point t0);

struct Schedule {
  std::vector<int> maxWeak;
  float minHit;
  float maxFalse;
  long negatives;
  // Training ends when the miner finds fewer negatives than this.
  long minNegatives;
};

// Adds up to want windows that the model accepts to out; returns the
// number of windows looked at.
using StageMiner =
    std::function<long(const CascadeModel& model, long want, uint32_t seed, SampleSet* out)>;

// requires: model with its window and key point set; pos of model's units.
// ensures:  model holds the stages trained by plan (pos and the negatives
//           reweighted and filtered as the boosting leaves them).
void trainCascade(const char* name, CascadeModel* model, SampleSet* pos, const Schedule& plan,
                  const StageMiner& mine, std::mt19937* rng);

// Writes the model with the finder's writer; false when it cannot.
bool writeModel(const CascadeModel& model, const std::string& path);

}  // namespace cascades
