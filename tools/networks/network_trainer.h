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
// analysis feeds them), one target each.
struct Dataset {
  int inputs = 0;
  std::vector<unsigned char> x;
  std::vector<float> y;
  size_t size() const { return y.size(); }
  // requires: unit holds inputs values 0..1 (grey / 255), stored rounded
  //           to 1/255.
  void add(const float* unit, float target);
  void append(const Dataset& other);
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
