// Network weight files: the first three bytes give the network's shape
// (inputs 1-64, hidden 1-32, outputs 1-8), the rest is the file. A file
// that loads must give outputs inside the logistic range.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "facekit/analysis/network_weights.h"
#include "facekit/analysis/neural_network3.h"
#include "tests/fuzz/fuzz_input.h"

namespace {
long fixedSeed() { return 1; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool seeded = (velmora::setNetworkSeedClock(fixedSeed), true);
  (void)seeded;
  if (size < 3) return 0;
  const int inputs = 1 + data[0] % 64, hidden = 1 + data[1] % 32, outputs = 1 + data[2] % 8;
  const char* path = fuzz_input::write(data + 3, size - 3);
  if (!path) return 0;
  velmora::NeuralNetwork3 net;
  net.Initialize(inputs, hidden, outputs);
  if (velmora::readNetworkWeights(&net, path) == velmora::kWeightsLoaded) {
    for (int i = 0; i < inputs; ++i) net.SetInput(i, static_cast<float>(i % 3) - 1.f);
    net.FeedForward();
    for (int o = 0; o < outputs; ++o) {
      const float y = net.GetOutput(o);
      if (!(y >= 0.f && y <= 1.f)) std::abort();
    }
  }
  net.CleanUp();
  return 0;
}
