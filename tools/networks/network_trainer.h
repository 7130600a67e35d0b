// The trainer of the analysis's three-layer networks: logistic hidden and
// output units as the product's forward pass computes them, trained by
// mini-batch Adam on the cross-entropy to a target in [0, 1].
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "facekit/analysis/neural_network3.h"

namespace networks {

// Samples of one network: inputs stored as bytes (grey / 255 as the
// analysis feeds them), one target each. The inputs are kept in blocks of
// kBlockSamples samples, so a growing set never copies what it holds (a
// set of several gigabytes would otherwise need twice that while growing).
struct Dataset {
  static constexpr size_t kBlockSamples = 1024;
  int inputs = 0;
  std::vector<std::vector<unsigned char>> blocks;
  std::vector<float> y;
  size_t size() const { return y.size(); }
  // The inputs of sample i (inputs bytes).
  const unsigned char* sample(size_t i) const {
    return &blocks[i / kBlockSamples][(i % kBlockSamples) * size_t(inputs)];
  }
  // requires: unit holds inputs values 0..1 (grey / 255), stored rounded
  //           to 1/255.
  void add(const float* unit, float target);
  // requires: other.inputs == inputs.
  void append(const Dataset& other);
  // Frees every sample.
  void clear();

 private:
  unsigned char* newSample();
};

struct TrainOptions {
  int hidden = 4;
  int epochs = 12;
  int batch = 32;
  float rate = 0.002f;
  float l2 = 1e-5f;
  uint32_t seed = 1;
};

// requires: data.size() > 0.
// ensures:  net initialised (inputs, hidden, 1) with the trained weights and
//           usable; returns the last epoch's mean training loss.
float trainNetwork(const Dataset& data, const TrainOptions& options, velmora::NeuralNetwork3* net);

// Networks whose outputs a search multiplies and keeps the best candidate
// of, tuned together on groups of candidates (the candidates of one search
// on one photo: samples groups[g] .. groups[g + 1] - 1 of every set, sample
// i of each set the same candidate seen by that set's network). The loss is
// each network's cross-entropy to its targets, averaged over a group, plus
// rankWeight times a hinge on the best-scoring rival (a candidate whose
// first-set target is under a tenth of the group's highest): the logarithm
// of the true candidate's product must exceed the rival's by a margin, so
// the true candidate learns to outscore its rivals on the same photo, not
// only to score high alone. Starts from the nets' weights when they are
// usable (trained on the samples one by one by trainNetwork), else from
// random weights; from random weights the candidates of one photo push
// every weight the same way, so the rate must be low or the units saturate.
// requires: data and nets of one size (a usable net: inputs x hidden x 1),
//           every set of the same size, groups ascending from 0 to that
//           size, no group empty.
// ensures:  every net holds the trained weights; returns the last epoch's
//           mean loss per group.
float trainRanked(const std::vector<const Dataset*>& data, const std::vector<size_t>& groups, float rankWeight,
                  const TrainOptions& options, const std::vector<velmora::NeuralNetwork3*>& nets);

// The network's output for one stored sample, through the product's own
// forward pass.
float evaluate(velmora::NeuralNetwork3* net, const Dataset& data, size_t index);
// The network's output for float inputs in 0..1.
float evaluate(velmora::NeuralNetwork3* net, const float* inputs, int count);

}  // namespace networks
