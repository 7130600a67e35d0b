// The three-layer network: a forward pass worked by hand from a hand-written
// big-endian file, the weight-file load results, and the writer's round trip.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "facekit/analysis/network_weights.h"
#include "facekit/analysis/neural_network3.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::NeuralNetwork3;
using Bytes = std::vector<unsigned char>;

// 2 inputs, 2 hidden units, 1 output, every field big-endian:
//   input->hidden (input outer): 1.0 -2.0 | 0.5 3.0;  hidden biases 0.25 -0.5
//   hidden->output: 2.0 -1.0;  output bias 0.5
const Bytes kSmallNetwork = {
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x02,                          // 2 inputs, 2 hidden
    0x3F, 0x80, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00,                          // from input 0
    0x3F, 0x00, 0x00, 0x00, 0x40, 0x40, 0x00, 0x00,                          // from input 1
    0x3E, 0x80, 0x00, 0x00, 0xBF, 0x00, 0x00, 0x00,                          // hidden biases
    0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01,                          // 2 hidden, 1 output
    0x40, 0x00, 0x00, 0x00, 0xBF, 0x80, 0x00, 0x00, 0x3F, 0x00, 0x00, 0x00,  // weights, bias
};

// An empty byte list still creates a zero-length file, which the empty-file case needs. A failed
// ASSERT here ends only this helper, so the calling test goes on.
void writeFile(const std::string& path, const Bytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

double logistic(double v) { return 1.0 / (1.0 + std::exp(-v)); }

// Gives a test its own 2-2-1 network, the sizes that kSmallNetwork states, and a directory for its
// weight files. file() joins directory and name without a separator, so dir.path() has to end in
// one.
class NetworkTest : public ::testing::Test {
 protected:
  void SetUp() override { net.Initialize(2, 2, 1); }
  void TearDown() override { net.CleanUp(); }
  std::string file(const char* name, const Bytes& bytes) {
    const std::string path = dir.path() + name;
    writeFile(path, bytes);
    return path;
  }

  testing_support::TempDir dir;
  NeuralNetwork3 net;
};

TEST_F(NetworkTest, ForwardPassFromHandWrittenFile) {
  ASSERT_EQ(net.LoadWeightsi(file("small_bin", kSmallNetwork).c_str()), velmora::kWeightsLoaded);
  EXPECT_TRUE(net.usable());
  net.SetInput(0, 0.6f);
  net.SetInput(1, -0.4f);
  net.FeedForward();
  // A bias weight is multiplied by a fixed -1, hence the turned signs: h0 = logistic(0.15), about
  // 0.537, h1 = logistic(-1.9), about 0.130, and the output is logistic(0.445), about 0.609.
  const double h0 = logistic(-0.25 + 0.6 * 1.0 + -0.4 * 0.5);
  const double h1 = logistic(0.5 + 0.6 * -2.0 + -0.4 * 3.0);
  EXPECT_NEAR(net.GetOutput(0), logistic(-0.5 + 2.0 * h0 - 1.0 * h1), 1e-6);
}

TEST_F(NetworkTest, LogisticClampsAndZeroWeights) {
  Bytes zero(kSmallNetwork.size(), 0);  // the counts kept, every weight 0
  // The two pairs of counts sit at bytes 0 to 7 and 32 to 39, with 16 bytes of weights and 8 of
  // hidden biases between them. With only the counts kept the file still loads, the sums are 0 and
  // logistic(0) is 0.5 whatever the input.
  std::copy(kSmallNetwork.begin(), kSmallNetwork.begin() + 8, zero.begin());
  std::copy(kSmallNetwork.begin() + 32, kSmallNetwork.begin() + 40, zero.begin() + 32);
  ASSERT_EQ(net.LoadWeightsi(file("zero_bin", zero).c_str()), 0);
  net.SetInput(0, 100.0f);
  net.FeedForward();
  EXPECT_FLOAT_EQ(net.GetOutput(0), 0.5f);

  Bytes huge = kSmallNetwork;
  // Byte 40 holds the sign and the upper exponent bits of that weight. With input 50, hidden unit
  // 0 is about 1 and unit 1 about 0, so the output sum is near 32767.5 and the result stops at the
  // clamp instead of reaching 1.
  huge[40] = 0x47;  // hidden 0 -> output weight 32768.0
  ASSERT_EQ(net.LoadWeightsi(file("huge_bin", huge).c_str()), 0);
  net.SetInput(0, 50.0f);
  net.SetInput(1, 0.0f);
  net.FeedForward();
  EXPECT_EQ(net.GetOutput(0), 0.999999f);
  huge[40] = 0xC7;  // -32768.0
  ASSERT_EQ(net.LoadWeightsi(file("huge_bin", huge).c_str()), 0);
  net.FeedForward();
  EXPECT_EQ(net.GetOutput(0), 0.000001f);
}

TEST_F(NetworkTest, FailedLoadsLeaveTheNetworkUnusable) {
  Bytes inputCount = kSmallNetwork, hiddenCount = kSmallNetwork, outputCount = kSmallNetwork;
  // Bytes 3, 7 and 39 are the low bytes of the big-endian input, hidden and output counts.
  inputCount[3] = 3;
  hiddenCount[7] = 5;
  outputCount[39] = 2;
  Bytes trailing = kSmallNetwork;
  trailing.push_back(0);
  Bytes nanWeight = kSmallNetwork, infBias = kSmallNetwork;
  // Bytes 12 to 15 are the weight from input 0 to hidden unit 1, bytes 48 to 51 the output bias.
  // The sizes still match, so only the values can cause the refusal.
  nanWeight[12] = 0x7F, nanWeight[13] = 0xC0, nanWeight[14] = 0, nanWeight[15] = 0;  // quiet NaN
  infBias[48] = 0xFF, infBias[49] = 0x80, infBias[50] = 0, infBias[51] = 0;       // -infinity
  struct Case {
    const char* name;
    Bytes bytes;
    bool create;
    int result;
  };
  const Case cases[] = {
      {"missing file", {}, false, velmora::kWeightsCannotOpen},
      {"empty file", {}, true, velmora::kWeightsSizeMismatch},
      {"input count differs", inputCount, true, velmora::kWeightsSizeMismatch},
      {"hidden count differs", hiddenCount, true, velmora::kWeightsSizeMismatch},
      {"output count differs", outputCount, true, velmora::kWeightsSizeMismatch},
      {"short in the first block", Bytes(kSmallNetwork.begin(), kSmallNetwork.begin() + 21), true,
       velmora::kWeightsSizeMismatch},
      {"short by one byte", Bytes(kSmallNetwork.begin(), kSmallNetwork.end() - 1), true,
       velmora::kWeightsSizeMismatch},
      {"longer than its sizes", trailing, true, velmora::kWeightsSizeMismatch},
      {"NaN weight", nanWeight, true, velmora::kWeightsSizeMismatch},
      {"infinite output bias", infBias, true, velmora::kWeightsSizeMismatch},
  };
  const std::string good = file("good_bin", kSmallNetwork);
  for (const Case& c : cases) {
    // The good file is loaded again before each case so that the weights are non-zero; otherwise
    // the zeros checked below could be left over from an earlier refusal.
    ASSERT_EQ(net.LoadWeightsi(good.c_str()), 0);
    const std::string path = c.create ? file("bad_bin", c.bytes) : dir.path() + "absent_bin";
    EXPECT_EQ(net.LoadWeightsi(path.c_str()), c.result) << c.name;
    EXPECT_FALSE(net.usable()) << c.name;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(net.hiddenLayer.weights[i], 0.0f) << c.name;  // not half-filled
    EXPECT_EQ(net.hiddenLayer.biasWeights[0], 0.0f) << c.name;
    net.SetInput(0, 1.0f);
    net.FeedForward();
    // Zero weights alone would give 0.5, so an output of 0 shows that a network whose load failed
    // gives no computed answer.
    EXPECT_EQ(net.GetOutput(0), 0.0f) << c.name;
  }
}

TEST_F(NetworkTest, OutOfRangeIndicesChangeNothing) {
  net.SetInput(-1, 5.0f);
  net.SetInput(2, 5.0f);
  EXPECT_EQ(net.inputLayer.values[0], 0.0f);
  EXPECT_EQ(net.inputLayer.values[1], 0.0f);
  // This value lies far outside the clamped output range of 0.000001 to 0.999999, so a caller
  // cannot take it for an answer.
  EXPECT_EQ(net.GetOutput(1), -1000000.0f);
  EXPECT_EQ(net.GetOutput(-1), -1000000.0f);
  net.SetDesiredOutput(1, 3.0f);
  net.SetDesiredOutput(0, 0.25f);
  EXPECT_EQ(net.outputLayer.desiredValues[0], 0.25f);
  EXPECT_EQ(net.hiddenLayer.biasValues[0], -1.0f);
}

TEST(NetworkSeed, SetUpsInOneSecondStartFromTheSameSeed) {
  velmora::setNetworkSeedClock([]() -> long { return 1234; });
  NeuralNetwork3 a, b;
  a.Initialize(3, 4, 2);
  // Initialize seeds the shared lrand48 generator, so this number has to be drawn before b is set
  // up. Equal draws mean that both set-ups left the generator in the same state, which needs the
  // same seed and the same count of numbers taken.
  const long afterA = lrand48();
  b.Initialize(3, 4, 2);
  const long afterB = lrand48();
  EXPECT_EQ(afterA, afterB);
  for (int j = 0; j < 2; ++j) {
    EXPECT_EQ(a.hiddenLayer.biasWeights[j], b.hiddenLayer.biasWeights[j]);
    EXPECT_GE(a.hiddenLayer.biasWeights[j], -1.0f);
    EXPECT_LE(a.hiddenLayer.biasWeights[j], 1.0f);
  }
  a.CleanUp();
  b.CleanUp();
  // The clock is set for the whole process, so it is withdrawn before other tests run.
  velmora::setNetworkSeedClock(nullptr);
}

TEST(NetworkWeights, WriterRoundTripsThroughTheReader) {
  testing_support::TempDir dir;
  NeuralNetwork3 trained, loaded;
  trained.Initialize(5, 3, 2);
  loaded.Initialize(5, 3, 2);
  // Weights belong to the layer they lead into, 5 * 3 and 3 * 2 of them, while biases are kept
  // with the layer before: inputLayer holds those of the 3 hidden units, hiddenLayer those of the
  // 2 outputs.
  for (int i = 0; i < 15; ++i) trained.hiddenLayer.weights[i] = 0.1f * static_cast<float>(i) - 0.7f;
  for (int i = 0; i < 6; ++i) trained.outputLayer.weights[i] = 0.3f - 0.2f * static_cast<float>(i);
  for (int j = 0; j < 3; ++j) trained.inputLayer.biasWeights[j] = 0.05f * static_cast<float>(j + 1);
  for (int j = 0; j < 2; ++j) trained.hiddenLayer.biasWeights[j] = -0.4f * static_cast<float>(j + 1);
  trained.weightsReady = true;
  const std::string path = dir.path() + "mode0_bin";
  ASSERT_EQ(velmora::writeNetworkWeights(&trained, path.c_str()), 0);
  ASSERT_EQ(loaded.LoadWeightsi(path.c_str()), 0);
  // Exact equality can be asked for because the file carries the four bytes of a float, with no
  // decimal text in between.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(loaded.hiddenLayer.weights[i], trained.hiddenLayer.weights[i]);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(loaded.outputLayer.weights[i], trained.outputLayer.weights[i]);
  for (int i = 0; i < 5; ++i) {
    trained.SetInput(i, 0.2f * static_cast<float>(i));
    loaded.SetInput(i, 0.2f * static_cast<float>(i));
  }
  trained.FeedForward();
  loaded.FeedForward();
  EXPECT_EQ(loaded.GetOutput(1), trained.GetOutput(1));

  NeuralNetwork3 other;  // a network of different sizes refuses the file
  other.Initialize(5, 4, 2);
  EXPECT_EQ(other.LoadWeightsi(path.c_str()), velmora::kWeightsSizeMismatch);
  EXPECT_EQ(velmora::writeNetworkWeights(&trained, (dir.path() + "no/such/dir").c_str()), velmora::kWeightsCannotOpen);
  trained.CleanUp();
  loaded.CleanUp();
  other.CleanUp();
}

// A write that fails, here for a weight the reader would refuse, leaves the
// file it was to replace as it was and no temporary file beside it.
TEST(NetworkWeights, FailedWriteKeepsTheOldFile) {
  testing_support::TempDir dir;
  NeuralNetwork3 trained, loaded;
  trained.Initialize(5, 3, 2);
  loaded.Initialize(5, 3, 2);
  for (int i = 0; i < 15; ++i) trained.hiddenLayer.weights[i] = 0.25f;
  for (int i = 0; i < 6; ++i) trained.outputLayer.weights[i] = -0.5f;
  trained.weightsReady = true;
  const std::string path = dir.path() + "mode2_bin";
  ASSERT_EQ(velmora::writeNetworkWeights(&trained, path.c_str()), 0);
  for (float bad : {std::nanf(""), INFINITY, -INFINITY}) {
    trained.outputLayer.weights[3] = bad;
    EXPECT_EQ(velmora::writeNetworkWeights(&trained, path.c_str()), velmora::kWeightsCannotOpen);
  }
  // Loading the path again shows that the earlier file is whole: weight 3 is still -0.5, not one
  // of the three refused values.
  ASSERT_EQ(loaded.LoadWeightsi(path.c_str()), 0);
  EXPECT_EQ(loaded.outputLayer.weights[3], -0.5f);
  // The command yields 0 when the directory lists exactly one name, which is mode2_bin itself.
  EXPECT_EQ(std::system(("test $(ls '" + dir.path() + "' | wc -l) -eq 1").c_str()), 0);
  trained.CleanUp();
  loaded.CleanUp();
}

}  // namespace
