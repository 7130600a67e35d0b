/*
 * Runs whole make-overs on small synthetic pictures and checks where the face lands, which picture
 * the blend mask shows, what the colour steps do and which inputs are refused. The tests on the
 * MakeOver fixture start from the same pictures and masks, use flags to switch steps off, and then
 * call run() or VlOverlay. A make-over changes what it is given: the face's features move into the
 * template's frame and the template picture is deformed in place. Tests therefore copy what they
 * compare later and restore the fixture between runs.
 */
#include "facekit/synth/make_over.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "facekit/synth/line_warp.h"
#include "facekit/synth/vlm_feature.h"
#include "facekit/synth/vlm_image.h"
#include "tests/facekit/synth/synth_fixtures.h"

namespace {

using namespace velmora;
using synth_test::byteOf;
using synth_test::Image;

// One texel is 1/16 = 0.0625 in feature units, so a shift of 0.125 is exactly two texels.
constexpr int kSide = 16;

// A template (blue-ish picture, masks) and a face (the gradient) of one size,
// with face-like features; the face's features may be moved.
class MakeOver : public ::testing::Test {
 public:
  Image out{kSide, kSide}, face{kSide, kSide}, base{kSide, kSide};
  Image sampleMask{kSide, kSide}, blendMask{kSide, kSide};
  vlmfeature_st faceFeatures = synth_test::faceLikeFeatures(6);
  vlmfeature_st templateFeatures = synth_test::faceLikeFeatures(6);
  vlmfeature_st outFeatures{};
  vlmdefmap_st map{};
  // Both start as the identity, which lets a test see that a run without colour statistics left
  // them alone.
  CTInfo_t ctFace = CTIdentityInfo(), ctTemplate = CTIdentityInfo();
  bool flags[kTemplateFlagCount] = {};

  // Redraws the pictures and masks only. Flags, features, colour statistics and the map keep their
  // values, so a test that calls this again between runs must reset those itself. The blend mask
  // of 0 shows the face everywhere, and the full sampling mask lets every texel count.
  void SetUp() override {
    synth_test::fillGradient(face);
    for (int i = 0; i < kSide; ++i)
      for (int j = 0; j < kSide; ++j) base.at(j, i) = packRGBA(90 + 4 * i, 120 + 2 * j, 200, 255);
    sampleMask.fill(packRGBA(255, 255, 0, 255));
    blendMask.fill(packRGBA(0, 0, 0, 255));
  }
  void TearDown() override { VLMDefMapFree(&map); }

  // Gives 1 on success and 0 on refusal. faceFeatures holds the placed positions after a
  // successful run, so a second run does not start from the original ones.
  int run(float ratio = 1.0f) {
    return VLMakeOver(&out.img, &outFeatures, &face.img, &faceFeatures, &base.img,
                      &templateFeatures, &sampleMask.img, &blendMask.img, nullptr, &map, &ctFace,
                      &ctTemplate, ratio, flags);
  }
};

TEST(Similarity, RecoversAKnownRotationScaleAndShift) {
  vlmfeature_st b = synth_test::faceLikeFeatures(0);
  // A: B turned by 20 degrees, scaled by 0.8 about the origin, shifted.
  const float angle = 20.0f * 3.14159265f / 180.0f, s = 0.8f;
  // The matrix is row-major and takes B's positions to A's, the direction in which
  // GetSimilarityMat3f must return it. Its first entries are 0.8 * cos 20 = 0.752 and -0.8 * sin
  // 20 = -0.274.
  const Mat3f known{{s * std::cos(angle), -s * std::sin(angle), 0.1f, s * std::sin(angle),
                     s * std::cos(angle), -0.05f, 0, 0, 1}};
  vlmfeature_st a = b;
  VLMFeatTransform(&a, known);
  const Mat3f M = GetSimilarityMat3f(GetFeatMat3f(&a), 64, 64, GetFeatMat3f(&b), 64, 64);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(M.m[k], known.m[k], 1e-5) << k;
  // Same positions in frames of different sizes: the identity.
  const Mat3f same = GetSimilarityMat3f(GetFeatMat3f(&b), 512, 512, GetFeatMat3f(&b), 256, 256);
  // Features are fractions of their frame, so 512 against 256 must not show up as a scale of 2.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(same.m[k], identityMat3f().m[k], 1e-5) << k;
}

TEST_F(MakeOver, BlendZeroGivesThePlacedFace) {
  flags[kFlagNoColFix] = flags[kFlagNoDeform] = true;
  for (auto& p : faceFeatures.points[0]) p[0] += 0.125f;  // the face sits 2 texels further right
  // The placing is computed from the eyes and the mouth, so these have to move along with the
  // outline; moving the outline alone would leave the face where it is.
  faceFeatures.leftEye[0] += 0.125f, faceFeatures.rightEye[0] += 0.125f,
      faceFeatures.mouth[0] += 0.125f;
  for (int e = 0; e < 6; ++e) faceFeatures.edgeFirst[e][0] += 0.125f, faceFeatures.edgeSecond[e][0] += 0.125f;
  ASSERT_EQ(run(), 1);
  // Placed into the template's frame: out (j, i) = face (j + 2, i), alpha 0.
  for (int i = 0; i < kSide - 1; ++i)
    for (int j = 0; j < kSide - 3; ++j) {
      // The loop ends at column 12 and row 14, so the face texels read go no further than column
      // 14 and the last row and column stay out. One level of tolerance covers rounding in the
      // resampling.
      const uint32_t expected = face.at(j + 2, i) & 0x00FFFFFFu;
      ASSERT_TRUE(synth_test::texelNear(out.at(j, i), expected, 1)) << j << "," << i;
    }
  // The caller's face features were rewritten to the placed positions.
  EXPECT_NEAR(faceFeatures.mouth[0], templateFeatures.mouth[0], 1e-5);
  EXPECT_EQ(map.cells, nullptr);  // NODEFORM: no map
  EXPECT_FLOAT_EQ(ctFace.eigenvectors[0], 1.0f);
}

TEST_F(MakeOver, BlendFullKeepsTheTemplateWithAlphaZero) {
  // Full red selects the template everywhere. With NODEFORM it is not resampled, so the colours
  // are compared exactly and only alpha differs.
  blendMask.fill(packRGBA(255, 0, 0, 255));
  flags[kFlagNoDeform] = true;
  Image before(kSide, kSide);
  std::memcpy(before.img.data, base.img.data, kSide * kSide * 4);
  ASSERT_EQ(run(), 1);
  for (int k = 0; k < kSide * kSide; ++k)
    ASSERT_EQ(out.img.data[k], before.img.data[k] & 0x00FFFFFFu) << k;
  // Colour statistics were measured (no NOCOLFIX).
  EXPECT_NE(ctFace.mean[0], 0.0f);
  EXPECT_NE(ctTemplate.mean[0], ctFace.mean[0]);
}

TEST_F(MakeOver, DeformationMovesTheTemplateAndOutputFeatures) {
  blendMask.fill(packRGBA(255, 0, 0, 255));
  flags[kFlagNoColFix] = true;
  // The template's face is narrower than the face's: the morph moves it.
  vlmfeature_st narrow = templateFeatures;
  // Squeezes x to 0.6 of its distance from the middle: 0.8 becomes 0.68. The edges get the same
  // squeeze, so that points and lines still describe one shape.
  for (int k = 0; k < 12; ++k) narrow.points[0][k][0] = 0.5f + 0.6f * (narrow.points[0][k][0] - 0.5f);
  for (int e = 0; e < 6; ++e) {
    narrow.edgeFirst[e][0] = 0.5f + 0.6f * (narrow.edgeFirst[e][0] - 0.5f);
    narrow.edgeSecond[e][0] = 0.5f + 0.6f * (narrow.edgeSecond[e][0] - 0.5f);
  }
  templateFeatures = narrow;
  Image before(kSide, kSide);
  std::memcpy(before.img.data, base.img.data, kSide * kSide * 4);
  // With ratio 0.5 the output outline is the mean of the two shapes. faceFeatures is read after
  // the run because the mean is taken with the placed face, not the original one.
  ASSERT_EQ(run(0.5f), 1);
  ASSERT_NE(map.cells, nullptr);
  EXPECT_EQ(map.width, kSide);
  // Group 0 lies half way between the template's and the placed face's.
  EXPECT_NEAR(outFeatures.points[0][0][0], 0.5f * (narrow.points[0][0][0] + faceFeatures.points[0][0][0]), 1e-4);
  // The template picture was deformed in place: its blue stays, its rows change somewhere.
  int changed = 0;
  for (int k = 0; k < kSide * kSide; ++k) changed += base.img.data[k] != before.img.data[k];
  EXPECT_GT(changed, 0);
}

TEST_F(MakeOver, GreyAndInverseColourFlags) {
  flags[kFlagNoColFix] = flags[kFlagNoDeform] = flags[kFlagGrayscale] = true;
  ASSERT_EQ(run(), 1);
  const uint32_t p = out.at(5, 7);  // grey within the transfer's one level
  EXPECT_NEAR(int(byteOf(p, 0)), int(byteOf(p, 1)), 1);
  EXPECT_NEAR(int(byteOf(p, 1)), int(byteOf(p, 2)), 1);

  // INVCOLFIX swaps the roles: mask 0 now shows the template, recoloured.
  SetUp();
  // The first run moved the face's features, and SetUp does not restore them. Equal sets give an
  // identity placing.
  faceFeatures = templateFeatures;
  flags[kFlagGrayscale] = false;
  // NOCOLFIX is still set, so the recolouring may change the template by rounding only: texel (3,
  // 3) keeps red 90 + 12 = 102 and blue 200.
  flags[kFlagInvColFix] = true;
  Image before(kSide, kSide);
  std::memcpy(before.img.data, base.img.data, kSide * kSide * 4);
  ASSERT_EQ(run(), 1);
  EXPECT_NEAR(int(byteOf(out.at(3, 3), 2)), int(byteOf(before.at(3, 3), 2)), 1);
  EXPECT_NEAR(int(byteOf(out.at(3, 3), 0)), int(byteOf(before.at(3, 3), 0)), 1);
}

// Averages the three colours of each texel, then the texels, leaving alpha out since the output
// clears it. Both divisions round down: (90, 120, 200) counts as 410 / 3 = 136.
unsigned meanLevel(const Image& im) {
  unsigned long sum = 0;
  for (int k = 0; k < kSide * kSide; ++k) {
    const uint32_t w = im.img.data[k];
    sum += (byteOf(w, 0) + byteOf(w, 1) + byteOf(w, 2)) / 3;
  }
  return unsigned(sum / (kSide * kSide));
}

TEST_F(MakeOver, HistogramMatchingMovesTheFaceToTheTemplatesLevels) {
  // The ordinary transfer is off, so any closing of the gap comes from the histogram step.
  flags[kFlagNoColFix] = flags[kFlagNoDeform] = flags[kFlagHistgram] = true;
  faceFeatures = templateFeatures;
  // Both levels are taken before the run, which may change its input pictures. A gap of 40 levels,
  // for example, must shrink to less than 10.
  const double templateLevel = meanLevel(base), before = meanLevel(face);
  ASSERT_EQ(run(), 1);
  // Most of the gap closes (clamping at 255 and the edge texels keep a little of it).
  EXPECT_LT(std::fabs(meanLevel(out) - templateLevel), std::fabs(before - templateLevel) / 4);
}

TEST_F(MakeOver, LipVariantNeedsTwoColourClusters) {
  flags[kFlagLipEnhance] = flags[kFlagNoDeform] = true;
  // A fixed seed makes draws from drand48 repeat from run to run. Both pictures vary in colour
  // here, unlike those of the next test.
  srand48(3);
  ASSERT_EQ(run(), 1);
}

// A drawn template's skin of one colour (or a face's) has no second lip
// cluster: the lip flags then fall back to the plain transfer, the result of
// the same make-over without them, instead of failing it.
TEST_F(MakeOver, OneColourSkinRunsThePlainTransferUnderTheLipFlags) {
  struct Case {
    const char* what;
    TemplateFlag flag;
    bool flatFace;
  };
  const Case cases[] = {{"lip enhancement, flat template", kFlagLipEnhance, false},
                        {"lip transfer, flat template", kFlagLipTrans, false},
                        {"lip enhancement, flat face", kFlagLipEnhance, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Restores everything the previous run changed that matters here: pictures, masks, the moved
    // face features and the flags. The flat colours go in after SetUp, which would paint over
    // them.
    auto runOnce = [&](bool lipFlag, std::vector<uint32_t>* texels) {
      SetUp();
      faceFeatures = synth_test::faceLikeFeatures(6);
      std::memset(flags, 0, sizeof flags);
      flags[kFlagNoDeform] = true;
      flags[c.flag] = lipFlag;
      base.fill(packRGBA(180, 140, 120, 255));
      if (c.flatFace) face.fill(packRGBA(200, 150, 130, 255));
      const int result = run();
      // Copied out because the next run writes to the same output image.
      texels->assign(out.img.data, out.img.data + kSide * kSide);
      return result;
    };
    std::vector<uint32_t> withLips, plain;
    ASSERT_EQ(runOnce(true, &withLips), 1);
    ASSERT_EQ(runOnce(false, &plain), 1);
    // Compared without tolerance: the fallback must be the plain transfer itself, not something
    // close to it.
    EXPECT_EQ(withLips, plain);
  }
}

TEST_F(MakeOver, PresetSkinColourIsKept) {
  flags[kFlagSkinColor] = flags[kFlagNoDeform] = true;
  CTInfo_t preset = CTIdentityInfo();
  // A marker value: if the run measured the template's skin after all, it would overwrite this.
  preset.mean[0] = -1.25f;
  ctTemplate = preset;
  ASSERT_EQ(run(), 1);
  EXPECT_FLOAT_EQ(ctTemplate.mean[0], -1.25f);
}

TEST_F(MakeOver, DegenerateInputFailsTheMakeOver) {
  struct Case {
    const char* what;
    // Plain function pointers suffice, as the lambdas capture nothing and receive what they spoil
    // as arguments.
    void (*spoil)(vlmfeature_st& face, vlmfeature_st& tmpl, Image& mask);
  };
  const Case cases[] = {
      {"collinear eyes and mouth",
       [](vlmfeature_st& f, vlmfeature_st&, Image&) { f.mouth[0] = 0.5f, f.mouth[1] = 0.6f; }},
      {"all three on one spot",
       [](vlmfeature_st&, vlmfeature_st& t, Image&) {
         std::memcpy(t.rightEye, t.leftEye, sizeof t.leftEye);
         std::memcpy(t.mouth, t.leftEye, sizeof t.leftEye);
       }},
      {"zero-length edge",
       [](vlmfeature_st& f, vlmfeature_st&, Image&) {
         std::memcpy(f.edgeSecond[2], f.edgeFirst[2], sizeof f.edgeFirst[2]);
       }},
      {"no skin samples", [](vlmfeature_st&, vlmfeature_st&, Image& m) { m.fill(0); }},
  };
  for (const Case& c : cases) {
    SetUp();
    // Both sets are rebuilt because the case before may have spoiled either of them; the new fault
    // goes in last, on top of valid input.
    faceFeatures = synth_test::faceLikeFeatures(6);
    templateFeatures = synth_test::faceLikeFeatures(6);
    flags[kFlagNoFaceGap] = true;
    c.spoil(faceFeatures, templateFeatures, sampleMask);
    // Releases a map that an earlier case may have left before the next run uses the same struct.
    VLMDefMapFree(&map);
    EXPECT_EQ(run(), 0) << c.what;
    flags[kFlagHistgram] = true;  // an empty histogram fails as well
    // With the sampling mask all zero no texel is counted, so neither the statistics nor the
    // histogram has anything to work from. The other cases skip this second run.
    if (std::strcmp(c.what, "no skin samples") == 0) {
      EXPECT_EQ(run(), 0);
    }
    flags[kFlagHistgram] = false;
  }
}

TEST_F(MakeOver, SizesAndCountsFromFilesAreCheckedAtRunTime) {
  struct Case {
    const char* what;
    void (*spoil)(MakeOver& t, Image& small);
  };
  const Case cases[] = {
      {"blend mask of another size", [](MakeOver& t, Image& s) { std::swap(t.blendMask.img, s.img); }},
      {"sampling mask of another size", [](MakeOver& t, Image& s) { std::swap(t.sampleMask.img, s.img); }},
      {"output of another size", [](MakeOver& t, Image& s) { std::swap(t.out.img, s.img); }},
      {"edge counts differ", [](MakeOver& t, Image&) { t.templateFeatures.edgeCount = 5; }},
      {"edge count past the array", [](MakeOver& t, Image&) {
         // Both counts are raised alike, so they still agree and only the range check can refuse
         // them.
         t.faceFeatures.edgeCount = t.templateFeatures.edgeCount = kMaxFeatEdges + 1; }},
      {"group count past the array", [](MakeOver& t, Image&) { t.templateFeatures.count[2] = 13; }},
      {"negative group count", [](MakeOver& t, Image&) { t.faceFeatures.count[0] = -1; }},
  };
  for (const Case& c : cases) {
    // The overlay paints in the face's frame: its output may have any size.
    const int variants = std::strcmp(c.what, "output of another size") == 0 ? 1 : 2;
    for (int overlay = 0; overlay < variants; ++overlay) {
      SetUp();
      faceFeatures = synth_test::faceLikeFeatures(6);
      templateFeatures = synth_test::faceLikeFeatures(6);
      // Half as wide but equally high, so a check of the height alone would let it through.
      Image small(kSide / 2, kSide);
      // Swapping twice restores the original, which is why the same function is called again after
      // the run. Without that the fixture would go into the next round with the small image.
      // Changed counts need no undoing, as the features are rebuilt each time.
      c.spoil(*this, small);
      VLMDefMapFree(&map);
      Mat3f placing;
      const int r = overlay ? VlOverlay(&out.img, &faceFeatures, &base.img, &sampleMask.img,
                                        &blendMask.img, &templateFeatures, &map, placing,
                                        &ctFace, &ctTemplate, 1.0f, flags)
                            : run();
      // The overlay must refuse the same masks and counts as the ordinary make-over.
      EXPECT_EQ(r, 0) << c.what << (overlay ? " (overlay)" : "");
      c.spoil(*this, small);  // the swaps put the images back
    }
  }
}

TEST_F(MakeOver, OverlayKeepsTheFacesFrame) {
  flags[kFlagNoColFix] = flags[kFlagNoDeform] = true;
  out.fill(0);
  // For the overlay this image is both the face input and the output, so the copy below is the
  // only record of the original face.
  synth_test::fillGradient(out);  // the face image
  Image faceCopy(kSide, kSide);
  std::memcpy(faceCopy.img.data, out.img.data, kSide * kSide * 4);
  Mat3f placing;
  ASSERT_EQ(VlOverlay(&out.img, &faceFeatures, &base.img, &sampleMask.img, &blendMask.img,
                      &templateFeatures, &map, placing, &ctFace, &ctTemplate, -0.5f, flags),
            1);
  // Both feature sets are equal, so template and face share a frame and the placing is the
  // identity.
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(placing.m[k], identityMat3f().m[k], 1e-5);
  // Blend mask 0: the face shows; alpha cleared.
  EXPECT_TRUE(synth_test::texelNear(out.at(4, 9), faceCopy.at(4, 9) & 0x00FFFFFFu, 1));

  blendMask.fill(packRGBA(255, 0, 0, 255));
  flags[kFlagNoDeform] = false;
  // The first overlay wrote over the face, so it is put back. Deformation is on this time, but
  // equal features give it nothing to move, and the template must come through within one level.
  std::memcpy(out.img.data, faceCopy.img.data, kSide * kSide * 4);
  ASSERT_EQ(VlOverlay(&out.img, &faceFeatures, &base.img, &sampleMask.img, &blendMask.img,
                      &templateFeatures, &map, placing, &ctFace, &ctTemplate, -0.5f, flags),
            1);
  // The same frame: the template shows.
  EXPECT_TRUE(synth_test::texelNear(out.at(4, 9), base.at(4, 9) & 0x00FFFFFFu, 1));
}

}  // namespace
