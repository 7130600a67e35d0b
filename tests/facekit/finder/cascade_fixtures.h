// Small cascades built in memory for the finder's tests.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/machine_param.h"

namespace finder_test {

// A record that releases itself.
struct Cascade {
  velmora::machineParam m{};
  Cascade() = default;
  Cascade(const Cascade&) = delete;
  Cascade& operator=(const Cascade&) = delete;
  ~Cascade() { velmora::deleteCascadeMachineParamInherit(&m); }
};

// Stages of the given sizes with random features inside a winW x winH
// window; thresholds and weights random but fixed by the seed.
inline void makeRandomCascade(velmora::machineParam* m, int kind, const std::vector<int>& perStage,
                              int winW, int winH, uint32_t seed, int nbins = 16) {
  int nWeak = 0;
  for (int n : perStage) nWeak += n;
  ASSERT_EQ(velmora::allocMachineParam(m, kind, int(perStage.size()), nWeak, nbins), 0);
  std::mt19937 rng(seed);
  auto uniform = [&](float lo, float hi) {
    return std::uniform_real_distribution<float>(lo, hi)(rng);
  };
  m->winW = winW;
  m->winH = winH;
  m->keyX = winW / 2;
  m->keyY = winH / 3;
  m->winArea = winW * winH;
  m->parentThr = uniform(-1, 1);
  for (size_t k = 0; k < perStage.size(); ++k) {
    m->weakPerStage[k] = perStage[k];
    m->stageThr[k] = uniform(-0.5f, 0.2f) * float(perStage[k]);
    m->prevThr[k] = uniform(-1, 1);
    if (kind == velmora::kCascadeDiscrete) m->prevWeight[k] = uniform(0, 1);
  }
  if (kind == velmora::kCascadeDiscrete) m->parentWeight = uniform(0, 1);
  if (kind == velmora::kCascadeReal) {
    m->range = 4 * nbins;  // (8 nbins - 1) >> 3: the last bin
    m->shift = 3;
  }
  for (int j = 0; j < nWeak; ++j) {
    m->coord[4 * j + 0] = int(rng() % uint32_t(winW));
    m->coord[4 * j + 1] = int(rng() % uint32_t(winH));
    m->coord[4 * j + 2] = int(rng() % uint32_t(winW));
    m->coord[4 * j + 3] = int(rng() % uint32_t(winH));
    if (kind == velmora::kCascadeDiscrete) {
      m->alpha[j] = uniform(0.1f, 1.0f);
      m->thr[j] = uniform(-30, 30);
      m->polarity[j] = int(rng() & 1);
    } else {
      for (int b = 0; b < nbins; ++b) m->table[j * nbins + b] = uniform(-1, 1);
    }
  }
}

}  // namespace finder_test

namespace finder_test {

// A cascade without weak classifiers: every stage sum is the votes alone,
// so with zero vote weights the margin of a kind-0 cascade is -stageThr of
// its last stage (one stage here), and of a kind-1 cascade startTotal - stageThr.
inline void makeConstantCascade(velmora::machineParam* m, int kind, float stageThr, int winW = 20,
                                int winH = 20) {
  ASSERT_EQ(velmora::allocMachineParam(m, kind, 1, 0, 4), 0);
  m->winW = winW;
  m->winH = winH;
  m->winArea = winW * winH;
  m->keyX = winW / 2;
  m->keyY = winH / 2;
  m->stageThr[0] = stageThr;
  if (kind == velmora::kCascadeReal) {
    m->range = 2;
    m->shift = 0;
  }
}

}  // namespace finder_test
