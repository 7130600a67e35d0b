// The network weight file: its one reader and one writer.
#pragma once

namespace velmora {

class NeuralNetwork3;

// Result codes of the reader and the writer.
enum NetworkWeightsResult {
  kWeightsLoaded = 0,
  kWeightsCannotOpen = 2,     // missing or unreadable file (writer: cannot write)
  kWeightsSizeMismatch = 3,   // a stored count differs, the file is short or long,
                              // or a weight is NaN or infinite
};

// requires: net initialised (NeuralNetwork3::Initialize); path not null.
// ensures:  kWeightsLoaded with every weight stored and the network usable;
//           otherwise the network holds zero weights and is unusable.
int readNetworkWeights(NeuralNetwork3* net, const char* path);

// requires: net initialised, weights filled; path not null.
// ensures:  kWeightsLoaded and the file replaced by one in the reader's
//           format, or kWeightsCannotOpen (also for a NaN or infinite
//           weight) with the old file at path untouched.
int writeNetworkWeights(const NeuralNetwork3* net, const char* path);

}  // namespace velmora
