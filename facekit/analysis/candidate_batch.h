// Rating the candidates of one search on a network, kForwardLanes at a
// time (feedForwardLanes): each candidate's inputs are written into its
// lane, and the outputs come back in candidate order, each the same float
// as one forward pass of that candidate alone.
#pragma once

#include <cstddef>
#include <vector>

#include "facekit/analysis/network_grids.h"
#include "facekit/analysis/neural_network3.h"

namespace velmora {

class CandidateBatch {
 public:
  // inputs: the number of inputs every candidate gives.
  explicit CandidateBatch(int inputs) : inputs_(inputs), lanes_(static_cast<size_t>(inputs) * kForwardLanes, 0.0f) {}

  // requires: net set up; fill(c, in) writes candidate c's inputs to
  //           in[0 .. inputs - 1]; outputs room for count floats.
  // ensures:  outputs[c] = output 0 of the forward pass on candidate c's
  //           inputs, for c = 0 .. count - 1 (fill called once per
  //           candidate, in order).
  template <class Fill>
  void rate(NeuralNetwork3* net, int count, Fill fill, float* outputs) {
    const size_t size = static_cast<size_t>(inputs_);
    if (net->inputLayer.nodeCount != inputs_) {
      // A network of another size reads its other inputs as it left them:
      // one forward pass per candidate, as rateSamples does.
      for (int c = 0; c < count; ++c) {
        fill(c, lanes_.data());
        outputs[c] = rateSamples(net, lanes_.data(), inputs_);
      }
      return;
    }
    for (int first = 0; first < count; first += kForwardLanes) {
      const int n = count - first < kForwardLanes ? count - first : kForwardLanes;
      const float* lanes[kForwardLanes];
      for (int k = 0; k < kForwardLanes; ++k) lanes[k] = lanes_.data() + size * static_cast<size_t>(k < n ? k : 0);
      for (int k = 0; k < n; ++k) fill(first + k, lanes_.data() + size * static_cast<size_t>(k));
      float out[kForwardLanes];
      feedForwardLanes(*net, lanes, out);
      for (int k = 0; k < n; ++k) outputs[first + k] = out[k];
    }
  }

 private:
  int inputs_;
  std::vector<float> lanes_;  // kForwardLanes runs of inputs_
};

// ensures: the index of the first output strictly greater than every
//          earlier one and than `start` (the searches' tie rule), or -1.
inline int firstGreatest(const std::vector<float>& outputs, float start) {
  float best = start;
  int index = -1;
  for (size_t c = 0; c < outputs.size(); ++c) {
    if (outputs[c] > best) {
      best = outputs[c];
      index = static_cast<int>(c);
    }
  }
  return index;
}

}  // namespace velmora
