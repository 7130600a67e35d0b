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

// The network's output for one stored sample, through the product's own
// forward pass.
float evaluate(velmora::NeuralNetwork3* net, const Dataset& data, size_t index);
// The network's output for float inputs in 0..1.
float evaluate(velmora::NeuralNetwork3* net, const float* inputs, int count);

}  // namespace networks
