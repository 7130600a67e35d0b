// The head outline model: its frame and gauge mappings, the patch
// normalisation, its resources, and the bounded chin and cheek searches.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "facekit/analysis/head.h"
#include "facekit/analysis/head_resources.h"
#include "facekit/analysis/neural_network3.h"
#include "tests/facekit/analysis/analysis_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using velmora::head;
using velmora::NeuralNetwork3;

// A lower-face outline in gauge units (u across, v along the mouth-to-eyes
// axis): anchors 0 and 1 at the temples, chin points 6 and 7.
const float kTemplate[24] = {-0.9f, 1.0f,  0.9f, 1.0f,   0.95f, 0.7f,   0.9f,  0.3f,  0.7f,  -0.1f, 0.4f,  -0.4f,
                             0.15f, -0.55f, -0.15f, -0.55f, -0.4f, -0.4f, -0.7f, -0.1f, -0.9f, 0.3f,  -0.95f, 0.7f};

class HeadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(model.init(), 0);
    const float P[6] = {0.41f, 0.6f, 0.59f, 0.6f, 0.5f, 0.35f};
    for (int i = 0; i < 6; ++i) model.P[i] = P[i];
    for (int i = 0; i < 24; ++i) model.templateGauge[i] = kTemplate[i];
    for (int i = 0; i < head::kPatchSide * head::kPatchSide; ++i) model.patch[i] = 90;
    model.evalPrepare();
    for (NeuralNetwork3* net : {&n0, &n10, &n11}) net->Initialize(1152, 4, 1);  // no weights: every output 0
    for (NeuralNetwork3* net : {&n6, &n7}) net->Initialize(1536, 4, 1);
    n5.Initialize(1920, 4, 1);
  }
  void TearDown() override {
    for (NeuralNetwork3* net : {&n0, &n10, &n11, &n5, &n6, &n7}) net->CleanUp();
  }

  // An upside-down face: moving the chin along v lowers it in the patch.
  void flipFace() {
    const float flipped[6] = {0.41f, 0.3f, 0.59f, 0.3f, 0.5f, 0.6f};
    for (int i = 0; i < 6; ++i) model.P[i] = flipped[i];
    model.evalPrepare();
    model.doEvalMode00();
  }
  std::string writeFullJawMap() {
    const std::string path = dir.path() + velmora::kJawMapName;
    unsigned char weights[32 * 32];
    for (unsigned char& w : weights) w = 255;
    EXPECT_EQ(velmora::writeJawMap(path.c_str(), weights), 0);
    return path;
  }
  // The side frame of the plausibility test; a huge t length maps every
  // shape near (0, 0, 0).
  void setSideFrame(float tLength, const float* table, int tableSize) {
    tAxis[2] = tLength;
    model.sideTAxis = tAxis;
    model.sideNAxis = nAxis;
    model.sideOrigin = origin;
    model.sideTableSize = tableSize;
    model.leftSideTable = model.rightSideTable = table;
  }

  head model;
  NeuralNetwork3 n0, n10, n11, n5, n6, n7;
  testing_support::TempDir dir;
  float tAxis[3] = {1, 0, 1}, nAxis[3] = {0, 1, 0.25f}, origin[2] = {0.5f, 0.35f};
  const float anyShape[3] = {0, 0, 0};
};

TEST_F(HeadTest, GaugeToPointsAndBack) {
  EXPECT_FLOAT_EQ(model.L, 0.25f);
  EXPECT_FLOAT_EQ(model.T[1], 1.0f);
  EXPECT_FLOAT_EQ(model.S[0], 1.0f);  // side axis (T.y, -T.x): toward larger x
  model.doEvalMode00();
  EXPECT_NEAR(model.outline[12], 0.5f + 0.25f * 0.15f, 1e-6f);
  EXPECT_NEAR(model.outline[13], 0.35f - 0.25f * 0.55f, 1e-6f);

  // A tilted frame: the round trip holds in any orientation.
  const float tilted[6] = {0.3f, 0.7f, 0.6f, 0.5f, 0.35f, 0.3f};
  float points[24], gauge[24];
  model.makeDataFromGauge(tilted, kTemplate, points);
  head::makeGaugeFromData(tilted, points, gauge);
  for (int i = 0; i < 24; ++i) EXPECT_NEAR(gauge[i], kTemplate[i], 1e-5f) << i;
  const float eyeAxis[2] = {0.5f, 0.6f};  // gauge (0, 1) is the eye midpoint
  float mid[24] = {0, 1};
  model.makeDataFromGauge(model.P, mid, points);
  EXPECT_NEAR(points[0], eyeAxis[0], 1e-6f);
  EXPECT_NEAR(points[1], eyeAxis[1], 1e-6f);
}

TEST_F(HeadTest, FrameHelpers) {
  const float pts[6] = {0.0f, 0.2f, 5.0f, 0.3f, 7.0f, 0.1f};
  EXPECT_FLOAT_EQ(head::GetXNearY(3, pts, 0.25f), 0.0f);  // first of equal distances
  EXPECT_FLOAT_EQ(head::GetXNearY(3, pts, 0.12f), 7.0f);
  const float tAxis[2] = {0, 1}, nAxis[2] = {1, 0}, origin[2] = {1, 1};
  const float xy[2] = {3, 5};
  float tn[2];
  head::XY2TN(1, xy, tn, tAxis, nAxis, 2.0f, 4.0f, origin);
  EXPECT_FLOAT_EQ(tn[0], 2.0f);
  EXPECT_FLOAT_EQ(tn[1], 0.5f);
  float tx, ty, nx, ny;
  const float a[2] = {1, 1}, b[2] = {4, 5};
  EXPECT_FLOAT_EQ(head::makeTNfrom2Points(a, b, &tx, &ty, &nx, &ny), 5.0f);
  EXPECT_FLOAT_EQ(nx, -0.8f);
  EXPECT_FLOAT_EQ(ny, 0.6f);
}

TEST(HeadNormalise, WindowPartlyOutsideAveragesTheInside) {
  std::vector<unsigned char> img(8 * 8, 50);
  img[0] = 10;
  img[1] = 30;
  img[8] = 70;
  img[9] = 90;  // the window [-2, 2)^2 keeps these four: mean 50
  img[63] = 250;
  head::NrmImgBuf(img.data(), 90, 150, 0, 0, 2, 8, 8);
  EXPECT_EQ(img[0], 50);
  EXPECT_EQ(img[9], 130);
  EXPECT_EQ(img[20], 90);
  EXPECT_EQ(img[63], 255);  // clamped

  std::vector<unsigned char> level(8 * 8, 90), before = level;
  head::NrmImgBuf(level.data(), 90, 0, 6, 7, 3, 8, 8);
  EXPECT_EQ(level, before);
  head::NrmImgBuf(level.data(), 10, 0, 40, 40, 3, 8, 8);  // wholly outside: unchanged
  EXPECT_EQ(level, before);
}

TEST_F(HeadTest, TemplateReadsAndFailures) {
  const std::string good = dir.path() + velmora::kHeadTemplateName;
  ASSERT_EQ(velmora::writeHeadTemplateFile(good.c_str(), kTemplate), 0);
  head fresh;
  ASSERT_EQ(fresh.init(), 0);
  EXPECT_FALSE(fresh.ready());
  ASSERT_EQ(velmora::readHeadTemplate(&fresh, dir.path().c_str()), 0);
  EXPECT_TRUE(fresh.ready());
  for (int i = 0; i < 24; ++i) EXPECT_EQ(fresh.templateGauge[i], kTemplate[i]);

  // A refused or failed write leaves the old file; nothing is left beside it.
  float bad[24];
  std::memcpy(bad, kTemplate, sizeof bad);
  bad[7] = std::nanf("");
  EXPECT_EQ(velmora::writeHeadTemplateFile(good.c_str(), bad), velmora::kHeadResourceMalformed);
  bad[7] = INFINITY;
  EXPECT_EQ(velmora::writeHeadTemplateFile(good.c_str(), bad), velmora::kHeadResourceMalformed);
  const std::string occupied = dir.path() + "occupied";
  ASSERT_EQ(std::system(("mkdir '" + occupied + "' && touch '" + occupied + "/kept'").c_str()), 0);
  EXPECT_EQ(velmora::writeHeadTemplateFile(occupied.c_str(), kTemplate), velmora::kHeadResourceMissing);
  EXPECT_EQ(std::system(("test -f '" + occupied + "/kept' && test $(ls '" + dir.path() + "' | wc -l) -eq 2").c_str()), 0);
  ASSERT_EQ(velmora::readHeadTemplate(&fresh, dir.path().c_str()), 0);
  EXPECT_EQ(fresh.templateGauge[7], kTemplate[7]);

  // Written by hand: only the middle value of each line counts.
  std::string handText;
  for (int k = 0; k < 24; ++k) handText += "  7.5\t" + std::to_string(0.25 * k) + "   -3e2\r\n";
  std::ofstream(good) << handText << "\n\n";
  ASSERT_EQ(velmora::readHeadTemplate(&fresh, dir.path().c_str()), 0);
  EXPECT_FLOAT_EQ(fresh.templateGauge[5], 1.25f);
  EXPECT_FLOAT_EQ(fresh.templateGauge[23], 5.75f);

  testing_support::TempDir other;
  struct Case {
    const char* name;
    std::string text;
    bool create;
    int result;
  };
  std::string shortText, badText;
  for (int k = 0; k < 23; ++k) shortText += "0 0.5 0\n";
  badText = shortText + "0 zero 0\n";
  const Case cases[] = {
      {"missing", "", false, velmora::kHeadResourceMissing},
      {"short", shortText, true, velmora::kHeadResourceMalformed},
      {"unreadable number", badText, true, velmora::kHeadResourceMalformed},
      {"two values on a line", shortText + "0 0.5\n", true, velmora::kHeadResourceMalformed},
      {"NaN", shortText + "0 nan 0\n", true, velmora::kHeadResourceMalformed},
      {"infinity in an unused column", shortText + "inf 0.5 0\n", true, velmora::kHeadResourceMalformed},
  };
  for (const Case& c : cases) {
    if (c.create) std::ofstream(other.path() + velmora::kHeadTemplateName) << c.text;
    head model2;
    ASSERT_EQ(model2.init(), 0);
    model2.templateGauge[3] = 4.0f;
    testing::internal::CaptureStderr();
    EXPECT_EQ(velmora::readHeadTemplate(&model2, other.path().c_str()), c.result) << c.name;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_FALSE(model2.ready()) << c.name;
    EXPECT_EQ(model2.templateGauge[3], 4.0f) << c.name;  // left as it was
    if (!c.create) {
      EXPECT_NE(err.find("no such file: " + other.path()), std::string::npos);
    }
  }
}

TEST(HeadResources, JawMapRoundTripAndNames) {
  testing_support::TempDir dir;
  unsigned char map[32 * 32], back[32 * 32];
  for (int i = 0; i < 32 * 32; ++i) map[i] = static_cast<unsigned char>(i * 7);
  const std::string path = dir.path() + velmora::kJawMapName;
  ASSERT_EQ(velmora::writeJawMap(path.c_str(), map), 0);
  ASSERT_EQ(velmora::readJawMap(path.c_str(), back), 0);
  EXPECT_EQ(0, std::memcmp(map, back, sizeof map));
  EXPECT_EQ(velmora::readJawMap((dir.path() + "absent").c_str(), back), velmora::kHeadResourceMissing);
  std::ofstream(dir.path() + "garbage") << "not a picture";
  EXPECT_EQ(velmora::readJawMap((dir.path() + "garbage").c_str(), back), velmora::kHeadResourceMalformed);
  EXPECT_NE(velmora::writeJawMap((dir.path() + "no/such/dir").c_str(), map), 0);

  char name[64];
  ASSERT_TRUE(velmora::headNetworkPath(name, sizeof name, "/kit", 10));
  EXPECT_STREQ(name, "/kit/hmode10_bin");
  ASSERT_TRUE(velmora::headResourcePath(name, sizeof name, "/kit", velmora::kJawMapName));
  EXPECT_STREQ(name, "/kit/ago_map_bmp");
  EXPECT_FALSE(velmora::headResourcePath(name, 8, "/kit", velmora::kJawMapName));
  EXPECT_STREQ(name, "");
}

TEST_F(HeadTest, ChinSearchWithoutAnyReachableLimitEnds) {
  // No step ever brings the chin above the limit: the search falls back to
  // a shift of -0.2.
  flipFace();
  model.limits[2] = 0.9f;
  model.doEvalMode0(&n0, &n10, &n11, 0.59f, 0.3f, 0.41f, 0.3f, 0.5f, 0.55f);
  EXPECT_NEAR(model.gauge[13], -0.75f, 1e-6f);
  EXPECT_NEAR(model.gauge[12], 0.15f, 1e-6f);
}

// A network that answers the brightness of its grid's centre row (row 12 of
// 24, which sits on the chin midpoint), as a trainer would fill it.
void centreRowNetwork(NeuralNetwork3* net) {
  for (int i = 0; i < 1152 * 4; ++i) net->hiddenLayer.weights[i] = 0.0f;
  for (int j = 0; j < 48; ++j) net->hiddenLayer.weights[12 * 48 + j] = 0.1f;
  net->inputLayer.biasWeights[0] = 2.4f;
  net->outputLayer.weights[0] = 4.0f;
  for (int j = 1; j < 4; ++j) net->outputLayer.weights[j] = 0.0f;
  net->hiddenLayer.biasWeights[0] = 2.0f;
  net->weightsReady = true;
}

TEST_F(HeadTest, ChinSearchFindsTheRowTheNetworksLookFor) {
  for (int i = 0; i < 128 * 128; ++i) model.patch[i] = 0;
  for (int x = 0; x < 128; ++x) model.patch[22 * 128 + x] = 255;  // the chin row, below the template's
  model.evalPrepare();
  for (NeuralNetwork3* net : {&n0, &n10, &n11}) centreRowNetwork(net);
  model.doEvalMode00();
  EXPECT_GT(std::fabs((model.outline[13] + model.outline[15]) * 64 - 22.0f), 4.0f);
  model.limits[2] = 0.0f;
  model.doEvalMode0(&n0, &n10, &n11, 0.59f, 0.6f, 0.41f, 0.6f, 0.5f, 0.35f);
  EXPECT_NEAR((model.outline[13] + model.outline[15]) * 64, 22.0f, 0.5f);
}

TEST_F(HeadTest, ChinSearchWithEqualScoresKeepsTheFirstCandidate) {
  model.doEvalMode00();
  model.limits[2] = 0.0f;  // no limit: every step is low
  model.doEvalMode0(&n0, &n10, &n11, 0.59f, 0.6f, 0.41f, 0.6f, 0.5f, 0.35f);
  EXPECT_NEAR(model.gauge[12], 0.15f - 0.04f, 1e-6f);  // k = -4
  EXPECT_NEAR(model.gauge[13], -0.55f - 0.2f, 1e-6f);  // t = -20
  EXPECT_NEAR(model.outline[13], model.P[5] + model.L * model.gauge[13], 1e-6f);
}

TEST_F(HeadTest, ChinRecheckOpensTheJawMapOnlyWhenNeeded) {
  model.doEvalMode00();
  const std::string absent = dir.path() + "ago_map_bmp";
  EXPECT_EQ(model.doEvalMode0_2nd(&n0, &n10, &n11, 0.59f, 0.6f, 0.41f, 0.6f, 0.5f, 0.35f, absent.c_str(), 0.1f, -0.1f), 0);

  model.gauge[13] = model.gauge[15] = -0.2f;  // width 1.8 over 0.2: ratio 9
  float before[24];
  for (int i = 0; i < 24; ++i) before[i] = model.gauge[i];
  testing::internal::CaptureStderr();
  EXPECT_EQ(model.doEvalMode0_2nd(&n0, &n10, &n11, 0.59f, 0.6f, 0.41f, 0.6f, 0.5f, 0.35f, absent.c_str(), 0.1f, -0.1f),
            head::kJawMapUnreadable);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "can't open " + absent + "\n");
  for (int i = 0; i < 24; ++i) EXPECT_EQ(model.gauge[i], before[i]);

  ASSERT_EQ(writeFullJawMap(), absent);
  EXPECT_EQ(model.doEvalMode0_2nd(&n0, &n10, &n11, 0.59f, 0.6f, 0.41f, 0.6f, 0.5f, 0.35f, absent.c_str(), 0.1f, -0.1f), 1);
  EXPECT_NEAR(model.gauge[12] - model.gauge[14], 0.2f, 1e-6f);  // the u values passed in, moved together
  const float width = 1.8f, c0 = -(model.gauge[13] + model.gauge[15]) / 2;
  EXPECT_GE(width / c0, 2.15f);  // the chin moved down into the plausible ratios
  EXPECT_LE(width / c0, 6.1f);
}

TEST_F(HeadTest, ChinRecheckWithoutAnyReachableLimitEnds) {
  flipFace();
  model.limits[2] = 0.99f;
  model.gauge[13] = model.gauge[15] = -0.2f;  // ratio 9: t from -63 to -9
  const std::string map = writeFullJawMap();
  EXPECT_EQ(model.doEvalMode0_2nd(&n0, &n10, &n11, 0.59f, 0.3f, 0.41f, 0.3f, 0.5f, 0.55f, map.c_str(), 0.1f, -0.1f), 1);
  EXPECT_NEAR(model.gauge[13], -0.2f - 0.64f, 1e-5f);  // moved by the lowest step tried
}

TEST_F(HeadTest, CheekFitEndsWhenNoShapeIsPlausible) {
  model.doEvalMode00();
  std::vector<unsigned char> boundary(128 * 128, 0);
  setSideFrame(0.18f, nullptr, 0);  // nothing to compare with
  float before[24];
  for (int i = 0; i < 24; ++i) before[i] = model.gauge[i];
  EXPECT_EQ(model.doEvalMode567_2(boundary.data(), &n5, &n6, &n7), -1);
  for (int i = 0; i < 24; ++i) EXPECT_EQ(model.gauge[i], before[i]) << i;
}

TEST_F(HeadTest, CheekFitTakesAPlausibleShapeAndKeepsAnchors) {
  model.doEvalMode00();
  std::vector<unsigned char> boundary(128 * 128, 0);
  setSideFrame(1.0e6f, anyShape, 1);  // every shape plausible
  float before[24];
  for (int i = 0; i < 24; ++i) before[i] = model.gauge[i];
  EXPECT_EQ(model.doEvalMode567_2(boundary.data(), &n5, &n6, &n7), 0);
  for (int k : {0, 1, 6, 7}) {
    EXPECT_EQ(model.gauge[2 * k], before[2 * k]) << k;  // anchors and chin stay
  }
  for (int k = 2; k < 12; ++k) {
    if (k == 6 || k == 7) continue;
    EXPECT_EQ(model.gauge[2 * k + 1], before[2 * k + 1]) << k;  // cheeks keep their v
    EXPECT_NE(model.gauge[2 * k], before[2 * k]) << k;
    EXPECT_GT(model.gauge[2 * k] * (k < 6 ? 1 : -1), 0.0f) << k;  // each on its own side
  }
}

TEST_F(HeadTest, CheekFitFollowsTheBoundaryEdge) {
  // The face is 255 in the boundary image between columns 28 and 100; with
  // networks that answer 0 everywhere only the edge term decides.
  std::vector<unsigned char> boundary(128 * 128, 0);
  for (int y = 0; y < 128; ++y) {
    for (int x = 28; x <= 100; ++x) boundary[y * 128 + x] = 255;
  }
  setSideFrame(1.0e6f, anyShape, 1);
  model.limits[0] = -1.0f;
  model.limits[1] = 2.0f;
  model.doEvalMode00();
  auto distanceToEdges = [&]() {
    float sum = 0;
    for (int k = 2; k <= 4; ++k) sum += std::fabs(model.outline[2 * k] * 128 - 100.5f);
    for (int k = 9; k <= 11; ++k) sum += std::fabs(model.outline[2 * k] * 128 - 27.5f);
    return sum / 6;
  };
  const float before = distanceToEdges();
  EXPECT_EQ(model.doEvalMode567_2(boundary.data(), &n5, &n6, &n7), 0);
  EXPECT_EQ(model.edgePassed, 1);
  EXPECT_LT(distanceToEdges(), before / 2);
  EXPECT_NEAR(model.outline[6] * 128, 100.5f, 2.0f);  // the face-width points sit on the edges
  EXPECT_NEAR(model.outline[20] * 128, 27.5f, 2.0f);
  EXPECT_NEAR(model.outline[6] + model.outline[20], 1.0f, 2.0f / 128);  // both sides alike
}

// The cheek score weights the second network by the blend and the first by
// its complement: on a patch brightening to the right, a network that likes
// bright samples pulls the right cheek outward, one that likes dark samples
// pulls it in.
TEST_F(HeadTest, CheekScoresWeightTheSecondNetworkByTheBlend) {
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) model.patch[y * 128 + x] = static_cast<unsigned char>(2 * x);
  model.evalPrepare();
  std::vector<unsigned char> boundary(128 * 128, 0);
  setSideFrame(1.0e6f, anyShape, 1);
  model.limits[0] = -1.0f;
  model.limits[1] = 2.0f;
  NeuralNetwork3 bright, dark;
  for (NeuralNetwork3* net : {&bright, &dark}) {
    analysis_fixtures::zeroNetwork(net, head::kSideRows * head::kSideSamples);
    for (int i = 0; i < head::kSideRows * head::kSideSamples; ++i) net->hiddenLayer.weights[i] = net == &bright ? 0.01f : -0.01f;
    net->outputLayer.weights[0] = 10;
  }
  auto rightCheekX = [&](float blend) {
    model.doEvalMode00();
    EXPECT_EQ(model.doEvalMode567_LR2(boundary.data(), 0, blend, &dark, &bright, 1.0e6f), 0);
    return model.outline[2 * 3];
  };
  const float towardBright = rightCheekX(1.0f), towardDark = rightCheekX(0.0f);
  EXPECT_GT(towardBright, towardDark + 2.0f / 128);
  for (NeuralNetwork3* net : {&bright, &dark}) net->CleanUp();
}

TEST_F(HeadTest, ModeEightSetsTheLowerCheekPoints) {
  model.doEvalMode00();
  model.doEvalMode8(nullptr, nullptr);
  EXPECT_NEAR(model.gauge[10], (0.7f + 0.15f) / 2 + 0.1f, 1e-6f);
  EXPECT_NEAR(model.gauge[11], (-0.1f - 0.55f) / 2, 1e-6f);
  EXPECT_NEAR(model.gauge[16], (-0.7f - 0.15f) / 2 - 0.1f, 1e-6f);
  EXPECT_NEAR(model.outline[16], model.P[4] + model.L * model.gauge[16], 1e-6f);
}

}  // namespace
