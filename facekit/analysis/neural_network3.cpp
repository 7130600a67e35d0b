// Three-layer perceptron: layer set-up and clean-up, the random start of
// the hidden layer's biases and the forward pass. The forward pass does not
// allocate.
#include "facekit/analysis/neural_network3.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <vector>

#include "facekit/analysis/cal/cal_lanes.h"
#include "facekit/analysis/network_weights.h"

#ifdef __SSE2__
#include <emmintrin.h>  // four candidates a register in the batched pass
#include <xmmintrin.h>  // _MM_TRANSPOSE4_PS
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>  // eight candidates a register where AVX2 runs
#endif

namespace velmora {

namespace {

// Turns a row of input floats into logistic outputs through one hidden layer, either one row at a
// time or eight rows together. Set-up sizes and zeroes the arrays; weights then come from
// LoadWeightsi or from a caller that fills them and sets weightsReady, and until that flag is set
// both passes report zeros. FeedForward works on the layers' own value arrays, while
// feedForwardLanes picks an AVX2, SSE2 or plain path and keeps its sums in locals. The paths add
// the same products in the same order, so reordering the sum in one of them can break their
// bit-for-bit agreement.
constexpr float kMinActivation = 0.000001f;
constexpr float kMaxActivation = 0.999999f;
constexpr int kMaxPassUnits = 4;  // hidden units summed in one pass over the inputs

long systemSeconds() { return static_cast<long>(std::time(nullptr)); }

// Shared by every network; RandomizeWeights calls it at each set-up, so a replacement affects
// later set-ups and leaves existing biases alone.
NetworkSeedClock seedClock = systemSeconds;

// Asks for at least one element because calloc may return null for a size of zero. A null result
// therefore means a failed allocation, even for a layer with no nodes.
float* zeroedFloats(int count) {
  return static_cast<float*>(std::calloc(static_cast<size_t>(count > 0 ? count : 1), sizeof(float)));
}

// Squashes a sum into the clamped range. A sum of 0 gives 0.5; a sum of 20 rounds to 1 in single
// precision and is cut to 0.999999; at -100 the exponential overflows to infinity, the quotient is
// 0 and the result is 0.000001. A NaN fails both comparisons and is returned as it is.
float logistic(float net) {
  const float v = 1.0f / (1.0f + std::exp(-net));
  return v < kMinActivation ? kMinActivation : (v > kMaxActivation ? kMaxActivation : v);
}

}  // namespace

void setNetworkSeedClock(NetworkSeedClock clock) { seedClock = clock ? clock : systemSeconds; }

NeuralNetworkLayer3::NeuralNetworkLayer3()
    : nodeCount(0),
      childCount(0),
      parentCount(0),
      weights(nullptr),
      weightChanges(nullptr),
      values(nullptr),
      desiredValues(nullptr),
      errors(nullptr),
      biasWeights(nullptr),
      biasValues(nullptr),
      learningRate(0.0f),
      linearOutput(false),
      useMomentum(false),
      momentumFactor(0.9f),
      parentLayer(nullptr),
      childLayer(nullptr) {}

// Overwrites the array pointers without freeing them, so a layer that was set up before must go
// through CleanUp first, as NeuralNetwork3::Initialize does.
bool NeuralNetworkLayer3::Initialize(int nodes, NeuralNetworkLayer3* parent, NeuralNetworkLayer3* child) {
  nodeCount = nodes;
  parentLayer = parent;
  childLayer = child;
  bool ok = nodes >= 0 && childCount >= 0 && parentCount >= 0;
  if (ok) {
    values = zeroedFloats(nodes);
    desiredValues = zeroedFloats(nodes);
    errors = zeroedFloats(nodes);
    ok = values && desiredValues && errors;
  }
  if (ok && parent) {
    // The product is formed in 64 bits because zeroedFloats takes an int: 50000 parents times
    // 50000 nodes is 2,500,000,000, above INT32_MAX, and is refused here instead of wrapping to a
    // wrong size.
    const int64_t count = static_cast<int64_t>(parentCount) * nodes;
    ok = count <= INT32_MAX && (weights = zeroedFloats(static_cast<int>(count))) != nullptr;
  }
  if (ok && child) {
    biasWeights = zeroedFloats(childCount);
    biasValues = zeroedFloats(childCount);
    // The row pointers start as null, so if a row allocation fails halfway CleanUp can still walk
    // nodeCount entries and free the ones that exist.
    weightChanges = static_cast<float**>(std::calloc(static_cast<size_t>(nodes > 0 ? nodes : 1), sizeof(float*)));
    ok = biasWeights && biasValues && weightChanges;
    for (int i = 0; ok && i < nodes; ++i) ok = (weightChanges[i] = zeroedFloats(childCount)) != nullptr;
    // With a bias value of -1 the bias weight acts as a threshold: the forward pass subtracts it
    // from the unit's sum.
    for (int j = 0; ok && j < childCount; ++j) biasValues[j] = -1.0f;
  }
  if (!ok) {
    CleanUp();
    nodeCount = 0;
  }
  return ok;
}

void NeuralNetworkLayer3::RandomizeWeights() {
  // lrand48 has one state for the whole process, so this also restarts the sequence for other code
  // that draws from it.
  srand48(seedClock());
  // The skipped draws fix where in the sequence the biases start. Dropping them would give
  // different biases for the same seed.
  const int64_t discarded = static_cast<int64_t>(nodeCount) * childCount;
  for (int64_t i = 0; i < discarded; ++i) (void)lrand48();
  for (int j = 0; j < childCount && biasWeights; ++j) {
    // Gives steps of 0.01 from -1 to 1. A draw of 250 leaves 49 after the modulo, hence 0.49 - 1 =
    // -0.51.
    biasWeights[j] = static_cast<float>(std::labs(lrand48()) % 201) / 100.0f - 1.0f;
  }
}

void NeuralNetworkLayer3::CleanUp() {
  // The rows are counted by nodeCount, so it must still hold the value used at allocation when
  // this runs.
  if (weightChanges) {
    for (int i = 0; i < nodeCount; ++i) std::free(weightChanges[i]);
  }
  std::free(weightChanges);
  std::free(weights);
  std::free(values);
  std::free(desiredValues);
  std::free(errors);
  std::free(biasWeights);
  std::free(biasValues);
  // Nulling the pointers makes a second CleanUp harmless, which the failure path relies on: the
  // failing layer cleans itself up and then the network cleans all three.
  weightChanges = nullptr;
  weights = values = desiredValues = errors = biasWeights = biasValues = nullptr;
}

void NeuralNetwork3::Initialize(int inputs, int hidden, int outputs) {
  // Must come before the node counts below are overwritten, since each layer frees its weight
  // change rows by its old count.
  CleanUp();  // a network set up again keeps no arrays of its last set-up
  weightsReady = false;
  inputLayer.nodeCount = inputs;
  // Child and parent counts have to be in place before the layers are initialised, because they
  // size the weight and bias arrays.
  inputLayer.childCount = hidden;
  inputLayer.parentCount = 0;
  hiddenLayer.nodeCount = hidden;
  hiddenLayer.childCount = outputs;
  hiddenLayer.parentCount = inputs;
  outputLayer.nodeCount = outputs;
  outputLayer.childCount = 0;
  outputLayer.parentCount = hidden;
  // Stops at the first layer that fails, leaving later layers without arrays.
  const bool ok = inputLayer.Initialize(inputs, nullptr, &hiddenLayer) &&
                  hiddenLayer.Initialize(hidden, &inputLayer, &outputLayer) &&
                  outputLayer.Initialize(outputs, &hiddenLayer, nullptr);
  if (!ok) {
    CleanUp();
    inputLayer.nodeCount = hiddenLayer.nodeCount = outputLayer.nodeCount = 0;
  }
  // Also runs after a failed set-up, where the null bias array ends its loop at once. These biases
  // are replaced when weights are loaded, and zeroed when loading fails.
  hiddenLayer.RandomizeWeights();
}

void NeuralNetwork3::CleanUp() {
  inputLayer.CleanUp();
  hiddenLayer.CleanUp();
  outputLayer.CleanUp();
  // The weight arrays are gone, and feedForwardLanes checks this flag, not the pointers, before it
  // reads them.
  weightsReady = false;
}

void NeuralNetwork3::SetInput(int i, float value) {
  // FeedForward does not write the input values, so an input keeps its value from one pass to the
  // next until it is set again.
  if (i >= 0 && i < inputLayer.nodeCount && inputLayer.values) inputLayer.values[i] = value;
}

float NeuralNetwork3::GetOutput(int i) const {
  // The returned marker lies far outside what FeedForward stores, which is either 0 or a clamped
  // activation.
  if (i < 0 || i >= outputLayer.nodeCount || !outputLayer.values) return -1000000.0f;
  return outputLayer.values[i];
}

void NeuralNetwork3::SetDesiredOutput(int i, float value) {
  if (i >= 0 && i < outputLayer.nodeCount && outputLayer.desiredValues) outputLayer.desiredValues[i] = value;
}

void NeuralNetwork3::SetLearningRate(float rate) {
  inputLayer.learningRate = hiddenLayer.learningRate = outputLayer.learningRate = rate;
}

void NeuralNetwork3::SetMomentum(bool on, float factor) {
  for (NeuralNetworkLayer3* layer : {&inputLayer, &hiddenLayer, &outputLayer}) {
    layer->useMomentum = on;
    layer->momentumFactor = factor;
  }
}

void NeuralNetwork3::FeedForward() {
  const int inputs = inputLayer.nodeCount, hidden = hiddenLayer.nodeCount;
  if (!outputLayer.values) return;
  // Set-up leaves random biases and zero weights, which would still yield plausible activations,
  // so the flag decides whether the sums are run at all.
  if (!weightsReady) {
    std::memset(outputLayer.values, 0, sizeof(float) * static_cast<size_t>(outputLayer.nodeCount));
    return;
  }
  const float* in = inputLayer.values;
  // The hidden activations, four units a pass over the inputs (each unit's
  // sum still runs in input order, so the result does not change).
  for (int j0 = 0; j0 < hidden; j0 += kMaxPassUnits) {
    // The last pass may be smaller: 6 hidden units run as a pass of 4 and then one of 2.
    const int units = hidden - j0 < kMaxPassUnits ? hidden - j0 : kMaxPassUnits;
    float sum[kMaxPassUnits];
    const float* w[kMaxPassUnits];
    for (int u = 0; u < units; ++u) {
      // The biases of the hidden units are stored in the input layer, indexed by hidden unit. The
      // bias is added first, and the batched paths start from it too, since float addition depends
      // on order.
      sum[u] = inputLayer.biasValues[j0 + u] * inputLayer.biasWeights[j0 + u];
      // Row of weights into this hidden unit, one per input; with 400 inputs, unit 5 starts at
      // element 2000.
      w[u] = hiddenLayer.weights + static_cast<int64_t>(j0 + u) * inputs;
    }
    if (units == kMaxPassUnits) {
      for (int i = 0; i < inputs; ++i) {
        const float v = in[i];
        sum[0] += v * w[0][i];
        sum[1] += v * w[1][i];
        sum[2] += v * w[2][i];
        sum[3] += v * w[3][i];
      }
    } else {
      for (int u = 0; u < units; ++u)
        for (int i = 0; i < inputs; ++i) sum[u] += in[i] * w[u][i];
    }
    for (int u = 0; u < units; ++u) hiddenLayer.values[j0 + u] = logistic(sum[u]);
  }
  for (int o = 0; o < outputLayer.nodeCount; ++o) {
    // Same scheme one layer on: the hidden layer holds the output units' biases, and each output
    // has a row of hidden-count weights.
    float net = hiddenLayer.biasValues[o] * hiddenLayer.biasWeights[o];
    for (int j = 0; j < hidden; ++j)
      net += hiddenLayer.values[j] * outputLayer.weights[static_cast<int64_t>(o) * hidden + j];
    outputLayer.values[o] = logistic(net);
  }
}

namespace {

// Output 0 from the hidden units' input sums of one lane, as FeedForward
// ends.
float outputFromSums(const NeuralNetwork3& net, const float* sums) {
  // Reads only index 0 of the biases and the first weight row, so the caller must make sure there
  // is at least one output unit.
  float out = net.hiddenLayer.biasValues[0] * net.hiddenLayer.biasWeights[0];
  for (int j = 0; j < net.hiddenLayer.nodeCount; ++j) out += logistic(sums[j]) * net.outputLayer.weights[j];
  return logistic(out);
}

#if defined(__x86_64__) || defined(__i386__)
// The batched pass of four hidden units with all eight lanes in one AVX2
// register per unit: eight inputs of every lane read at once and turned
// into eight registers of one input each; lane by lane the same products
// added in the same input order as FeedForward (no fused multiply-add).
__attribute__((target("avx2"))) void feedForwardLanes8(const NeuralNetwork3& net,
                                                       const float* const lanes[kForwardLanes],
                                                       float out[kForwardLanes]) {
  // Needs exactly four hidden units and a processor with AVX2; feedForwardLanes checks both before
  // calling.
  const int count = net.inputLayer.nodeCount;
  __m256 sum[kMaxPassUnits];
  const float* w[kMaxPassUnits];
  for (int u = 0; u < kMaxPassUnits; ++u) {
    sum[u] = _mm256_set1_ps(net.inputLayer.biasValues[u] * net.inputLayer.biasWeights[u]);
    w[u] = net.hiddenLayer.weights + static_cast<int64_t>(u) * count;
  }
  int i = 0;
  // Whole blocks of eight only, so the loads never run past a lane's end. With 20 inputs the
  // blocks start at 0 and 8, and inputs 16 to 19 go to the loop below.
  for (; i + 8 <= count; i += 8) {
    __m256 r[8], t[8], q[8];
    for (int k = 0; k < 8; ++k) r[k] = _mm256_loadu_ps(lanes[k] + i);
    for (int k = 0; k < 8; k += 2) {
      // AVX unpack and shuffle work inside each 128-bit half. For lanes 0 and 1 the low unpack
      // gives inputs 0, 0, 1, 1 in the lower half and 4, 4, 5, 5 in the upper, which is why inputs
      // j and j + 4 travel together until the final permute.
      t[k] = _mm256_unpacklo_ps(r[k], r[k + 1]);
      t[k + 1] = _mm256_unpackhi_ps(r[k], r[k + 1]);
    }
    // q[4h + j] holds input j (and, in its upper half, input j + 4) of
    // lanes 4h .. 4h + 3.
    for (int h = 0; h < 2; ++h) {
      q[4 * h + 0] = _mm256_shuffle_ps(t[4 * h], t[4 * h + 2], _MM_SHUFFLE(1, 0, 1, 0));
      q[4 * h + 1] = _mm256_shuffle_ps(t[4 * h], t[4 * h + 2], _MM_SHUFFLE(3, 2, 3, 2));
      q[4 * h + 2] = _mm256_shuffle_ps(t[4 * h + 1], t[4 * h + 3], _MM_SHUFFLE(1, 0, 1, 0));
      q[4 * h + 3] = _mm256_shuffle_ps(t[4 * h + 1], t[4 * h + 3], _MM_SHUFFLE(3, 2, 3, 2));
    }
    __m256 in[8];
    for (int j = 0; j < 4; ++j) {
      // Selector 0x20 joins the two lower halves, giving input j of lanes 0 to 7; 0x31 joins the
      // upper halves, giving input j + 4.
      in[j] = _mm256_permute2f128_ps(q[j], q[4 + j], 0x20);
      in[4 + j] = _mm256_permute2f128_ps(q[j], q[4 + j], 0x31);
    }
    // Inputs form the outer loop so that each unit's sum grows in input order.
    for (int j = 0; j < 8; ++j)
      for (int u = 0; u < kMaxPassUnits; ++u)
        sum[u] = _mm256_add_ps(sum[u], _mm256_mul_ps(in[j], _mm256_set1_ps(w[u][i + j])));
  }
  for (; i < count; ++i) {
    const __m256 in = _mm256_setr_ps(lanes[0][i], lanes[1][i], lanes[2][i], lanes[3][i], lanes[4][i], lanes[5][i],
                                     lanes[6][i], lanes[7][i]);
    for (int u = 0; u < kMaxPassUnits; ++u) sum[u] = _mm256_add_ps(sum[u], _mm256_mul_ps(in, _mm256_set1_ps(w[u][i])));
  }
  // The aligned store needs 32-byte addresses; a row of eight floats is 32 bytes, so aligning the
  // array aligns every row.
  alignas(32) float lanesum[kMaxPassUnits][kForwardLanes];
  for (int u = 0; u < kMaxPassUnits; ++u) _mm256_store_ps(lanesum[u], sum[u]);
  for (int k = 0; k < kForwardLanes; ++k) {
    const float sums[kMaxPassUnits] = {lanesum[0][k], lanesum[1][k], lanesum[2][k], lanesum[3][k]};
    out[k] = outputFromSums(net, sums);
  }
}
#endif

}  // namespace

void feedForwardLanes(const NeuralNetwork3& net, const float* const lanes[kForwardLanes], float out[kForwardLanes]) {
  const int count = net.inputLayer.nodeCount, hidden = net.hiddenLayer.nodeCount;
  // Gives zeros as FeedForward does without weights, and covers a cleaned-up or failed network,
  // whose arrays are null. The output count check protects outputFromSums, which reads output 0.
  if (!net.weightsReady || net.outputLayer.nodeCount < 1) {
    for (int k = 0; k < kForwardLanes; ++k) out[k] = 0.0f;
    return;
  }
#if defined(__x86_64__) || defined(__i386__)
  // Both the compiled target and the running processor matter here: the AVX2 code is built on x86
  // but entered only when cal_wideLanesInUse agrees.
  if (hidden == kMaxPassUnits && cal_wideLanesInUse()) {
    feedForwardLanes8(net, lanes, out);
    return;
  }
#endif
#ifdef __SSE2__
  if (hidden == kMaxPassUnits) {
    // Eight lanes in two registers per hidden unit; lane by lane the same
    // products added in the same input order as FeedForward. Four inputs
    // of every lane are read at once and turned into four registers of one
    // input each.
    __m128 sum[kMaxPassUnits][2];
    const float* w[kMaxPassUnits];
    for (int u = 0; u < kMaxPassUnits; ++u) {
      sum[u][0] = sum[u][1] = _mm_set1_ps(net.inputLayer.biasValues[u] * net.inputLayer.biasWeights[u]);
      w[u] = net.hiddenLayer.weights + static_cast<int64_t>(u) * count;
    }
    // Adds one input's products for all eight lanes, lo carrying lanes 0 to 3 and hi lanes 4 to 7.
    // Calls must come in rising input order to keep the sums equal to FeedForward's.
    auto add = [&](int i, const __m128& lo, const __m128& hi) {
      for (int u = 0; u < kMaxPassUnits; ++u) {
        const __m128 wu = _mm_set1_ps(w[u][i]);
        sum[u][0] = _mm_add_ps(sum[u][0], _mm_mul_ps(lo, wu));
        sum[u][1] = _mm_add_ps(sum[u][1], _mm_mul_ps(hi, wu));
      }
    };
    int i = 0;
    for (; i + 4 <= count; i += 4) {
      __m128 a0 = _mm_loadu_ps(lanes[0] + i), a1 = _mm_loadu_ps(lanes[1] + i);
      __m128 a2 = _mm_loadu_ps(lanes[2] + i), a3 = _mm_loadu_ps(lanes[3] + i);
      __m128 b0 = _mm_loadu_ps(lanes[4] + i), b1 = _mm_loadu_ps(lanes[5] + i);
      __m128 b2 = _mm_loadu_ps(lanes[6] + i), b3 = _mm_loadu_ps(lanes[7] + i);
      // After the transpose a0 holds input i of lanes 0 to 3, a1 input i + 1, and so on; before it
      // each register held four inputs of one lane.
      _MM_TRANSPOSE4_PS(a0, a1, a2, a3);
      _MM_TRANSPOSE4_PS(b0, b1, b2, b3);
      add(i, a0, b0);
      add(i + 1, a1, b1);
      add(i + 2, a2, b2);
      add(i + 3, a3, b3);
    }
    // The one to three inputs left when the count is not a multiple of four are gathered lane by
    // lane.
    for (; i < count; ++i) {
      add(i, _mm_setr_ps(lanes[0][i], lanes[1][i], lanes[2][i], lanes[3][i]),
          _mm_setr_ps(lanes[4][i], lanes[5][i], lanes[6][i], lanes[7][i]));
    }
    alignas(16) float lanesum[kMaxPassUnits][kForwardLanes];
    for (int u = 0; u < kMaxPassUnits; ++u) {
      _mm_store_ps(lanesum[u], sum[u][0]);
      _mm_store_ps(lanesum[u] + 4, sum[u][1]);
    }
    for (int k = 0; k < kForwardLanes; ++k) {
      const float sums[kMaxPassUnits] = {lanesum[0][k], lanesum[1][k], lanesum[2][k], lanesum[3][k]};
      out[k] = outputFromSums(net, sums);
    }
    return;
  }
#endif
  // Other shapes one lane at a time.
  std::vector<float> sums(static_cast<size_t>(hidden));
  // Serves other hidden counts, and four units where no vector path was taken. The buffer is
  // shared by the lanes, which works because each lane rewrites every entry before outputFromSums
  // reads it.
  for (int k = 0; k < kForwardLanes; ++k) {
    for (int j = 0; j < hidden; ++j) {
      float sum = net.inputLayer.biasValues[j] * net.inputLayer.biasWeights[j];
      const float* wj = net.hiddenLayer.weights + static_cast<int64_t>(j) * count;
      for (int i = 0; i < count; ++i) sum += lanes[k][i] * wj[i];
      sums[static_cast<size_t>(j)] = sum;
    }
    out[k] = outputFromSums(net, sums.data());
  }
}

// The reader clears the old weights and the ready flag on failure too, so a failed load does not
// keep the earlier weights.
int NeuralNetwork3::LoadWeightsi(const char* path) { return readNetworkWeights(this, path); }

unsigned NeuralNetwork3::ctoui(const char* bytes) {
  // Plain char may be signed; without this cast a byte such as 0x80 would widen to a negative
  // number and set the bits above it. Bytes 00 00 01 02 give 258.
  const unsigned char* b = reinterpret_cast<const unsigned char*>(bytes);
  return (static_cast<unsigned>(b[0]) << 24) | (static_cast<unsigned>(b[1]) << 16) |
         (static_cast<unsigned>(b[2]) << 8) | static_cast<unsigned>(b[3]);
}

float NeuralNetwork3::ctof(const char* bytes) {
  const unsigned bits = ctoui(bytes);
  float value;
  // Copies the bits instead of converting the number: 3F 80 00 00 becomes 1.0, not 1065353216. NaN
  // and infinity patterns pass through, and the weight reader rejects them itself.
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace velmora
