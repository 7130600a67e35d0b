// The analysis stages on synthetic inputs with known answers: the mouth
// search on a drawn lip line, the brow walk, the corner and lid searches on
// a drawn dark spot, the searches' tie rules, the contour from a mask, the
// mean contour file and the estimation on a two-tone head.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal_sample.h"
#include "facekit/analysis/contour.h"
#include "facekit/analysis/eye_parts.h"
#include "facekit/analysis/head.h"
#include "facekit/analysis/mean_contour_file.h"
#include "facekit/analysis/network_grids.h"
#include "facekit/analysis/side_candidate_table.h"
#include "tests/facekit/analysis/analysis_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;

// A network that answers higher the darker the given inputs are.
void darkSeeker(NeuralNetwork3* net, int inputs, int from, int to, float weight) {
  // The negative weights raise the hidden answer as the inputs in [from, to) get darker, and the
  // positive output weight passes that on with the same sign, so a search that keeps the highest
  // output is drawn to the dark place.
  analysis_fixtures::zeroNetwork(net, inputs);
  for (int i = from; i < to; ++i) net->hiddenLayer.weights[i] = -weight;
  net->outputLayer.weights[0] = 10;
}

// Holds a full set of networks with zero weights. Such a network gives 0.5 whatever its input, so
// a search that uses them sees only ties until a test turns one of them into a darkSeeker.
struct Networks {
  std::unique_ptr<AnalysisNetworks> nets = std::make_unique<AnalysisNetworks>();
  Networks() {
    analysis_fixtures::zeroNetwork(&nets->mouthNarrow, kMouthGridInputs);
    analysis_fixtures::zeroNetwork(&nets->mouthWide, kMouthGridInputs);
    analysis_fixtures::zeroNetwork(&nets->browSelector, kBrowSelectorInputs);
    analysis_fixtures::zeroNetwork(&nets->browA, kBrowPatchInputs);
    analysis_fixtures::zeroNetwork(&nets->browB, kBrowPatchInputs);
    for (int i = 0; i < kPartModeCount; ++i) {
      const int mode = kPartModes[i];
      // The input count has to fit the sampling pattern of the mode: shape rings for 0, arcs for
      // 54, fans for the others from 51 up and circle rings for the rest. 54 is tested before 51
      // and above, which it would also satisfy.
      analysis_fixtures::zeroNetwork(&nets->part[i], mode == 0 ? kShapeRingInputs
                                                     : mode == 54 ? kArcInputs
                                                     : mode >= 51 ? kFanInputs
                                                                  : kCircleRingInputs);
    }
  }
  ~Networks() {
    for (NeuralNetwork3* n : {&nets->mouthNarrow, &nets->mouthWide, &nets->browSelector, &nets->browA, &nets->browB})
      n->CleanUp();
    for (NeuralNetwork3& n : nets->part) n.CleanUp();
  }
};

// A level face on flat grey images, with the eyes 0.18 apart at y = 0.6. The state borrows raw
// pointers to the networks and images beside it, so it is valid only while this object lives and
// the vectors keep their size.
struct LevelFace {
  Networks networks;
  std::vector<unsigned char> grey256 = std::vector<unsigned char>(256 * 256, 200);
  std::vector<unsigned char> grey128 = std::vector<unsigned char>(128 * 128, 200);
  AnalysisState s;
  LevelFace() {
    const float eyes[4] = {0.59f, 0.6f, 0.41f, 0.6f};
    std::memcpy(s.eyes, eyes, sizeof eyes);
    s.nets = networks.nets.get();
    s.grey256 = grey256.data();
    s.grey128 = grey128.data();
  }
};

TEST(MouthSearchTest, FindsADrawnLipLine) {
  LevelFace face;
  for (int row = 102; row <= 103; ++row)
    for (int x = 0; x < 256; ++x) face.grey256[row * 256 + x] = 20;
  // Weights rows 31 to 33 of the 64-wide grid, around row 32 where the candidate itself lies, so
  // the output peaks when the candidate sits on the drawn line. The two dark rows span y from
  // 102/256 to 104/256, with 103/256 in the middle.
  darkSeeker(&face.networks.nets->mouthNarrow, kMouthGridInputs, 31 * 64, 34 * 64, 0.05f);
  locateMouthPoint(face.s);
  EXPECT_NEAR(face.s.mouth[1], 103.0f / 256, 0.006f);
  // Only the mouth is new: the eyes are unchanged.
  EXPECT_EQ(face.s.eyes[0], 0.59f);
  EXPECT_EQ(face.s.eyes[3], 0.6f);
}

TEST(MouthSearchTest, EqualScoresKeepTheFirstCandidates) {
  LevelFace face;
  locateMouthPoint(face.s);
  // Coarse winner (-0.05, -0.28); the fine search keeps its own first one.
  EXPECT_NEAR(face.s.mouthOffsets[0], -0.0043494f - 0.05f - 0.12f, 1e-5f);
  // With all scores equal both searches stay on the first offset they try: the coarse one at
  // -1.10091 - 0.28, the fine one 0.04 below that, at -1.42091.
  EXPECT_NEAR(face.s.mouthOffsets[1], -1.10091f - 0.28f - 0.04f, 1e-5f);
}

TEST(BrowSearchTest, EqualScoresGiveTheNearestStepAboveEachEye) {
  LevelFace face;
  locateBrowPoints(face.s);
  for (int eye = 0; eye < 2; ++eye) {
    EXPECT_FLOAT_EQ(face.s.brows[2 * eye], face.s.eyes[2 * eye]);
    EXPECT_FLOAT_EQ(face.s.brows[2 * eye + 1], face.s.eyes[2 * eye + 1] + 5.0f / 256);
  }
}

TEST(BrowSearchTest, FindsADrawnBrowWithModelA) {
  LevelFace face;
  // A dark brow 12/256 above the first eye: y = 0.6 + 12/256 -> row 82.6.
  for (int x = 60; x < 90; ++x) face.grey128[83 * 128 + x] = face.grey128[82 * 128 + x] = 20;
  // Model A rates the patch's middle rows (16, 17) dark; the selector says 0.5.
  darkSeeker(&face.networks.nets->browA, kBrowPatchInputs, 15 * 32, 17 * 32, 0.05f);
  // Model B still has zero weights and would stay at the first step, 5/256 above the eye. That is
  // 7/256 short of the drawn brow and outside the tolerance of 2/256, so passing needs model A.
  locateBrowPoint(face.s, 0.5f, 0, face.grey128.data());
  EXPECT_NEAR(face.s.brows[1] - face.s.eyes[1], 12.0f / 256, 2.0f / 256);
}

// Sets up an eye search on a flat patch, starting from the mean shape. P holds six points as x, y
// pairs in fractions of the patch side. cells is derived from work, so whoever changes the pixels
// has to rebuild it.
struct EyeFixture {
  Networks networks;
  std::unique_ptr<EyeSearch> search = std::make_unique<EyeSearch>();
  EyeFixture() {
    search->nets = networks.nets.get();
    std::memset(search->work, 200, sizeof search->work);
    cal_bilinearCells(search->work, kEyePatchSide, kEyePatchSide, search->cells);
    std::memcpy(search->P, kMeanEyeShape, sizeof search->P);
  }
  void spot(int cx, int cy) {
    for (int y = cy - 1; y <= cy + 1; ++y)
      for (int x = cx - 1; x <= cx + 1; ++x) search->work[y * kEyePatchSide + x] = 10;
    // Without this the cells would still describe the flat patch and the spot would be missing
    // from them.
    cal_bilinearCells(search->work, kEyePatchSide, kEyePatchSide, search->cells);
  }
};

TEST(EyePartsTest, InnerCornerMovesOntoADrawnSpot) {
  EyeFixture f;
  // The mean inner corner lies at patch pixel (82, 62); the spot 4 right, 3 down.
  f.spot(86, 59);
  darkSeeker(f.networks.nets->partMode(2), kCircleRingInputs, 0, 9, 0.5f);
  refineInnerCorner(*f.search);
  EXPECT_NEAR(f.search->P[0] * 128, 86, 1.01f);
  EXPECT_NEAR(f.search->P[1] * 128, 59, 1.01f);
}

TEST(EyePartsTest, UpperLidPointMovesOntoADrawnSpotAlongTheSearchAxis) {
  EyeFixture f;
  // P1 at patch pixel (74, 71); level face: axis (0, 1), so i moves up and j left.
  f.spot(73, 74);
  darkSeeker(f.networks.nets->partMode(9), kCircleRingInputs, 0, 9, 0.5f);
  float before[12];
  std::memcpy(before, f.search->P, sizeof before);
  refineLidPoints(*f.search);
  EXPECT_NEAR(f.search->P[2] * 128, 73, 1.01f);
  EXPECT_NEAR(f.search->P[3] * 128, 74, 1.01f);
  // The corners are not lid points.
  EXPECT_EQ(f.search->P[0], before[0]);
  EXPECT_EQ(f.search->P[7], before[7]);
}

TEST(EyePartsTest, EqualOutputsKeepEverySearchsFirstCandidate) {
  EyeFixture f;
  fitEyeShapeHeight(*f.search);
  // v = -3: everything 3 pixels down; the corners stay on their line.
  EXPECT_FLOAT_EQ(f.search->P[1], kMeanEyeShape[1] - 3.0f / 128);
  EXPECT_FLOAT_EQ(f.search->P[7], kMeanEyeShape[7] - 3.0f / 128);
  // The height fit has moved P, so the mean shape is put back before the corner search, whose
  // first candidate lies 8 pixels below its start on both axes.
  std::memcpy(f.search->P, kMeanEyeShape, sizeof f.search->P);
  refineInnerCorner(*f.search);
  EXPECT_FLOAT_EQ(f.search->P[0], kMeanEyeShape[0] - 8.0f / 128);
  EXPECT_FLOAT_EQ(f.search->P[1], kMeanEyeShape[1] - 8.0f / 128);
}

TEST(EyePartsTest, WholeLocaliserStaysOnThePatch) {
  EyeFixture f;
  f.search->axisC = 0;
  f.search->axisS = 1;
  f.search->browOffset[1] = 0.1f;
  for (int i = 0; i < kEyePatchPixels; ++i) f.search->patch[i] = static_cast<unsigned char>((i * 37) % 256);
  locateFaceParts(*f.search);
  // P may leave the patch by up to half its side, while Q is only required to be finite.
  for (float v : f.search->P) EXPECT_TRUE(v > -0.5f && v < 1.5f) << v;
  for (float v : f.search->Q) EXPECT_TRUE(std::isfinite(v)) << v;
}

// findContour gives two points for a traced row, the left ends in the first half of the array and
// the right ends in the second. Face pixels in rows 0 and 20 yield 6 points, from rows 0, 10 and
// 20. A mask without a face returns 1 and no array.
TEST(FindContourTest, TracesTheMaskRowByRow) {
  struct Case {
    const char* what;
    int width, height;
    std::vector<int> faceRows;  // rows with face pixels in columns 2..5
    int result, count;
  };
  const Case cases[] = {
      {"one row", 8, 4, {1}, 0, 2},
      {"no face pixel", 8, 4, {}, 1, 0},
      {"a face from row 0 to 20", 8, 24, {0, 20}, 0, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> mask(static_cast<size_t>(c.width) * c.height, 0);
    for (int r : c.faceRows)
      for (int x = 2; x <= 5; ++x) mask[r * c.width + x] = 65;
    int count = -1;
    float* points = nullptr;
    EXPECT_EQ(findContour(mask.data(), c.width, c.height, &count, &points), c.result);
    if (c.result != 0) {
      EXPECT_EQ(points, nullptr);
      continue;
    }
    ASSERT_EQ(count, c.count);
    const int n = count;
    EXPECT_FLOAT_EQ(points[0], 2.0f / c.width);
    EXPECT_FLOAT_EQ(points[2 * n - 2], 5.0f / c.width);
    if (c.faceRows.size() > 1) {
      // Row 10 lies inside the traced span without face pixels.
      EXPECT_FLOAT_EQ(points[2], 1.0f);
      // The empty row has the values of a minimum and a maximum that met no pixel: left 8/8 = 1
      // and right -1/8. With n = 6 this is point 4, the second of the right half.
      EXPECT_FLOAT_EQ(points[2 * (n / 2 + 1)], -1.0f / c.width);
    }
    std::free(points);
  }
}

TEST(MeanContourFileTest, RoundTripsAndRefusesBadCounts) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "meancont_txt";
  const std::vector<float> pts = analysis_fixtures::meanContourPoints(64);
  ASSERT_EQ(writeMeanContour(path.c_str(), 64, pts.data()), kMeanContourOk);
  int count = 0;
  float* read = nullptr;
  ASSERT_EQ(readMeanContour(path.c_str(), &count, &read), kMeanContourOk);
  ASSERT_EQ(count, 64);
  for (int i = 0; i < 128; ++i) EXPECT_FLOAT_EQ(read[i], pts[i]);
  std::free(read);

  std::string fifty;
  for (int i = 0; i < 50; ++i) fifty += " 0.5 0.25";
  // The huge count would overflow an int once doubled for x and y. The nan case cuts the last 0.25
  // off the fifty pairs and puts nan there, so the amount of numbers still fits and only the value
  // is wrong. Ten complete pairs are refused too, while 50 are enough.
  const struct {
    const char* what;
    std::string text;
    int result;
  } cases[] = {
      {"huge count", "2147483647 1 2", kMeanContourMalformed},
      {"negative count", "-5 1 2", kMeanContourMalformed},
      {"fewer pairs than stated", "60" + fifty, kMeanContourMalformed},
      {"fewer points than the stage indexes", "10 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20",
       kMeanContourMalformed},
      {"not a number", "50" + fifty.substr(0, fifty.size() - 4) + " nan", kMeanContourMalformed},
      {"trailing content", "50" + fifty + " 7", kMeanContourMalformed},
      {"empty", "", kMeanContourMalformed},
      {"exactly enough", "50" + fifty, kMeanContourOk},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is read.
    std::ofstream(path) << c.text;
    // Starting from -1 shows that the reader itself writes the 0 on a refusal. Clearing read keeps
    // the pointer freed in the round before from being freed again.
    count = -1;
    read = nullptr;
    EXPECT_EQ(readMeanContour(path.c_str(), &count, &read), c.result);
    EXPECT_EQ(count, c.result == kMeanContourOk ? 50 : 0);
    EXPECT_EQ(read != nullptr, c.result == kMeanContourOk);
    std::free(read);
  }
  EXPECT_EQ(readMeanContour((dir.path() + "none").c_str(), &count, &read), kMeanContourMissing);
}

TEST(SideCandidateTableTest, RoundTripsBitsAndRefusesShortOrSparseTables) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "yokoimg_bin";
  // Asymmetric marks: (a, b, c) = (k, 31 - k, c) for every c, plus (3, 5, 7).
  std::vector<unsigned char> table(kSideCandidateBytes, 0);
  // The mark (a, b, c) is bit c % 8 of byte 4 * (a * 32 + b) + c / 8, so a pair (a, b) has 4
  // bytes. The loop marks 32 pairs with 32 bits each, 1024 in all, and (3, 5) is not among them
  // because 3 + 5 is not 31.
  for (int k = 0; k < 32; ++k)
    for (int c = 0; c < 32; ++c) table[4 * (k * 32 + 31 - k) + c / 8] |= 1u << (c % 8);
  table[4 * (3 * 32 + 5) + 0] |= 1u << 7;
  ASSERT_EQ(countSideCandidates(table.data()), 32 * 32 + 1);
  ASSERT_EQ(writeSideCandidateTable(path.c_str(), table.data()), kSideCandidateOk);
  std::vector<unsigned char> read(kSideCandidateBytes, 0xAB);
  ASSERT_EQ(readSideCandidateTable(path.c_str(), read.data()), kSideCandidateOk);
  EXPECT_EQ(read, table);
  EXPECT_TRUE(sideCandidateMarked(read.data(), 3, 5, 7));
  EXPECT_FALSE(sideCandidateMarked(read.data(), 5, 3, 7));
  EXPECT_TRUE(sideCandidateMarked(read.data(), 2, 29, 31));

  // Too few marks: the writer refuses and the old file stays.
  std::vector<unsigned char> sparse(kSideCandidateBytes, 0);
  sparse[0] = 0xFF;
  EXPECT_EQ(writeSideCandidateTable(path.c_str(), sparse.data()), kSideCandidateMalformed);
  ASSERT_EQ(readSideCandidateTable(path.c_str(), read.data()), kSideCandidateOk);
  EXPECT_EQ(read, table);

  const struct {
    const char* what;
    std::vector<unsigned char> bytes;
  } refused[] = {
      {"short", std::vector<unsigned char>(kSideCandidateBytes - 1, 0xFF)},
      {"long", std::vector<unsigned char>(kSideCandidateBytes + 1, 0xFF)},
      {"sparse", sparse},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.what);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()),
                                                static_cast<std::streamsize>(c.bytes.size()));
    // The buffer is filled with 0x5A beforehand to show that a refused file leaves the caller's
    // table untouched.
    std::vector<unsigned char> out(kSideCandidateBytes, 0x5A);
    EXPECT_EQ(readSideCandidateTable(path.c_str(), out.data()), kSideCandidateMalformed);
    EXPECT_EQ(out, std::vector<unsigned char>(kSideCandidateBytes, 0x5A));
  }
  EXPECT_EQ(readSideCandidateTable((dir.path() + "none").c_str(), read.data()), kSideCandidateMissing);
}

// A two-tone head in the analysis square: a skin ellipse (centre 0.5, 0.5,
// half-width 0.2) on a dark blue background, with the parts of such a face.
struct TwoToneHead {
  std::vector<uint32_t> square = std::vector<uint32_t>(512 * 512);
  std::vector<uint32_t> colour128 = std::vector<uint32_t>(128 * 128);
  AnalysisTables tables;
  AnalysisState s;
  std::vector<float> mean = analysis_fixtures::meanContourPoints();

  static bool inHead(float x, float y) {
    const float dx = (x - 0.5f) / 0.2f, dy = (y - 0.5f) / 0.28f;
    return dx * dx + dy * dy <= 1;
  }
  TwoToneHead() {
    for (int r = 0; r < 512; ++r)
      for (int c = 0; c < 512; ++c)
        square[r * 512 + c] = inHead(c / 512.0f, r / 512.0f) ? 0xFF7896DCu : 0xFF602010u;
    // Takes one pixel from near the middle of each 4 by 4 block instead of averaging, so the small
    // image keeps just the two colours.
    for (int r = 0; r < 128; ++r)
      for (int c = 0; c < 128; ++c) colour128[r * 128 + c] = square[(4 * r + 2) * 512 + 4 * c + 2];
    tables.meanContour = mean.data();
    tables.meanContourCount = static_cast<int>(mean.size() / 2);
    s.tables = &tables;
    s.square = square.data();
    s.squareColour128 = colour128.data();
    synthParamPart& H = s.parts2[kSlotHeadOutline];
    H.count = 12;
    for (int k = 0; k < 12; ++k) {
      // Lower face outline: from the temples round the chin.
      const float a = 3.1415927f * (0.05f + 0.9f * k / 11.0f);
      // y grows upwards, so subtracting the sine leads down from the left temple, about (0.312,
      // 0.458), to the chin between points 5 and 6 and up again on the right. The radii 0.19 and
      // 0.27 keep the outline just inside the ellipse of 0.2 and 0.28.
      H.points[k][0] = 0.5f - 0.19f * std::cos(a);
      H.points[k][1] = 0.5f - 0.27f * std::sin(a);
    }
    for (int eye = 0; eye < 2; ++eye) {
      synthParamPart& e = s.parts2[kSlotFirstEye + eye];
      e.count = 6;
      const float cx = eye == 0 ? 0.57f : 0.43f;
      for (int k = 0; k < 6; ++k) {
        // 1.047 is about a sixth of a turn, so six points go once round the eye. The sign puts
        // point 0 at the corner nearer the nose for both eyes, x = 0.55 and 0.45, and points 1 and
        // 2 on the upper lid.
        e.points[k][0] = cx + (eye == 0 ? -1 : 1) * 0.02f * std::cos(k * 1.047f);
        e.points[k][1] = 0.56f + 0.008f * std::sin(k * 1.047f);
      }
    }
    synthParamPart& m = s.parts2[kSlotMouthLine];
    m.count = 5;
    for (int k = 0; k < 5; ++k) {
      m.points[k][0] = 0.46f + 0.02f * k;
      m.points[k][1] = 0.36f;
    }
  }
  // mean owns the points and, being declared last, is destroyed before tables. Clearing the
  // pointer keeps tables from being destroyed while it points into freed memory.
  ~TwoToneHead() { tables.meanContour = nullptr; }
};

TEST(EstimateContourTest, TwoToneHeadGivesAContourAroundTheHead) {
  TwoToneHead head;
  ASSERT_EQ(estimateContour(head.s), 0);
  ASSERT_GT(head.s.contourCount, 50);
  const int n = head.s.contourCount;
  // Points left of the head stay left of its outline, points right stay right.
  float topY = 0;
  for (int i = 0; i < n; ++i) {
    const float x = head.s.contour[2 * i], y = head.s.contour[2 * i + 1];
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
    EXPECT_GE(x, 1.0f / 512);
    EXPECT_LE(x, 511.0f / 512);
    topY = std::max(topY, y);
  }
  EXPECT_GT(topY, 0.6f);  // over the head, above the eyes
  EXPECT_LT(head.s.contour[0], 0.5f);
  EXPECT_GT(head.s.contour[2 * n - 2], 0.5f);
  std::free(head.s.contour);
}

TEST(HeadSegmentationTest, TwoToneHeadGivesAFaceBoundary) {
  TwoToneHead head;
  AnalysisState& s = head.s;
  s.colour512 = head.square.data();  // the face frame is the whole square
  const float eyes[4] = {0.57f, 0.56f, 0.43f, 0.56f};
  std::memcpy(s.eyes, eyes, sizeof eyes);
  s.mouth[0] = 0.5f;
  s.mouth[1] = 0.36f;
  s.parts[kSlotMouthLine] = s.parts2[kSlotMouthLine];
  std::memcpy(head.tables.headTemplate, analysis_fixtures::kTemplate, sizeof head.tables.headTemplate);
  velmora::head model;
  ASSERT_EQ(model.init(), 0);
  // The model takes the eye with the smaller x first, then the other eye and the mouth, while
  // s.eyes starts with the eye at the larger x.
  const float P[6] = {eyes[2], eyes[3], eyes[0], eyes[1], 0.5f, 0.36f};
  std::memcpy(model.P, P, sizeof P);
  std::memcpy(model.templateGauge, analysis_fixtures::kTemplate, sizeof model.templateGauge);
  model.evalPrepare();
  model.doEvalMode00();
  std::vector<unsigned char> boundary(128 * 128, 7);
  ASSERT_EQ(fitHeadTemplateBySegmentation(s, &model, boundary.data()), 0);
  // The skin segment reaches past the outer outline (the forehead), so its
  // character is the ratio value; the background and the band get 0.
  const int face = boundary[58 * 128 + 64];
  // Row 58, column 64 is about (0.5, 0.45), inside the ellipse, while column 10 in the last check
  // is x = 0.08, well left of its edge at 0.3.
  EXPECT_GT(face, 40);
  EXPECT_LT(boundary[120 * 128 + 6], 8);   // the background corner
  EXPECT_LT(boundary[64 * 128 + 1], 8);    // the blue band outside the square
  EXPECT_LT(boundary[64 * 128 + 10], face);
}

TEST(EstimateContourTest, OutlandishPartsStayInsideTheWorkImages) {
  // A chin far above the mouth (the side rows would start past the image),
  // a mouth on the square's edge and eyes beyond it.
  TwoToneHead head;
  auto& H = head.s.parts2[kSlotHeadOutline].points;
  H[6][1] = H[7][1] = 0.95f;
  head.s.parts2[kSlotMouthLine].points[2][1] = 0.0f;
  head.s.parts2[kSlotFirstEye].points[0][0] = 1.4f;
  head.s.parts2[kSlotSecondEye].points[0][0] = -0.4f;
  ASSERT_EQ(estimateContour(head.s), 0);
  for (int i = 0; i < 2 * head.s.contourCount; ++i) EXPECT_TRUE(std::isfinite(head.s.contour[i]));
  std::free(head.s.contour);
}

TEST(EstimateContourTest, NoMeanContourGivesNoContourAndWritesNothing) {
  TwoToneHead head;
  // Only the count is cleared and the pointer stays set, so the count alone has to stop the work.
  // The call still returns 0, with no array to free.
  head.tables.meanContourCount = 0;
  ASSERT_EQ(estimateContour(head.s), 0);
  EXPECT_EQ(head.s.contourCount, 0);
  EXPECT_EQ(head.s.contour, nullptr);
  clampNormPoints(0, nullptr);
}

}  // namespace
