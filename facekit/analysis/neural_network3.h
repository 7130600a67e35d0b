// The three-layer perceptron (input, hidden and output layer of logistic
// units) with which the analysis rates sample grids. Only the forward pass
// runs in the product; the weights come from big-endian weight files
// (network_weights.h).
#pragma once

namespace velmora {

// One layer. The weight from parent node i into node j of this layer is
// weights[j * parentCount + i]; the bias of node j of the next layer lives
// here: biasValues[j] * biasWeights[j] with every bias value -1.
struct NeuralNetworkLayer3 {
  NeuralNetworkLayer3();

  // Stores the node count and links and allocates the arrays (weights only
  // with a parent; weight changes and biases only with a child), zeroed;
  // the caller sets childCount and parentCount first. False when an
  // allocation failed: the layer then holds no arrays and no nodes.
  bool Initialize(int nodes, NeuralNetworkLayer3* parent, NeuralNetworkLayer3* child);
  // Reseeds lrand48 from the seed clock, discards nodeCount * childCount
  // draws and sets each bias weight to (|lrand48()| mod 201) / 100 - 1.
  void RandomizeWeights();
  void CleanUp();

  int nodeCount;
  int childCount;
  int parentCount;
  float* weights;
  float** weightChanges;
  float* values;
  float* desiredValues;
  float* errors;
  float* biasWeights;
  float* biasValues;
  float learningRate;
  bool linearOutput;
  bool useMomentum;
  float momentumFactor;
  NeuralNetworkLayer3* parentLayer;
  NeuralNetworkLayer3* childLayer;
};

class NeuralNetwork3 {
 public:
  // Sets the three layers up (the hidden layer's biases randomised, which
  // reseeds lrand48). The network is unusable until weights are loaded.
  void Initialize(int inputs, int hidden, int outputs);
  void CleanUp();

  void SetInput(int i, float value);       // ignored out of range
  float GetOutput(int i) const;            // -1,000,000 out of range
  void SetDesiredOutput(int i, float value);
  void SetLearningRate(float rate);
  void SetMomentum(bool on, float factor);

  // Outputs from inputs: logistic units clamped to [0.000001, 0.999999].
  // Without usable weights every output is 0.
  void FeedForward();

  // Reads a weight file (format in network_weights.cpp). 0 loaded; 2 the file
  // cannot be opened; 3 a stored size differs from the network, or the file
  // is short or longer than the sizes say. On any failure the network holds
  // zero weights and is unusable, never half-filled.
  int LoadWeightsi(const char* path);

  // Four bytes as a big-endian unsigned int, or as the bit pattern of a
  // big-endian IEEE-754 single float.
  static unsigned ctoui(const char* bytes);
  static float ctof(const char* bytes);

  bool usable() const { return weightsReady; }

  NeuralNetworkLayer3 inputLayer;
  NeuralNetworkLayer3 hiddenLayer;
  NeuralNetworkLayer3 outputLayer;
  // Set by a successful LoadWeightsi; a program that fills the weights
  // itself (the trainer) sets it too.
  bool weightsReady = false;
};

// Candidates rated together by feedForwardLanes.
constexpr int kForwardLanes = 8;

// requires: net set up; lanes[k] inputLayer.nodeCount inputs of lane k
//           (lanes may share memory).
// ensures:  out[k] = output 0 of FeedForward on lane k's inputs, the same
//           float bit for bit (each lane sums in FeedForward's order); the
//           network's own values are left as they were.
void feedForwardLanes(const NeuralNetwork3& net, const float* const lanes[kForwardLanes], float out[kForwardLanes]);

// The clock whose seconds seed lrand48 at every network set-up; time(NULL)
// unless a test installs its own. Null restores the default.
using NetworkSeedClock = long (*)();
void setNetworkSeedClock(NetworkSeedClock clock);

}  // namespace velmora
