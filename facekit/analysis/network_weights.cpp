// Network weight file. Binary, every field big-endian, no header, nothing
// after the last field:
//
//   u32 input count            must equal the network's input count
//   u32 hidden count           must equal its hidden count
//   f32 [inputs][hidden]       weight from input i into hidden unit j (i outer)
//   f32 [hidden]               hidden bias weights
//   u32 hidden count           again
//   u32 output count           must equal its output count
//   f32 [hidden][outputs]      weight from hidden unit i into output j (i outer)
//   f32 [outputs]              output bias weights
//
// The reader checks every count before reading the block it sizes and reads
// into a scratch buffer, so the network is only changed by a complete file;
// a weight that is NaN or infinite makes the whole file malformed. The
// writer replaces the file through a temporary one, so a failed write
// leaves the old file as it was.
#include "facekit/analysis/network_weights.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "facekit/analysis/neural_network3.h"
#include "facekit/analysis/replace_file.h"

namespace velmora {

namespace {

// The file's bytes, read in order with a cursor that knows the end.
struct WeightFile {
  std::FILE* file;

  bool readWord(char bytes[4]) { return std::fread(bytes, 1, 4, file) == 4; }

  bool readCount(unsigned* value) {
    char bytes[4];
    if (!readWord(bytes)) return false;
    *value = NeuralNetwork3::ctoui(bytes);
    return true;
  }

  bool readFloats(std::vector<float>& out, int64_t count) {
    out.resize(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
      char bytes[4];
      if (!readWord(bytes)) return false;
      const float value = NeuralNetwork3::ctof(bytes);
      if (!std::isfinite(value)) return false;
      out[static_cast<size_t>(i)] = value;
    }
    return true;
  }

  bool atEnd() { return std::fgetc(file) == EOF; }
};

// One layer-pair block: from `from` nodes into `to` nodes, then `to` biases.
struct Block {
  std::vector<float> weights;  // file order: source outer, target inner
  std::vector<float> biases;
};

int readBlock(WeightFile& in, int from, int to, Block* block) {
  unsigned storedFrom = 0, storedTo = 0;
  if (!in.readCount(&storedFrom) || storedFrom != static_cast<unsigned>(from)) return kWeightsSizeMismatch;
  if (!in.readCount(&storedTo) || storedTo != static_cast<unsigned>(to)) return kWeightsSizeMismatch;
  if (!in.readFloats(block->weights, static_cast<int64_t>(from) * to)) return kWeightsSizeMismatch;
  if (!in.readFloats(block->biases, to)) return kWeightsSizeMismatch;
  return kWeightsLoaded;
}

// Stores a block into the target layer's weights (target j, source i at
// j * from + i) and the source layer's bias weights.
void storeBlock(const Block& block, NeuralNetworkLayer3* source, NeuralNetworkLayer3* target) {
  const int from = source->nodeCount, to = target->nodeCount;
  for (int i = 0; i < from; ++i) {
    for (int j = 0; j < to; ++j) {
      target->weights[static_cast<int64_t>(j) * from + i] = block.weights[static_cast<size_t>(static_cast<int64_t>(i) * to + j)];
    }
  }
  for (int j = 0; j < to; ++j) source->biasWeights[j] = block.biases[static_cast<size_t>(j)];
}

void clearWeights(NeuralNetwork3* net) {
  NeuralNetworkLayer3* pairs[2][2] = {{&net->inputLayer, &net->hiddenLayer}, {&net->hiddenLayer, &net->outputLayer}};
  for (auto& pair : pairs) {
    if (pair[1]->weights) {
      std::memset(pair[1]->weights, 0, sizeof(float) * static_cast<size_t>(pair[0]->nodeCount) *
                                           static_cast<size_t>(pair[1]->nodeCount));
    }
    if (pair[0]->biasWeights) std::memset(pair[0]->biasWeights, 0, sizeof(float) * static_cast<size_t>(pair[1]->nodeCount));
  }
  net->weightsReady = false;
}

bool layersAllocated(const NeuralNetwork3* net) {
  return net->hiddenLayer.weights && net->outputLayer.weights && net->inputLayer.biasWeights &&
         net->hiddenLayer.biasWeights;
}

bool allFinite(const float* values, int64_t count) {
  for (int64_t i = 0; i < count; ++i) {
    if (!std::isfinite(values[i])) return false;
  }
  return true;
}

void putWord(std::vector<unsigned char>& out, uint32_t v) {
  out.push_back(static_cast<unsigned char>(v >> 24));
  out.push_back(static_cast<unsigned char>(v >> 16));
  out.push_back(static_cast<unsigned char>(v >> 8));
  out.push_back(static_cast<unsigned char>(v));
}

void putFloat(std::vector<unsigned char>& out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, sizeof bits);
  putWord(out, bits);
}

void putBlock(std::vector<unsigned char>& out, const NeuralNetworkLayer3& source, const NeuralNetworkLayer3& target) {
  const int from = source.nodeCount, to = target.nodeCount;
  putWord(out, static_cast<uint32_t>(from));
  putWord(out, static_cast<uint32_t>(to));
  for (int i = 0; i < from; ++i) {
    for (int j = 0; j < to; ++j) putFloat(out, target.weights[static_cast<int64_t>(j) * from + i]);
  }
  for (int j = 0; j < to; ++j) putFloat(out, source.biasWeights[j]);
}

}  // namespace

int readNetworkWeights(NeuralNetwork3* net, const char* path) {
  if (!net || !path) return kWeightsCannotOpen;
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    clearWeights(net);
    return kWeightsCannotOpen;
  }
  WeightFile in{file};
  Block first, second;
  int result = readBlock(in, net->inputLayer.nodeCount, net->hiddenLayer.nodeCount, &first);
  if (result == kWeightsLoaded) result = readBlock(in, net->hiddenLayer.nodeCount, net->outputLayer.nodeCount, &second);
  if (result == kWeightsLoaded && (!in.atEnd() || !layersAllocated(net))) result = kWeightsSizeMismatch;
  std::fclose(file);
  clearWeights(net);
  if (result != kWeightsLoaded) return result;
  storeBlock(first, &net->inputLayer, &net->hiddenLayer);
  storeBlock(second, &net->hiddenLayer, &net->outputLayer);
  net->weightsReady = true;
  return kWeightsLoaded;
}

int writeNetworkWeights(const NeuralNetwork3* net, const char* path) {
  if (!net || !path || !layersAllocated(net)) return kWeightsCannotOpen;
  std::vector<unsigned char> bytes;
  putBlock(bytes, net->inputLayer, net->hiddenLayer);
  putBlock(bytes, net->hiddenLayer, net->outputLayer);
  if (!allFinite(net->hiddenLayer.weights, int64_t(net->inputLayer.nodeCount) * net->hiddenLayer.nodeCount) ||
      !allFinite(net->outputLayer.weights, int64_t(net->hiddenLayer.nodeCount) * net->outputLayer.nodeCount) ||
      !allFinite(net->inputLayer.biasWeights, net->hiddenLayer.nodeCount) ||
      !allFinite(net->hiddenLayer.biasWeights, net->outputLayer.nodeCount)) {
    return kWeightsCannotOpen;
  }
  return replaceFileContents(path, bytes.data(), bytes.size()) ? kWeightsLoaded : kWeightsCannotOpen;
}

}  // namespace velmora
