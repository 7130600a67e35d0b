// The analysis driver: the try order and direction mapping, the photo's
// turn and halving, refused eye positions, resource failures, bad photos,
// and the whole pipeline on a synthetic face (slot counts, contour, the
// same record on every run).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "facekit/analysis/analysis_square.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/synth_param_main.h"
#include "tests/facekit/analysis/analysis_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace velmora;
using analysis_fixtures::FacePhoto;
using analysis_fixtures::StubFinder;

// std::unique_ptr calls this only for a non-null pointer, so a Record left empty by a failed
// analysis never reaches the release function.
struct RecordDeleter {
  void operator()(synthParam* p) const { releaseSynthParamRecord(p); }
};
using Record = std::unique_ptr<synthParam, RecordDeleter>;

// The analyser keeps its set-up in process-wide state, so each test writes a full set of
// resources, initialises from that directory, installs the stub finder, and undoes the last two in
// TearDown.
class SynthParamTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(analysis_fixtures::writeAnalysisResources(dir.path()));
    ASSERT_EQ(synthParamInit(dir.path().c_str()), 0);
    setSynthParamFinder(&StubFinder::find, &finder);
    face = analysis_fixtures::syntheticFace();
    // The stub reports the drawn eyes, as the unturned try sees them.
    for (int k = 0; k < 2; ++k)
      analysis_fixtures::photoToSquare(face, face.eyes[2 * k], face.eyes[2 * k + 1], &finder.eyes[2 * k],
                                       &finder.eyes[2 * k + 1]);
  }
  // The finder was registered by the address of a fixture member, so it is unregistered here,
  // before the fixture and that member are destroyed.
  void TearDown() override {
    setSynthParamFinder(nullptr, nullptr);
    releaseSynthParam();
  }
  // Runs one analysis on the fixture's photo and hands ownership of the result to out, releasing
  // any record out held before. raw starts as null, so a call that fails without setting it leaves
  // out empty.
  int analyse(Record* out, const unsigned char* mask = nullptr) {
    synthParam* raw = nullptr;
    const int r = synthParamMain(face.width, face.height, face.rgb.data(), mask, &raw);
    out->reset(raw);
    return r;
  }

  testing_support::TempDir dir;
  StubFinder finder;
  FacePhoto face;
};

TEST_F(SynthParamTest, TriesDirectionsInOrderAndMapsTheWinningTry) {
  struct Case {
    int direction;
    int faceOnCall;  // -1: none
    int result, imageDir, calls;
  };
  // Direction -1 tries 0, 3, 1, 2 in that order: a face on call 1 (counted from 0) therefore gives
  // direction 3 after two calls, and no face at all costs four calls and gives result 5.
  // Directions 0 to 3 make a single try. 4 and -2 fail without calling the finder. The -1 in
  // imageDir is a filler for failing rows and is not compared.
  const Case cases[] = {
      {-1, 0, 0, 0, 1}, {-1, 1, 0, 3, 2}, {-1, 2, 0, 1, 3}, {-1, 3, 0, 2, 4}, {-1, -1, 5, -1, 4},
      {1, 0, 0, 1, 1},  {3, 0, 0, 3, 1},  {2, 0, 0, 2, 1},  {0, 0, 0, 0, 1},  {4, 0, 5, -1, 0},
      {-2, 0, 5, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "direction " << c.direction << " face on call " << c.faceOnCall);
    finder.calls = 0;
    finder.squares.clear();
    finder.faceOnCall = c.faceOnCall < 0 ? std::vector<int>{} : std::vector<int>{c.faceOnCall};
    // The setter hands back even 4 and -2 unchanged; it is the analysis that refuses them.
    EXPECT_EQ(setDetectDirection(c.direction), c.direction);
    Record record;
    EXPECT_EQ(analyse(&record), c.result);
    EXPECT_EQ(finder.calls, c.calls);
    if (c.result == 0) {
      ASSERT_TRUE(record);
      EXPECT_EQ(record->imageDirection, c.imageDir);
      EXPECT_EQ(sp_imagedir, c.imageDir);
    } else {
      EXPECT_FALSE(record);
      // A failed analysis has to leave the face centre globals at the middle, 0.5, even though
      // earlier cases in this loop succeeded.
      EXPECT_EQ(sp_facecenter_x, 0.5f);
      EXPECT_EQ(sp_facecenter_y, 0.5f);
    }
  }
}

TEST(AnalysisSquareTest, TurnsASmallAsymmetricPhotoForEachTry) {
  // 3 x 2 photo, pixel value = 10 * row + column in every channel.
  std::vector<unsigned char> photo;
  // Channel k adds 100 * k, so mixed-up channels would show. The largest value is 12 + 200 = 212,
  // which still fits a byte.
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) photo.push_back(static_cast<unsigned char>(10 * r + c + k * 100));
  struct Case {
    int t, width, height;
    std::vector<int> rows;  // channel 0, row by row
  };
  // Try 0 keeps the photo, try 1 is a quarter turn clockwise (the left column read upwards, 10
  // then 0, becomes the top row), try 2 a quarter turn anticlockwise and try 3 a half turn.
  // Quarter turns swap width and height.
  const Case cases[] = {{0, 3, 2, {0, 1, 2, 10, 11, 12}},
                        {1, 2, 3, {10, 0, 11, 1, 12, 2}},
                        {2, 2, 3, {2, 12, 1, 11, 0, 10}},
                        {3, 3, 2, {12, 11, 10, 2, 1, 0}}};
  for (const Case& c : cases) {
    // A turn keeps the number of pixels, so the size of the source fits every case.
    std::vector<unsigned char> out(photo.size());
    int w = 0, h = 0;
    turnPhoto(photo.data(), 3, 2, c.t, out.data(), &w, &h);
    EXPECT_EQ(w, c.width);
    EXPECT_EQ(h, c.height);
    for (size_t i = 0; i < c.rows.size(); ++i) {
      EXPECT_EQ(out[3 * i], c.rows[i]) << "try " << c.t << " pixel " << i;
      EXPECT_EQ(out[3 * i + 2], c.rows[i] + 200) << "try " << c.t << " pixel " << i;
    }
  }
}

// Gives a repeatable pattern in which neighbouring pixels differ, so different resampling shows in
// the result. Values wrap at 256: x = 20, y = 0, channel 0 gives 260 % 256 = 4.
std::vector<unsigned char> stripes(int width, int height) {
  std::vector<unsigned char> photo(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k) photo[3 * (static_cast<size_t>(y) * width + x) + k] = static_cast<unsigned char>((x * 13 + y * 7 + k * 50) % 256);
  return photo;
}

TEST(AnalysisSquareTest, HalvesOnlyPhotosTallerThan1024Rows) {
  // A 3,000-row photo is halved twice (to 750 rows) before the resample.
  std::vector<unsigned char> tall = stripes(400, 3000), halved = tall;
  // Halves in place, and the sizes passed are those before the halving. The vector keeps its full
  // length, but after both calls only the first 100 x 750 pixels are used.
  cal_halfImage3(halved.data(), halved.data(), 400, 3000);
  cal_halfImage3(halved.data(), halved.data(), 200, 1500);
  std::vector<uint32_t> a(512 * 512), b(512 * 512);
  // The full photo goes in here and must be halved inside: 3000 and 1500 are above 1024, 750 is
  // not. The copy halved by hand has 750 rows, so it is not halved again, and both squares must
  // agree exactly.
  resampleAnalysisSquare(tall.data(), 400, 3000, a.data());
  resampleAnalysisSquare(halved.data(), 100, 750, b.data());
  EXPECT_EQ(a, b);
  // A 1,024-row photo is resampled as it is.
  std::vector<unsigned char> exact = stripes(300, 1024), half = exact;
  cal_halfImage3(half.data(), half.data(), 300, 1024);
  resampleAnalysisSquare(exact.data(), 300, 1024, a.data());
  resampleAnalysisSquare(half.data(), 150, 512, b.data());
  // If 1,024 rows were already halved, both calls would resample the same 150 x 512 pixels and the
  // squares would be equal.
  EXPECT_NE(a, b);
}

TEST_F(SynthParamTest, RefusesEyesOnTheEdgeOrInAnOrderThatMirrorsTheFace) {
  struct Case {
    const char* what;
    float eyes[4];
    int result;
  };
  // Eyes are x, y pairs in the 512-pixel square, first eye then second. Coordinates of 0 and 512
  // are refused, and the first eye must have the strictly larger x. There is no least distance:
  // 256.1 against 256 passes, 250 against 250 does not.
  const Case cases[] = {
      {"first eye on the left edge", {0, 300, 200, 300}, 5},
      {"first eye on the right edge", {512, 300, 200, 300}, 5},
      {"second eye on the top edge", {300, 300, 200, 512}, 5},
      {"first eye left of the second", {200, 300, 300, 300}, 5},
      {"eyes at the same x", {250, 300, 250, 340}, 5},
      {"eyes one pixel apart", {257, 300, 256, 300}, 0},
      {"eyes a tenth of a pixel apart", {256.1f, 300, 256, 300}, 0},
  };
  // Only the first call reports a face, so no later try can rescue a refused pair of eyes.
  finder.faceOnCall = {0};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::memcpy(finder.eyes, c.eyes, sizeof c.eyes);
    finder.calls = 0;
    Record record;
    EXPECT_EQ(analyse(&record), c.result);
    EXPECT_EQ(record != nullptr, c.result == 0);
  }
}

TEST_F(SynthParamTest, WholePipelineGivesTheRecordOfTheParts) {
  finder.faceOnCall = {0};
  Record record;
  ASSERT_EQ(analyse(&record), 0);
  const int counts[6] = {12, 6, 6, 5, 12, 12};
  for (int p = 0; p < 6; ++p) EXPECT_EQ(record->parts[p].count, counts[p]) << "slot " << p;
  EXPECT_EQ(record->windowCenterX, 256);
  EXPECT_EQ(record->window1Lower, 0.0f);
  EXPECT_EQ(record->window1Upper, 1.0f);
  // At least three points are needed for the contour to have any between its two ends.
  ASSERT_GT(record->contourCount, 2);
  const int n = record->contourCount;
  EXPECT_EQ(record->contour[1], 0.0f);
  EXPECT_EQ(record->contour[2 * n - 1], 0.0f);
  // The contour is stored as x, y pairs. The first and last y lie on the edge at 0, checked above;
  // every other value, including the x of those two points, stays at least one pixel, 1/512,
  // inside the square.
  for (int i = 0; i < 2 * n; ++i) {
    if (i == 1 || i == 2 * n - 1) continue;
    EXPECT_GE(record->contour[i], 1.0f / 512) << i;
    EXPECT_LE(record->contour[i], 511.0f / 512) << i;
  }
  // The eye outlines lie around the reported eyes (square units).
  for (int eye = 0; eye < 2; ++eye) {
    // Slots 1 and 2 hold six points per eye. Their mean may be off by 0.03 of the square, about 15
    // pixels.
    float cx = 0, cy = 0;
    for (int k = 0; k < 6; ++k) {
      cx += record->parts[1 + eye].points[k][0] / 6;
      cy += record->parts[1 + eye].points[k][1] / 6;
    }
    EXPECT_NEAR(cx, finder.eyes[2 * eye] / 512, 0.03);
    EXPECT_NEAR(cy, finder.eyes[2 * eye + 1] / 512, 0.03);
  }
  // The same photo gives the same record.
  Record again;
  finder.calls = 0;
  ASSERT_EQ(analyse(&again), 0);
  for (int p = 0; p < 6; ++p)
    EXPECT_EQ(std::memcmp(record->parts[p].points, again->parts[p].points, sizeof(float) * 2 * counts[p]), 0) << p;
  // The lengths must match before the byte comparison, or it could read past the shorter contour.
  ASSERT_EQ(again->contourCount, n);
  EXPECT_EQ(std::memcmp(record->contour, again->contour, sizeof(float) * 2 * n), 0);
}

// The mask is a rectangle over rows 100 to 400. The 62 points fit one on each side for every tenth
// row, (400 - 100) / 10 + 1 = 31. Heights count from the bottom, so the second point, at row 390,
// has y = 1 - 390 / 480 = 0.1875, while the first is put on the bottom edge, at 0.
TEST_F(SynthParamTest, MaskGivesTheTracedContour) {
  finder.faceOnCall = {0};
  std::vector<unsigned char> mask(static_cast<size_t>(face.width) * face.height, 0);
  for (int y = 100; y <= 400; ++y)
    for (int x = 200; x <= 440; ++x) mask[static_cast<size_t>(y) * face.width + x] = 200;
  Record record;
  ASSERT_EQ(analyse(&record, mask.data()), 0);
  EXPECT_EQ(record->contourCount, 2 * 31);
  EXPECT_EQ(record->contour[1], 0.0f);
  EXPECT_NEAR(record->contour[0], 200.0f / 640, 1e-6);
  EXPECT_NEAR(record->contour[2], 200.0f / 640, 1e-6);
  EXPECT_NEAR(record->contour[3], 1 - 390.0f / 480, 1e-6);
}

void writeBytes(const std::string& path, const std::vector<char>& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete before a
  // loader opens it. Existing content is replaced.
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST_F(SynthParamTest, AStageResourceThatFailsFailsTheAnalysis) {
  finder.faceOnCall = {0};
  struct Case {
    const char* what;
    std::function<void(const std::string&)> damage;
    std::string file;
    int loaderResult;
  };
  const Case cases[] = {
      {"missing mouth network", [](const std::string& d) { std::remove((d + "/mmode32_bin").c_str()); }, "mmode32_bin",
       kWeightsCannotOpen},
      {"short part network",
       [](const std::string& d) {
         std::ifstream in(d + "/mode54_bin", std::ios::binary);
         std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
         // The file still opens, but half its bytes are gone, so the loader reports a size
         // mismatch and not a missing file.
         bytes.resize(bytes.size() / 2);
         writeBytes(d + "/mode54_bin", bytes);
       },
       "mode54_bin", kWeightsSizeMismatch},
      {"missing head network", [](const std::string& d) { std::remove((d + "/hmode8_bin").c_str()); }, "hmode8_bin",
       kWeightsCannotOpen},
      {"missing head template", [](const std::string& d) { std::remove((d + "/headtemplate_txt").c_str()); },
       "headtemplate_txt", kHeadResourceMissing},
      {"missing jaw map", [](const std::string& d) { std::remove((d + "/ago_map_bmp").c_str()); }, "ago_map_bmp",
       kHeadResourceMissing},
      {"mean contour with a huge count",
       [](const std::string& d) { writeBytes(d + "/meancont_txt", {'9', '9', '9', '9', '9', '9', '9', '9', '9', ' ', '1'}); },
       "meancont_txt", kMeanContourMalformed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh full set for each case means that exactly one resource is damaged at a time.
    testing_support::TempDir broken;
    ASSERT_TRUE(analysis_fixtures::writeAnalysisResources(broken.path()));
    c.damage(broken.path());
    // Initialising succeeds in spite of the damage; the failure only comes out when the photo is
    // analysed.
    ASSERT_EQ(synthParamInit(broken.path().c_str()), 0);
    setSynthParamFinder(&StubFinder::find, &finder);
    finder.calls = 0;
    Record record;
    EXPECT_EQ(analyse(&record), kSynthParamResource);
    EXPECT_FALSE(record);
    // All cases share one result code, so the recorded path and loader result are what tell which
    // resource failed and how.
    const std::string path = synthParamLastResourceError().path;
    EXPECT_NE(path.find(c.file), std::string::npos) << path;
    EXPECT_EQ(synthParamLastResourceError().loaderResult, c.loaderResult);
  }
}

TEST_F(SynthParamTest, BadPhotosGetAResultCode) {
  // The stub would report a face on any of the four tries, so the refusals below come from the
  // photo sizes.
  finder.faceOnCall = {0, 1, 2, 3};
  synthParam* out = nullptr;
  const unsigned char pixel[3] = {128, 128, 128};
  EXPECT_EQ(synthParamMain(0, 0, pixel, nullptr, &out), kSynthParamNoFace);
  EXPECT_EQ(synthParamMain(-3, 10, pixel, nullptr, &out), kSynthParamNoFace);
  // Refused before anything is allocated or read (the buffer is one pixel).
  EXPECT_EQ(synthParamMain(20000, 20000, pixel, nullptr, &out), kSynthParamNoMemory);
  EXPECT_EQ(out, nullptr);
  // A 1 x 1 photo with the stub's eyes: no crash, a record or no face.
  finder.eyes[0] = 300;
  finder.eyes[1] = 256;
  finder.eyes[2] = 212;
  finder.eyes[3] = 256;
  // These eyes are inside the square and in the accepted order, so they are not refused for their
  // position.
  const int r = synthParamMain(1, 1, pixel, nullptr, &out);
  EXPECT_TRUE(r == 0 || r == kSynthParamNoFace) << r;
  releaseSynthParamRecord(out);
}

TEST(SynthParamSetupTest, NotInitialisedIsAResourceFailure) {
  // Other tests in the same process may have initialised the analyser, so it is released first.
  releaseSynthParam();
  synthParam* out = nullptr;
  const unsigned char pixel[3] = {0, 0, 0};
  EXPECT_EQ(synthParamMain(1, 1, pixel, nullptr, &out), kSynthParamResource);
  EXPECT_EQ(out, nullptr);
  const std::string longDir(2000, 'a');
  EXPECT_EQ(synthParamInit(longDir.c_str()), -2);
}

// With the kit's cascades: photos without a face find none.
TEST(SynthParamCascadeTest, PhotosWithoutAFaceGiveNoFace) {
  // This test does not use the fixture, so no stub is installed and it must release the analyser
  // itself at the end. QD_SOURCE_DIR has to be set to the source tree.
  testing_support::TempDir dir;
  ASSERT_TRUE(analysis_fixtures::writeAnalysisResources(dir.path()));
  const std::string kit = std::string(std::getenv("QD_SOURCE_DIR")) + "/assets/kit/";
  for (const char* name : {"pbface020machineparam", "pbface0machineparam", "pbface20machineparam", "pbeyemachineparam"}) {
    std::ifstream in(kit + name, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), {});
    // A cascade that cannot be opened reads as empty, so the test stops here and names it.
    ASSERT_FALSE(bytes.empty()) << name;
    writeBytes(dir.path() + name, bytes);
  }
  ASSERT_EQ(synthParamInit(dir.path().c_str()), 0);
  struct Case {
    const char* what;
    int width, height;
    std::vector<unsigned char> rgb;
  };
  std::vector<Case> cases;
  cases.push_back({"grey", 320, 240, std::vector<unsigned char>(320 * 240 * 3, 128)});
  cases.push_back({"stripes", 320, 240, stripes(320, 240)});
  cases.push_back({"one pixel", 1, 1, std::vector<unsigned char>(3, 90)});
  for (const Case& c : cases) {
    synthParam* out = nullptr;
    EXPECT_EQ(synthParamMain(c.width, c.height, c.rgb.data(), nullptr, &out), kSynthParamNoFace) << c.what;
    EXPECT_EQ(out, nullptr);
  }
  releaseSynthParam();
}

}  // namespace
