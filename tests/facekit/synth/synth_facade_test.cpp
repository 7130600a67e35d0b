// The synthesis facade and its C layer: parameters, the results before
// Init and without the depth resources, detection with presets, feature
// record copies and the reuse of one photo's analysis.
#include "facekit/synth/vl_synth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "facekit/synth/analysis_seam.h"
#include "facekit/synth/depth_resources.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/scratch.h"
#include "facekit/synth/synth_c.h"
#include "tests/facekit/synth/synth_resources.h"
#include "tests/support/log_capture.h"

namespace {

using namespace velmora;
using synth_test::FakeAnalysis;

// The image only points at the caller's buffers, so rgb and mask must outlive it. A later change
// to rgb shows through the same Img.
VlSynth::Img photoOf(std::vector<unsigned char>& rgb, int side, unsigned char* mask = nullptr) {
  return VlSynth::Img{side, side, rgb.data(), mask};
}

// Gives each test its own resource directory and photo. The fake analysis keeps its state in
// statics, so install resets the result, the call count and the recorded inputs before each test,
// and TearDown unhooks it.
class Facade : public ::testing::Test {
 protected:
  void SetUp() override { FakeAnalysis::install(); }
  void TearDown() override { setAnalysisEntry(nullptr); }
  synth_test::SynthResources res;
  std::vector<unsigned char> rgb = synth_test::facePhoto();
};

TEST_F(Facade, EverythingFailsBeforeInit) {
  testing_support::LogCapture log;
  VlSynth synth;
  VlSynth::Img photo = photoOf(rgb, 200);
  // Pointing out at itself gives a recognisable non-null value, which shows that a refused build
  // leaves the caller's pointer untouched.
  void* out = &out;
  EXPECT_EQ(synth.SetParami(VlSynth::kMode, 4), -4);
  EXPECT_EQ(synth.Detect(photo), -4);
  EXPECT_EQ(synth.MkOvrSynth(photo, res.templatePath.c_str(), &out), -4);
  EXPECT_EQ(out, &out);
  EXPECT_EQ(log.count("VlSynth::Detect: Not initialized yet.\n"), 1);
  EXPECT_EQ(log.count("VlSynth::MkOvrSynth: Not initialized yet.\n"), 1);
  // Two lines in total: the refused SetParami above logs nothing.
  EXPECT_EQ(log.lines.size(), 2u);
  EXPECT_EQ(log.lines[0].tag, "VLI");
  EXPECT_EQ(FakeAnalysis::calls, 0);
}

TEST_F(Facade, InitNeedsEveryDepthResource) {
  // Each round starts from a complete directory and removes one file, so that file alone accounts
  // for the -2.
  for (const char* missing : {"zm_data", "zm2_data", "zmap_data"}) {
    synth_test::SynthResources other;
    std::remove((other.resources + "/" + missing).c_str());
    testing_support::LogCapture log;
    VlSynth synth;
    EXPECT_EQ(synth.Init(other.resources.c_str(), false), -2) << missing;
    EXPECT_EQ(log.count("Vlsynth: invalid resource directory: " + other.resources + "\n"), 1);
    EXPECT_EQ(synth.SetParami(VlSynth::kMode, 4), -4);  // still not initialised
  }
  VlSynth synth;
  EXPECT_EQ(synth.Init(res.resources.c_str(), true), 0);
  ASSERT_NE(zmapValues(), nullptr);
  // A negative value and one too large for a byte show that the map is read as signed 16-bit
  // numbers.
  EXPECT_EQ(zmapValues()[0], -3);
  EXPECT_EQ(zmapValues()[4095], 1234);
  // A path of exactly kMaxPathBytes characters is already too long, and it gives the same -2 as a
  // null path or a missing resource.
  const std::string tooLong(kMaxPathBytes, 'a');
  VlSynth other;
  EXPECT_EQ(other.Init(tooLong.c_str(), false), -2);
  EXPECT_EQ(other.Init(nullptr, false), -2);
}

TEST_F(Facade, ParameterTable) {
  VlSynth synth;
  ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
  // This is a reference to the live block, so each SetParami and the second Init below show
  // through p without fetching it again.
  const genModelParam& p = synthParamBlock();
  EXPECT_EQ(p.makeOverSize, 512);
  EXPECT_EQ(p.modelSize, 512);
  EXPECT_EQ(p.mode, 4);
  EXPECT_EQ(p.eyeMode, 1);
  EXPECT_FLOAT_EQ(p.frameHeightRatio, 0.35f);
  EXPECT_FLOAT_EQ(p.fillColour[3], 1.0f);
  EXPECT_STREQ(p.resourceDir, res.resources.c_str());
  struct Case {
    int id, value, result;
    const int* field;  // checked to hold `expect` afterwards, when given
    int expect;
  };
  // The rows run in order on one facade, so a refused value must leave what an earlier row stored:
  // 256 is accepted for id 3, then 300 returns -2 and the field still holds 256. Rows with a null
  // field check only the result.
  const Case cases[] = {
      {3, 256, 0, &p.makeOverSize, 256},  {3, 300, -2, &p.makeOverSize, 256},
      {3, 1024, 0, &p.makeOverSize, 1024}, {4, 128, 0, &p.modelSize, 128},
      {4, 2048, -2, &p.modelSize, 128},   {10, 2, -2, &p.mode, 4},
      {10, 1, 0, &p.mode, 1},             {10, 4, 0, &p.mode, 4},
      {12, 2, -2, &p.faceType, 1},        {12, 0, 0, &p.faceType, 0},
      {0, 5, 0, &p.blurRadiusA, 5},       {2, 0, 0, &p.eyeMode, 0},
      {6, 0, 0, &p.borderSmoothing, 0},   {14, 1, 0, &p.fitFrame, 1},
      {17, 1, 0, &p.outsideFill, 1},      {101, 3, 0, &p.extraTint, 3},
      {7, 1, -2, nullptr, 0},             {8, 1, -2, nullptr, 0},
      {9, 1, -2, nullptr, 0},             {13, 1, -2, nullptr, 0},
      {18, 1, -2, nullptr, 0},            {19, 1, -2, nullptr, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(synth.SetParami(VlSynth::Param(c.id), c.value), c.result) << c.id << "=" << c.value;
    if (c.field) {
      EXPECT_EQ(*c.field, c.expect) << c.id << "=" << c.value;
    }
  }
  // The value is kept as a flag: 7 is accepted and reads as true.
  EXPECT_EQ(synth.SetParami(VlSynth::kCompositionSize, 7), 0);
  EXPECT_TRUE(p.compositionSize);
  // A second Init resets every parameter.
  ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
  EXPECT_EQ(p.makeOverSize, 512);
  EXPECT_FALSE(p.compositionSize);
}

TEST_F(Facade, DirectionValuesAreRemapped) {
  VlSynth synth;
  ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
  // Pairs of the value set and the value the analysis receives. 1 to 4 map to 0, 2, 3 and 1;
  // others become -1 yet still return 0. The 0 row follows the 4 row, so its -1 must replace a 1
  // and cannot be left over from install.
  const int expected[][2] = {{1, 0}, {2, 2}, {3, 3}, {4, 1}, {0, -1}, {7, -1}, {-1, -1}};
  for (const auto& e : expected) {
    EXPECT_EQ(synth.SetParami(VlSynth::kDetectDirection, e[0]), 0);
    EXPECT_EQ(FakeAnalysis::lastDirection, e[1]) << e[0];
  }
}

TEST_F(Facade, DetectFillsPartsZeroToFiveAndPresetsSkipOneAnalysis) {
  VlSynth synth;
  ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
  std::vector<unsigned char> mask(200 * 200, 255);
  VlSynth::Img withMask = photoOf(rgb, 200, mask.data());
  {
    testing_support::LogCapture log;
    VlSynth::Vlfp none;
    EXPECT_EQ(synth.GetVlfp(none), -4);  // nothing detected yet
    EXPECT_EQ(log.count("VlSynth::GetVlfp: no feature points held.\n"), 1);
  }
  ASSERT_EQ(synth.Detect(withMask), 0);
  EXPECT_TRUE(FakeAnalysis::sawMask);
  VlSynth::Vlfp points;
  ASSERT_EQ(synth.GetVlfp(points), 0);
  const vlfp_st& r = *points.record();
  EXPECT_EQ(r.parts[0].count, 12);
  EXPECT_EQ(r.parts[3].count, 5);
  EXPECT_FLOAT_EQ(r.parts[1].xy[0][0], FakeAnalysis::record.parts[1].points[0][0]);
  // The fake fills parts 6 and 7 with its call number, which is at least 1, so zeros here mean the
  // facade cleared them.
  for (int p : {6, 7}) {
    EXPECT_EQ(r.parts[p].count, 0);
    for (const auto& xy : r.parts[p].xy) EXPECT_EQ(xy[0] + xy[1], 0.0f);
  }
  ASSERT_EQ(r.contour.count, 10);
  // The contour is a flat run of x, y pairs, so index 2 is the x of the second point: 0.3 + 0.04 *
  // 1 = 0.34.
  EXPECT_FLOAT_EQ(r.contour.xy[2], 0.34f);

  // A preset serves one Detect only: the next call takes these points without analysing, and the
  // call after it analyses again.
  EXPECT_EQ(synth.SetVlfp(points), 0);
  const int before = FakeAnalysis::calls;
  VlSynth::Img photo = photoOf(rgb, 200);
  EXPECT_EQ(synth.Detect(photo), 0);
  EXPECT_EQ(FakeAnalysis::calls, before);  // preset: no analysis
  EXPECT_EQ(synth.Detect(photo), 0);
  EXPECT_EQ(FakeAnalysis::calls, before + 1);
  // The first Detect left this true, so false shows that the last analysis ran and was given no
  // mask.
  EXPECT_FALSE(FakeAnalysis::sawMask);

  testing_support::LogCapture log;
  // Any non-zero result makes the fake return before it allocates a record; Detect turns that 5
  // into its own -4.
  FakeAnalysis::result = 5;
  EXPECT_EQ(synth.Detect(withMask), -4);
  EXPECT_EQ(log.count("VlSynth::Detect detection failed.\n"), 1);
  VlSynth::Vlfp after;
  ASSERT_EQ(synth.GetVlfp(after), 0);  // the zero-filled record stays held
  EXPECT_EQ(after.record()->parts[0].count, 0);
}

TEST(Vlfp, CopiesAreDeepAndSelfCopyKeepsTheRecord) {
  VlSynth::Vlfp a, b, none;
  a.record()->direction = 3;
  a.record()->parts[2].count = 4;
  a.record()->parts[2].xy[3][1] = 0.75f;
  a.record()->contour.count = 2;
  // Two points need four floats, an x and a y for each.
  a.record()->contour.xy = static_cast<float*>(std::malloc(4 * sizeof(float)));
  for (int k = 0; k < 4; ++k) a.record()->contour.xy[k] = 0.1f * k;
  ASSERT_EQ(b.CopyFrom(a), 1);
  EXPECT_EQ(b.record()->direction, 3);
  EXPECT_FLOAT_EQ(b.record()->parts[2].xy[3][1], 0.75f);
  ASSERT_NE(b.record()->contour.xy, a.record()->contour.xy);
  // Changing the source after the copy would show in b if the two shared one array.
  a.record()->contour.xy[3] = 9.0f;
  EXPECT_FLOAT_EQ(b.record()->contour.xy[3], 0.3f);
  // A self copy must keep the same array; releasing the destination's contour before reading the
  // source would lose the points.
  const float* before = a.record()->contour.xy;
  ASSERT_EQ(a.CopyFrom(a), 1);
  EXPECT_EQ(a.record()->contour.xy, before);
  EXPECT_FLOAT_EQ(a.record()->contour.xy[3], 9.0f);
  ASSERT_EQ(b.CopyFrom(none), 1);  // a contour of count 0: no array
  EXPECT_EQ(b.record()->contour.count, 0);
  EXPECT_EQ(b.record()->contour.xy, nullptr);
  // A negative count is treated as an empty contour, so the copy holds 0 and not -4.
  none.record()->contour.count = -4;
  ASSERT_EQ(b.CopyFrom(none), 1);
  EXPECT_EQ(b.record()->contour.count, 0);
}

TEST_F(Facade, MakeOverResultsAndTheirLog) {
  VlSynth synth;
  ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
  std::vector<unsigned char> mask(200 * 200, 0);
  VlSynth::Img photo = photoOf(rgb, 200, mask.data());
  void* out = nullptr;
  ASSERT_EQ(synth.MkOvrSynth(photo, res.templatePath.c_str(), &out), 0);
  ASSERT_NE(out, nullptr);
  EXPECT_FALSE(FakeAnalysis::sawMask);  // the photo's mask is not used
  VlSynth::DestroyFaceBin(out);
  VlSynth::DestroyFaceBin(nullptr);

  struct Case {
    const char* what;
    // Runs after Init has succeeded on complete resources, so the failure comes from the build.
    // The lambdas capture nothing, which lets them convert to this plain function pointer.
    void (*spoil)(synth_test::SynthResources& r, VlSynth& s);
    const char* message;
  };
  // Modes 0 and 1 pass SetParami and are refused only when a model is built, with a message of
  // their own; the other cases share the general one.
  const Case cases[] = {
      {"mode 0", [](synth_test::SynthResources&, VlSynth& s) { s.SetParami(VlSynth::kMode, 0); },
       "VlSynth::MkOvrSynth: mode 0 builds no model.\n"},
      {"mode 1", [](synth_test::SynthResources&, VlSynth& s) { s.SetParami(VlSynth::kMode, 1); },
       "VlSynth::MkOvrSynth: mode 1 builds no model.\n"},
      {"missing template",
       [](synth_test::SynthResources& r, VlSynth&) { std::remove(r.templatePath.c_str()); },
       "VlSynth::MkOvrSynth failed.\n"},
      {"template without images",
       [](synth_test::SynthResources& r, VlSynth&) {
         // The content struct only points at this text, so the string has to stay alive until the
         // container is written. The zeroed struct leaves the images out.
         const std::string mft = formatMFT(synth_test::faceLikeMft());
         TemplateContent c{};
         c.mft = mft.data();
         c.mftSize = uint32_t(mft.size());
         writeTemplateContainer(r.templatePath.c_str(), c);
       },
       "VlSynth::MkOvrSynth failed.\n"},
      {"template with a refused feature text",
       [](synth_test::SynthResources& r, VlSynth&) {
         // The images are the usual ones, so the feature text is the only cause of failure.
         synth_test::writeTemplate(r.templatePath, "64 64\n1 1\n", synth_test::TemplateImages());
       },
       "VlSynth::MkOvrSynth failed.\n"},
      {"template images of different sizes",
       [](synth_test::SynthResources& r, VlSynth&) {
         synth_test::TemplateImages images;
         images.blend = synth_test::RgbImage(32, 64);
         synth_test::writeTemplate(r.templatePath, formatMFT(synth_test::faceLikeMft()), images);
       },
       "VlSynth::MkOvrSynth failed.\n"},
      {"no expression text",
       [](synth_test::SynthResources& r, VlSynth&) { std::remove((r.resources + "/faceanim").c_str()); },
       "VlSynth::MkOvrSynth failed.\n"},
      {"no face", [](synth_test::SynthResources&, VlSynth&) { FakeAnalysis::result = 5; },
       "VlSynth::MkOvrSynth failed.\n"},
  };
  for (const Case& c : cases) {
    // Spoiling deletes or rewrites files, so each case gets a fresh directory and the fake is
    // installed anew.
    synth_test::SynthResources r;
    FakeAnalysis::install();
    VlSynth s;
    ASSERT_EQ(s.Init(r.resources.c_str(), false), 0);
    c.spoil(r, s);
    testing_support::LogCapture log;
    void* kept = &kept;
    EXPECT_EQ(s.MkOvrSynth(photo, r.templatePath.c_str(), &kept), -4) << c.what;
    EXPECT_EQ(kept, &kept) << c.what;
    EXPECT_EQ(log.count(c.message), 1) << c.what;
  }
  VlSynth s;
  ASSERT_EQ(s.Init(res.resources.c_str(), false), 0);
  VlSynth::Img empty{0, 200, rgb.data(), nullptr};
  EXPECT_EQ(s.MkOvrSynth(empty, res.templatePath.c_str(), &out), -4);
  const std::string longPath(kMaxPathBytes + 5, 'b');
  EXPECT_EQ(s.MkOvrSynth(photo, longPath.c_str(), &out), -4);
}

// The container's record and every image and map, as bytes.
std::vector<std::vector<unsigned char>> contentOf(faceBinBase& c) {
  // Images and maps the container lacks are skipped, so positions in the result are not ids. Two
  // models compare equal only if they hold the same items in the same order.
  std::vector<std::vector<unsigned char>> all;
  unsigned char* bytes = nullptr;
  unsigned size = 0, w = 0, h = 0;
  // On failure bytes is still null here, which free accepts.
  if (c.getVLB(&bytes, &size) == 0) all.emplace_back(bytes, bytes + size);
  std::free(bytes);
  for (int id = 0; id < kFaceImages; ++id) {
    if (c.getImage(id, &bytes, &w, &h) != 0) continue;
    // Images take four bytes a pixel and maps one. Widening w first keeps the product out of
    // 32-bit arithmetic.
    all.emplace_back(bytes, bytes + size_t(w) * h * 4);
    std::free(bytes);
  }
  for (int id = 0; id < kFaceMaps; ++id) {
    if (c.getMap(id, &bytes, &w, &h) != 0) continue;
    all.emplace_back(bytes, bytes + size_t(w) * h);
    std::free(bytes);
  }
  return all;
}

TEST_F(Facade, OnePhotoIsAnalysedOnceAndTheModelsAreTheSameEitherWay) {
  VlSynth::Img photo = photoOf(rgb, 200);
  std::vector<std::vector<std::vector<unsigned char>>> models;
  // Build 0 analyses the photo, build 1 reuses that analysis through a different facade, and build
  // 2 analyses again after the release, which makes the two calls expected below.
  for (int k = 0; k < 3; ++k) {
    if (k == 2) {  // the third build analyses, samples and reads afresh
      vlSynthReleaseKept();
      // The release must empty the kept scratch blocks as well as the analysis.
      EXPECT_EQ(scratchKeptBytes(), 0u);
    }
    VlSynth synth;  // a facade per build, as the game makes them
    ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
    ASSERT_EQ(synth.SetParami(VlSynth::kEyeMode, 1), 0);
    void* out = nullptr;
    ASSERT_EQ(synth.MkOvrSynth(photo, res.templatePath.c_str(), &out), 0);
    // The bytes are copied out before the container is destroyed, so the models can be compared
    // after the loop.
    models.push_back(contentOf(*static_cast<faceBinBase*>(out)));
    VlSynth::DestroyFaceBin(out);
  }
  EXPECT_EQ(FakeAnalysis::calls, 2);
  // The same bytes either way, though the analysis' undefined slots differ.
  EXPECT_EQ(models[0], models[1]);
  // The fake fills its undefined slots with 1 for the first build and 2 for the third, so equal
  // bytes show that none of those slots reaches the model.
  EXPECT_EQ(models[0], models[2]);

  // Another photo, direction or resource directory analyses again.
  VlSynth synth;
  ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
  void* out = nullptr;
  // Flipping one bit of one colour byte is enough to count as another photo. The Img points at
  // this buffer, so it need not be rebuilt.
  rgb[100] ^= 1;
  ASSERT_EQ(synth.MkOvrSynth(photo, res.templatePath.c_str(), &out), 0);
  VlSynth::DestroyFaceBin(out);
  EXPECT_EQ(FakeAnalysis::calls, 3);
  // The photo is unchanged since the last build, so the fourth call is due to the direction alone.
  ASSERT_EQ(synth.SetParami(VlSynth::kDetectDirection, 4), 0);
  ASSERT_EQ(synth.MkOvrSynth(photo, res.templatePath.c_str(), &out), 0);
  VlSynth::DestroyFaceBin(out);
  EXPECT_EQ(FakeAnalysis::calls, 4);
}

}  // namespace
