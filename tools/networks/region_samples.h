// Training samples of the eye-region networks: the region outline derived
// from an eye outline with the region's own geometry (the true region from
// the true outline), the corner pairs' fans (mode 51 inner, 52 outer) and
// the upper arc's rings (mode 54).
#pragma once

#include <random>

#include "tools/networks/network_trainer.h"
#include "tools/networks/part_samples.h"

namespace networks {

// requires: outline P0..P5 in patch units (corrected in place as the region
//           construction corrects it).
// ensures:  Q0..Q11 (24 floats) in patch units.
void regionOutline(float outline[12], float region[24]);

// Pair samples: pair 0 the inner corners (Q0, Q11, mode 51), 1 the outer
// (Q5, Q6, mode 52).
void addPairSamples(const EyePatch& patch, int pair, int count, std::mt19937& rng, Dataset* data);
// Upper arc candidates (mode 54).
void addArcSamples(const EyePatch& patch, int count, std::mt19937& rng, Dataset* data);

// The pair search from an outline 0..3 pixels off the truth; the error of
// the pair's midpoint in pixels.
float searchPair(const EyePatch& patch, int pair, const float outline[12], velmora::NeuralNetwork3* model);
// The arc search; the mean error of Q0..Q5 against the true region in pixels.
float searchArc(const EyePatch& patch, const float outline[12], velmora::NeuralNetwork3* model);

}  // namespace networks
