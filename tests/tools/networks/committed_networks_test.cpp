// The committed analysis networks and tables of the kit: every weight file
// loads into a network of the size its stage builds, the tables read, and
// the trained mouth pair and brow model find the astronaut's mouth and brows
// (a photo never used in training) on a frame made from its labelled eyes.
#include <gtest/gtest.h>

#include <lodepng.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>

#include "facekit/analysis/head_resources.h"
#include "facekit/analysis/network_grids.h"
#include "facekit/analysis/network_weights.h"
#include "facekit/analysis/neural_network3.h"
#include "facekit/analysis/synth_param_main.h"
#include "tools/networks/analysis_figures.h"
#include "tools/networks/face_samples.h"
#include "tools/networks/head_samples.h"
#include "tools/networks/network_trainer.h"
#include "tools/networks/stage_samples.h"
#include "tests/support/temp_dir.h"

namespace {

std::string sourcePath(const std::string& rel) {
  const char* root = std::getenv("QD_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + rel;
}

const std::string kKit = sourcePath("assets/kit");

struct NetworkFile {
  const char* name;
  int inputs;
};

const NetworkFile kNetworks[] = {
    {"mmode32_bin", 4096}, {"mmode33_bin", 4096}, {"bmode20_bin", 4096}, {"bmode23_bin", 1024},
    {"bmode24_bin", 1024}, {"mode0_bin", 1680},   {"mode2_bin", 660},    {"mode3_bin", 660},
    {"mode5_bin", 660},    {"mode6_bin", 660},    {"mode9_bin", 660},    {"mode10_bin", 660},
    {"mode11_bin", 660},   {"mode13_bin", 660},   {"mode14_bin", 660},   {"mode15_bin", 660},
    {"mode17_bin", 660},   {"mode18_bin", 660},   {"mode19_bin", 660},   {"mode21_bin", 660},
    {"mode22_bin", 660},   {"mode23_bin", 660},   {"mode51_bin", 960},   {"mode52_bin", 960},
    {"mode54_bin", 1408},  {"hmode0_bin", 1152},  {"hmode10_bin", 1152}, {"hmode11_bin", 1152},
    {"hmode5_bin", 1920},  {"hmode6_bin", 1536},  {"hmode7_bin", 1536},  {"hmode8_bin", 1024},
};

TEST(CommittedNetworks, EveryWeightFileLoadsAtItsStageSize) {
  for (const NetworkFile& f : kNetworks) {
    SCOPED_TRACE(f.name);
    velmora::NeuralNetwork3 net;
    net.Initialize(f.inputs, 4, 1);
    EXPECT_EQ(net.LoadWeightsi((kKit + "/" + f.name).c_str()), velmora::kWeightsLoaded);
    EXPECT_TRUE(net.usable());
    net.CleanUp();
  }
}

// The brow selector and the cheek blend answer 0.5 for every input, so the
// brow search uses model A alone and both side networks weigh the same;
// hmode8 is never evaluated and holds zero weights too.
TEST(CommittedNetworks, SelectorsAnswerOneHalf) {
  const NetworkFile zero[] = {{"bmode20_bin", 4096}, {"hmode5_bin", 1920}, {"hmode8_bin", 1024}};
  for (const NetworkFile& f : zero) {
    SCOPED_TRACE(f.name);
    velmora::NeuralNetwork3 net;
    net.Initialize(f.inputs, 4, 1);
    ASSERT_EQ(net.LoadWeightsi((kKit + "/" + f.name).c_str()), velmora::kWeightsLoaded);
    for (float level : {0.0f, 0.3f, 1.0f}) {
      for (int i = 0; i < f.inputs; ++i) net.SetInput(i, i % 2 ? level : 1.0f - level);
      net.FeedForward();
      EXPECT_EQ(net.GetOutput(0), 0.5f);
    }
    net.CleanUp();
  }
}

TEST(CommittedNetworks, TablesRead) {
  float gauge[24];
  ASSERT_EQ(velmora::readHeadTemplateFile((kKit + "/headtemplate_txt").c_str(), gauge), velmora::kHeadResourceOk);
  // Side 0 at positive u, the chin below the mouth, the face-width ratio of
  // the jaw check inside its plausible range.
  EXPECT_GT(gauge[2 * 3], 0.0f);
  EXPECT_LT(gauge[2 * 6 + 1], 0.0f);
  const float ratio = (gauge[2 * 3] - gauge[2 * 10]) / (-(gauge[13] + gauge[15]) / 2);
  EXPECT_GT(ratio, 2.15f);
  EXPECT_LT(ratio, 6.1f);
  unsigned char map[32 * 32];
  ASSERT_EQ(velmora::readJawMap((kKit + "/ago_map_bmp").c_str(), map), velmora::kHeadResourceOk);
  std::ifstream candidates(kKit + "/yokoimg_bin", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(candidates)), {});
  ASSERT_EQ(bytes.size(), 4096u);
  int set = 0;
  for (unsigned char b : bytes) set += __builtin_popcount(b);
  EXPECT_GE(set, 256);
}

// The astronaut on an analysis square as the trainer makes them, framed by
// its labelled eyes.
class AstronautFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(loadAstronaut());
    std::mt19937 rng(1);
    networks::makeSquare(photo, photo.faces[0], networks::Augment{}, rng, &square);
    ASSERT_TRUE(networks::makeFrame(square, networks::firstEye(square.points), networks::secondEye(square.points),
                                    &frame));
    truth = networks::faceTruth(frame, square.points);
  }

  // The labels beside the photo, read as the trainer reads its photos (a
  // PPM copy made from the PNG).
  bool loadAstronaut();

  testing_support::TempDir dir;
  networks::LandmarkPhoto photo;
  networks::Square square;
  networks::Frame frame;
  networks::FaceTruth truth{};
};

bool AstronautFrame::loadAstronaut() {
  unsigned char* rgb = nullptr;
  unsigned w = 0, h = 0;
  if (lodepng_decode24_file(&rgb, &w, &h, sourcePath("tests/fixtures/faces/astronaut.png").c_str()) != 0) return false;
  const std::string ppm = dir.path() + "astronaut.ppm";
  std::ofstream out(ppm, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  out.write(reinterpret_cast<const char*>(rgb), std::streamsize(size_t(w) * h * 3));
  out.close();
  std::free(rgb);
  const auto photos = networks::readLandmarkPhotos(sourcePath("tests/fixtures/faces/astronaut_points.tsv"),
                                                   dir.path());
  if (photos.size() != 1 || photos[0].faces.size() != 1) return false;
  photo = photos[0];
  return true;
}

TEST_F(AstronautFrame, MouthPairAndBrowModelFindTheLabelledPoints) {
  velmora::NeuralNetwork3 narrow, wide, brow;
  narrow.Initialize(4096, 4, 1);
  wide.Initialize(4096, 4, 1);
  brow.Initialize(1024, 4, 1);
  ASSERT_EQ(narrow.LoadWeightsi((kKit + "/mmode32_bin").c_str()), 0);
  ASSERT_EQ(wide.LoadWeightsi((kKit + "/mmode33_bin").c_str()), 0);
  ASSERT_EQ(brow.LoadWeightsi((kKit + "/bmode23_bin").c_str()), 0);
  const networks::Point mouth = networks::searchMouth(frame, &narrow, &wide);
  EXPECT_LT(std::hypot(mouth.x - truth.mouth.x, mouth.y - truth.mouth.y) / truth.eyeDistance, 0.12f);
  networks::Point b1, b2;
  networks::searchBrows(frame, &brow, &b1, &b2);
  // The brow points bound the eye regions from above: each lies above its
  // eye's upper lid (points 43, 44 and 38, 37), below the labelled brow's top.
  const networks::Point lid1 = frame.toFrame(networks::meanOf(square.points, 43, 44));
  const networks::Point lid2 = frame.toFrame(networks::meanOf(square.points, 37, 38));
  EXPECT_GT(b1.y, lid1.y);
  EXPECT_GT(b2.y, lid2.y);
  EXPECT_LT(b1.y, truth.brow1.y + 0.1f * truth.eyeDistance);
  EXPECT_LT(b2.y, truth.brow2.y + 0.1f * truth.eyeDistance);
  narrow.CleanUp();
  wide.CleanUp();
  brow.CleanUp();
}

// The chin search's mistakes on the astronaut's frame: none when every
// candidate scores the same (a tie keeps the first, which is no mistake) or
// when the tolerance spans the whole search; with networks of fixed uneven
// weights (whose best candidate is rarely the nearest) and a cap of one,
// the highest-scoring mistake and then the nearest candidate, whose target
// is higher.
TEST_F(AstronautFrame, ChinMistakesAreFarCandidatesThatOutscoreTheNearest) {
  float gauge[24];
  ASSERT_EQ(velmora::readHeadTemplateFile((kKit + "/headtemplate_txt").c_str(), gauge), velmora::kHeadResourceOk);
  std::mt19937 rng(1);
  networks::HeadCase head;
  ASSERT_TRUE(networks::setUpHead(frame, square.points, gauge, &truth.mouth, rng, &head));
  const int inputs = velmora::head::kMode0Rows * velmora::head::kMode0Columns;
  velmora::NeuralNetwork3 nets[3];
  auto run = [&](float tolerance, int most) {
    std::vector<networks::Dataset> data(3);
    for (auto& d : data) d.inputs = inputs;
    velmora::NeuralNetwork3* const ptrs[3] = {&nets[0], &nets[1], &nets[2]};
    const int added = networks::addChinMistakes(head, ptrs, tolerance, most, data.data());
    for (auto& d : data) EXPECT_EQ(d.size(), size_t(added));
    return data;
  };
  for (auto& n : nets) {
    n.Initialize(inputs, 4, 1);
    // Initialize zeroes every weight but the output biases.
    for (int j = 0; j < n.outputLayer.nodeCount; ++j) n.hiddenLayer.biasWeights[j] = 0.0f;
    n.weightsReady = true;
  }
  EXPECT_EQ(run(0.05f, 0)[0].size(), 0u);
  for (int g = 0; g < 3; ++g) {
    // Input i to hidden unit j, then hidden j to the output (the layout the
    // trainer writes).
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < inputs; ++i) nets[g].hiddenLayer.weights[j * inputs + i] = 0.05f * std::sin(0.37f * float(i) + float(j + g));
      nets[g].outputLayer.weights[j] = j % 2 ? 2.0f : -2.0f;
    }
  }
  EXPECT_EQ(run(10.0f, 0)[0].size(), 0u);
  const size_t all = run(0.0f, 0)[0].size();
  ASSERT_GE(all, 2u) << "too few mistakes on this frame to test the cap with";
  const std::vector<networks::Dataset> capped = run(0.0f, 1);
  ASSERT_EQ(capped[0].size(), 2u);
  EXPECT_GT(capped[0].y[1], capped[0].y[0]);
  for (auto& n : nets) n.CleanUp();
}

// The whole analysis, finder included, on the astronaut photo with the
// kit's resources: the record's eye centres, mouth centre and chin lie
// within the bounds of the held-out goals of its labels.
TEST_F(AstronautFrame, AnalysisEndToEndLandsOnTheLabels) {
  unsigned char* rgb = nullptr;
  unsigned w = 0, h = 0;
  ASSERT_EQ(lodepng_decode24_file(&rgb, &w, &h, sourcePath("tests/fixtures/faces/astronaut.png").c_str()), 0u);
  ASSERT_EQ(velmora::synthParamInit(kKit.c_str()), 0);
  std::ifstream labels(sourcePath("tests/fixtures/faces/astronaut_points.tsv"));
  std::string stem;
  networks::Landmarks top{};
  labels >> stem;
  for (float& v : top) labels >> v;
  const networks::AnalysisErrors e =
      networks::analysePhoto(int(w), int(h), rgb, networks::photoToSquare(top, int(w), int(h)));
  velmora::releaseSynthParam();
  std::free(rgb);
  ASSERT_TRUE(e.found);
  EXPECT_LT(e.eyeCentre[0], 4.0f);
  EXPECT_LT(e.eyeCentre[1], 4.0f);
  EXPECT_LT(e.mouth, 6.0f);
  EXPECT_LT(e.chin, 8.0f);
  std::printf("astronaut: eye centres %.1f %.1f, corners %.1f %.1f %.1f %.1f, mouth %.1f, chin %.1f %%\n",
              double(e.eyeCentre[0]), double(e.eyeCentre[1]), double(e.eyeCorner[0]), double(e.eyeCorner[1]),
              double(e.eyeCorner[2]), double(e.eyeCorner[3]), double(e.mouth), double(e.chin));
}

// The trainer learns a pattern and its file reads back to the same outputs.
TEST(NetworkTrainer, LearnsAPatternAndWritesItReadably) {
  networks::Dataset data;
  data.inputs = 16;
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int n = 0; n < 400; ++n) {
    float in[16];
    const bool bright = n % 2 == 0;
    for (int i = 0; i < 16; ++i) in[i] = (i < 8) == bright ? 0.7f + 0.3f * unit(rng) : 0.3f * unit(rng);
    data.add(in, bright ? 0.9f : 0.1f);
  }
  networks::TrainOptions options;
  options.epochs = 200;
  options.rate = 0.01f;
  velmora::NeuralNetwork3 net, back;
  networks::trainNetwork(data, options, &net);
  for (size_t s = 0; s < 4; ++s) {
    const float out = networks::evaluate(&net, data, s);
    EXPECT_NEAR(out, data.y[s], 0.15f) << s;
  }
  testing_support::TempDir dir;
  const std::string path = dir.path() + "mode0_bin";
  ASSERT_EQ(velmora::writeNetworkWeights(&net, path.c_str()), 0);
  back.Initialize(16, 4, 1);
  ASSERT_EQ(back.LoadWeightsi(path.c_str()), 0);
  EXPECT_EQ(networks::evaluate(&back, data, 1), networks::evaluate(&net, data, 1));
  net.CleanUp();
  back.CleanUp();
}

// Samples added one by one and appended from other sets keep their order
// and their bytes across the storage's block boundaries.
TEST(NetworkTrainer, DatasetKeepsSamplesInOrderAcrossBlocks) {
  const int inputs = 3;
  const size_t total = 2 * networks::Dataset::kBlockSamples + 5;
  networks::Dataset whole, head, tail;
  whole.inputs = head.inputs = tail.inputs = inputs;
  auto valueOf = [](size_t n, int i) { return float((n * 7 + size_t(i) * 3) % 256) / 255.0f; };
  for (size_t n = 0; n < total; ++n) {
    float in[inputs];
    for (int i = 0; i < inputs; ++i) in[i] = valueOf(n, i);
    (n < 700 ? head : tail).add(in, float(n));
  }
  whole.append(head);
  whole.append(tail);
  ASSERT_EQ(whole.size(), total);
  for (size_t n : {size_t(0), size_t(699), size_t(700), networks::Dataset::kBlockSamples - 1,
                   networks::Dataset::kBlockSamples, total - 1}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(whole.y[n], float(n));
    for (int i = 0; i < inputs; ++i) EXPECT_EQ(whole.sample(n)[i], static_cast<unsigned char>((n * 7 + size_t(i) * 3) % 256));
  }
  whole.clear();
  EXPECT_EQ(whole.size(), 0u);
}

// Two networks tuned together to rank the candidates of each group by the
// product of their outputs: the true candidate is bright in both halves of
// the input, each rival in one half only, so neither network singles it out
// alone. Briefly trained one by one, the pair often keeps a rival; the
// ranking must widen the true candidate's lead. Groups of different sizes
// catch a wrong boundary.
TEST(NetworkTrainer, RankingPutsTheTrueCandidateFirstInItsGroup) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  networks::Dataset a, b;
  a.inputs = b.inputs = 8;
  std::vector<size_t> groups = {0}, truth;
  for (int g = 0; g < 300; ++g) {
    const int size = 3 + g % 4, right = int(rng() % unsigned(size));
    truth.push_back(groups.back() + size_t(right));
    for (int c = 0; c < size; ++c) {
      // Candidate kinds: 0 true, 1 bright in the first half, 2 in the second.
      const int kind = c == right ? 0 : 1 + (c + g) % 2;
      float in[8];
      for (int i = 0; i < 8; ++i) {
        const bool bright = kind == 0 || (kind == 1) == (i < 4);
        in[i] = bright ? 0.6f + 0.4f * unit(rng) : 0.4f * unit(rng);
      }
      a.add(in, kind == 0 ? 1.0f : 0.0f);
      b.add(in, kind == 0 ? 1.0f : 0.0f);
    }
    groups.push_back(groups.back() + size_t(size));
  }
  velmora::NeuralNetwork3 netA, netB;
  // The mean lead of the true candidate's log product over the best rival's.
  auto lead = [&] {
    double sum = 0;
    for (size_t g = 0; g + 1 < groups.size(); ++g) {
      double best = -1e9, own = 0;
      for (size_t c = groups[g]; c < groups[g + 1]; ++c) {
        const double score = std::log(networks::evaluate(&netA, a, c)) + std::log(networks::evaluate(&netB, b, c));
        if (c == truth[g]) own = score;
        else best = std::max(best, score);
      }
      sum += own - best;
    }
    return sum / double(groups.size() - 1);
  };
  networks::TrainOptions options;
  options.epochs = 1;
  options.rate = 0.003f;
  networks::trainNetwork(a, options, &netA);
  networks::trainNetwork(b, options, &netB);
  const double before = lead();
  options.epochs = 20;
  options.batch = 4;
  networks::trainRanked({&a, &b}, groups, 1.0f, options, {&netA, &netB});
  EXPECT_GT(lead(), before + 0.5) << before;
  EXPECT_GT(lead(), 1.0);
  netA.CleanUp();
  netB.CleanUp();
}

// Tuning measures a share of the training identities and never sees a
// held-out identity; the held-out measure keeps the split's own sides.
TEST(TrainingFaces, TuningLeavesTheHeldOutIdentitiesOut) {
  cascades::Split split;
  split.faceIdentities = {"held_person"};
  std::vector<networks::LandmarkPhoto> photos(40);
  for (size_t i = 0; i < photos.size(); ++i) {
    photos[i].photo.stem = i == 0 ? "held_person" : "person" + std::to_string(i);
    networks::Landmarks l{};
    for (int k = 0; k < 6; ++k) {  // eyes 40 pixels apart
      l[size_t(2 * (42 + k))] = 60;
      l[size_t(2 * (36 + k))] = 20;
    }
    photos[i].faces.push_back(l);
  }
  const auto heldOut = networks::selectFaces(photos, split, networks::Measure::heldOut);
  const auto tuning = networks::selectFaces(photos, split, networks::Measure::tuning);
  ASSERT_EQ(heldOut.size(), 40u);
  EXPECT_TRUE(heldOut[0].held);
  for (size_t i = 1; i < heldOut.size(); ++i) EXPECT_FALSE(heldOut[i].held) << i;
  ASSERT_EQ(tuning.size(), 39u);
  size_t measured = 0;
  for (const auto& f : tuning) {
    EXPECT_NE(f.photo->photo.stem, "held_person");
    measured += f.held;
  }
  EXPECT_GT(measured, 2u);
  EXPECT_LT(measured, 16u);
}

}  // namespace
