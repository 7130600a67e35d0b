/*
 * Checks colour transfer between two sets of statistics, then level mapping between two
 * histograms. The colour tests measure synthetic skin bytes with CTGetInfo, or start from identity
 * statistics, and push single pixels through transfer, which takes the target before the source.
 * The histogram tests count the source and target sides into one HGTransform_t, compute its table
 * and then apply it. Measuring and table calls report 1 for success and 0 for refusal, and most
 * colour comparisons leave a small margin for rounding.
 */
#include "facekit/synth/colour_transfer.h"
#include "facekit/synth/histogram_transfer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

using namespace velmora;

// Skin-like colours with a spread along every channel.
std::vector<uint8_t> skinSamples(int n, unsigned seed, int noise) {
  std::vector<uint8_t> rgb(size_t(n) * 3);
  // Reseeding the process-wide generator makes the bytes depend on n, seed and noise alone,
  // whatever ran before.
  srand48(seed);
  for (int i = 0; i < n; ++i) {
    // t feeds both red and green, so the two rise together and give the samples a main direction.
    // With noise 20 red reaches at most 150 + 59 + 20 = 229; a noise above 46 could pass 255 and
    // wrap.
    const int t = int(lrand48() % 60);
    rgb[3 * i] = uint8_t(150 + t + lrand48() % (noise + 1));
    rgb[3 * i + 1] = uint8_t(100 + t / 2 + lrand48() % (noise + 1));
    rgb[3 * i + 2] = uint8_t(80 + int(lrand48() % 30));
  }
  return rgb;
}

struct Rgb {
  int r, g, b;
};

// CTApplyPixAlpha writes its result back through the three pointers, hence the byte copies. The
// channels of p have to lie in 0 to 255, or the casts wrap.
Rgb transfer(Rgb p, float gain, const CTInfo_t& target, const CTInfo_t& source) {
  uint8_t r = uint8_t(p.r), g = uint8_t(p.g), b = uint8_t(p.b);
  CTApplyPixAlpha(&r, &g, &b, gain, &target, &source);
  return {r, g, b};
}

// Black and white are the ends of the byte range; black is delicate because the colour space is
// logarithmic and zero has no finite logarithm.
const Rgb kPixels[] = {{0, 0, 0}, {255, 255, 255}, {200, 150, 120}, {10, 200, 30}, {90, 40, 250}};

TEST(ColourTransfer, EqualStatisticsGiveThePixelBackWithinOneLevel) {
  const CTInfo_t identity = CTIdentityInfo();
  CTInfo_t measured;
  const std::vector<uint8_t> skin = skinSamples(500, 3, 10);
  ASSERT_EQ(CTGetInfo(&measured, 500, skin.data()), 1);
  // The cast gives both list entries the type const CTInfo_t*; with two different pointer types
  // the element type of the braced list could not be deduced.
  for (const CTInfo_t* stats : {&identity, static_cast<const CTInfo_t*>(&measured)})
    for (const Rgb& p : kPixels) {
      const Rgb q = transfer(p, 1.0f, *stats, *stats);
      EXPECT_NEAR(q.r, p.r, 1) << p.r << " " << p.g << " " << p.b;
      EXPECT_NEAR(q.g, p.g, 1);
      EXPECT_NEAR(q.b, p.b, 1);
    }
}

// Statistics with identity axes and the given mean.
CTInfo_t withMean(float l, float a, float b) {
  CTInfo_t info = CTIdentityInfo();
  info.mean[0] = l, info.mean[1] = a, info.mean[2] = b;
  return info;
}

TEST(ColourTransfer, HandComputedLightnessShiftAndChromaGain) {
  // (200, 150, 120) is l -0.97905, alpha 0.17302, beta 0.03788. A target
  // 0.3 lighter than the source scales L, M and S by e^(0.57735 x 0.3) =
  // 1.189: red 0.7275 -> 0.8652, byte 243; green 184, blue 150.
  const CTInfo_t source = withMean(0.1f, 0.05f, -0.02f);
  const Rgb lighter = transfer({200, 150, 120}, 1.0f, withMean(0.4f, 0.05f, -0.02f), source);
  EXPECT_NEAR(lighter.r, 243, 1);
  EXPECT_NEAR(lighter.g, 184, 1);
  EXPECT_NEAR(lighter.b, 150, 1);
  // A target 0.02 further along alpha, applied at gain 0.5: alpha' = 0.5 x
  // 0.19302, beta' = 0.5 x 0.03788, giving (174, 150, 133).
  const Rgb chroma = transfer({200, 150, 120}, 0.5f, withMean(0.1f, 0.07f, -0.02f), source);
  // The l means agree, so lightness stays: green is still 150 while red falls and blue rises
  // towards it.
  EXPECT_NEAR(chroma.r, 174, 1);
  EXPECT_NEAR(chroma.g, 150, 1);
  EXPECT_NEAR(chroma.b, 133, 1);
}

TEST(ColourTransfer, GainZeroGivesGrey) {
  const CTInfo_t identity = CTIdentityInfo();
  // Gain multiplies alpha and beta, so 0 leaves only lightness and the three channels come out
  // nearly equal.
  const Rgb q = transfer({200, 60, 30}, 0.0f, identity, identity);
  EXPECT_NEAR(q.r, q.g, 1);
  EXPECT_NEAR(q.b, q.r, 3);
}

TEST(ColourTransfer, PackedPixelsKeepTheirTopByte) {
  const CTInfo_t identity = CTIdentityInfo();
  uint32_t words[2] = {0x7F3C96C8u, 0x01020304u};
  CTApply_uint(2, words, &identity, &identity);
  EXPECT_EQ(words[0] >> 24, 0x7Fu);
  EXPECT_NEAR(int(words[0] & 255), 0xC8, 1);
  EXPECT_EQ(words[1] >> 24, 0x01u);
}

TEST(ColourTransfer, AnchorsJoinFromFiftyPixels) {
  const std::vector<uint8_t> skin = skinSamples(50, 5, 8);
  // 49 and 50 lie on either side of the count from which CTGetInfo adds three anchor samples by
  // itself. CTMakeSamples takes that choice as its last argument, so equal means show that both
  // routes agree. The anchors follow the pixels, at indices 50 to 52.
  for (int n : {49, 50}) {
    CTInfo_t viaGet, viaSamples;
    CTSamples_t samples;
    ASSERT_EQ(CTGetInfo(&viaGet, n, skin.data()), 1);
    ASSERT_EQ(CTMakeSamples(n, skin.data(), &samples, n == 50 ? 1 : 0), 1);
    EXPECT_EQ(samples.count, n == 50 ? 53 : 49);
    ASSERT_EQ(CTCalcInfo(&viaSamples, &samples), 1);
    for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(viaGet.mean[k], viaSamples.mean[k]) << n;
    if (n == 50) {
      EXPECT_FLOAT_EQ(samples.l[50], -0.18468592f);
      EXPECT_FLOAT_EQ(samples.l[51], -3.9368865f);
      EXPECT_FLOAT_EQ(samples.alpha[52], 0.799815f);
    }
    CTFreeSamples(&samples);
  }
}

TEST(ColourTransfer, TooFewSamplesAreAnErrorNotNaN) {
  const uint8_t one[3] = {100, 80, 60};
  CTInfo_t info = CTIdentityInfo();
  EXPECT_EQ(CTGetInfo(&info, 0, nullptr), 0);
  EXPECT_EQ(CTGetInfo(&info, 1, one), 0);
  EXPECT_FLOAT_EQ(info.eigenvectors[0], 1.0f);  // untouched
  CTCLInfo_t lips{};
  const std::vector<uint8_t> flat(300, 120);  // one colour: the second cluster is empty
  EXPECT_EQ(CTCLGetInfo(&lips, 100, flat.data()), 0);
  EXPECT_EQ(CTCLGetInfo(&lips, 1, one), 0);
}

// An eigenvector is fixed only up to its sign, v and -v being equally valid, so repeatable axes
// need a rule. On a tie the strict comparison below keeps the lower index.
TEST(ColourTransfer, SignRuleMakesTheLargestComponentPositive) {
  const std::vector<uint8_t> skin = skinSamples(400, 9, 20);
  CTInfo_t info;
  ASSERT_EQ(CTGetInfo(&info, 400, skin.data()), 1);
  for (int k = 0; k < 3; ++k) {
    const float* row = info.eigenvectors + 3 * k;
    int largest = 0;
    for (int c = 1; c < 3; ++c)
      if (std::fabs(row[c]) > std::fabs(row[largest])) largest = c;
    EXPECT_GT(row[largest], 0.0f) << k;
    EXPECT_NEAR(row[0] * row[0] + row[1] * row[1] + row[2] * row[2], 1.0f, 1e-4);
  }
}

TEST(ColourTransfer, SimilarStatisticsDoNotFlipAChromaAxis) {
  // Two measurements of the same skin with a little noise: the transfer
  // between them must be close to the identity.
  const std::vector<uint8_t> a = skinSamples(2000, 11, 6), b = skinSamples(2000, 12, 7);
  CTInfo_t sa, sb;
  ASSERT_EQ(CTGetInfo(&sa, 2000, a.data()), 1);
  ASSERT_EQ(CTGetInfo(&sb, 2000, b.data()), 1);
  // Statistics whose chroma axis sits on the sign rule's boundary (two equal
  // components) and a slightly turned copy: without aligning the axes the
  // second would come out inverted.
  CTInfo_t edge = CTIdentityInfo(), turned = CTIdentityInfo();
  const float c = std::sqrt(0.5f), e = 0.02f;
  // The axes are perpendicular, as (c + e)(c - e) - (c - e)(c + e) = 0, and their squared length
  // is 1 + 2 x 0.02 x 0.02 = 1.0008. With components 0.727 and -0.687 a small turn is enough to
  // change which one is largest.
  const float axis1[3] = {0, c + e, -(c - e)}, axis2[3] = {0, c - e, c + e};
  for (int k = 0; k < 3; ++k) {
    edge.eigenvectors[3 + k] = axis1[k];
    edge.eigenvectors[6 + k] = axis2[k];
    turned.eigenvectors[3 + k] = -axis1[k] * 0.999f;  // as a solver may hand it out
    turned.eigenvectors[6 + k] = axis2[k];
  }
  for (const Rgb& p : {Rgb{200, 150, 120}, Rgb{180, 120, 100}}) {
    const Rgb q = transfer(p, 1.0f, sb, sa);
    EXPECT_NEAR(q.r, p.r, 4);
    EXPECT_NEAR(q.g, p.g, 4);
    EXPECT_NEAR(q.b, p.b, 4);
    const Rgb t = transfer(p, 1.0f, turned, edge);
    EXPECT_NEAR(t.r, p.r, 2);
    EXPECT_NEAR(t.g, p.g, 2);
    EXPECT_NEAR(t.b, p.b, 2);
  }
}

TEST(ColourTransfer, LipClustersSplitOnBeta) {
  // Skin and a few red lip colours.
  std::vector<uint8_t> rgb = skinSamples(300, 21, 10);
  for (int i = 0; i < 60; ++i) {
    // Green of 40 to 46 against at least 100 in the skin leaves a wide gap between the two groups.
    const uint8_t lip[3] = {uint8_t(200 + i % 40), uint8_t(40 + i % 7), uint8_t(60 + i % 11)};
    rgb.insert(rgb.end(), lip, lip + 3);
  }
  srand48(7);
  CTCLInfo_t lips;
  ASSERT_EQ(CTCLGetInfo(&lips, int(rgb.size() / 3), rgb.data()), 1);
  EXPECT_LE(lips.centre0, lips.centre1);
  EXPECT_EQ(lips.count0 + lips.count1, 360u);
  EXPECT_EQ(lips.count1, 60u);  // the redder cluster holds the lips
  const Rgb skin{190, 130, 95};
  uint8_t r = 190, g = 130, b = 95;
  CTCLApplyPixAlphaLipEnhance(&r, &g, &b, 1.0f, &lips.cluster0, &lips.cluster0, &lips, &lips);
  EXPECT_NEAR(r, skin.r, 2);
  EXPECT_NEAR(g, skin.g, 2);
  // The call above wrote its result into r, g and b, so the second one needs the starting colour
  // again.
  r = 190, g = 130, b = 95;
  CTCLApplyPixAlphaLipTrans(&r, &g, &b, 1.0f, &lips.cluster0, &lips.cluster0, &lips, &lips);
  EXPECT_NEAR(b, skin.b, 2);
}

// Histogram transfer.

std::vector<uint8_t> greyPixels(std::initializer_list<int> levels) {
  // With equal channels a pixel stands for one level, however the channels are counted.
  std::vector<uint8_t> rgb;
  for (int v : levels) rgb.insert(rgb.end(), {uint8_t(v), uint8_t(v), uint8_t(v)});
  return rgb;
}

TEST(HistogramTransfer, EqualHistogramsMapLevelsToThemselves) {
  const std::vector<uint8_t> rgb = greyPixels({0, 10, 10, 60, 200, 255});
  HGTransform_t h;
  HGTGetRGB(&h, 6, rgb.data(), kHgtSource);
  HGTGetRGB(&h, 6, rgb.data(), kHgtTarget);
  // Both sides have to be counted before the table is computed. Level 10 occurs twice, and 0 and
  // 255 are the ends of the range.
  ASSERT_EQ(HGTCompTable(&h), 1);
  for (int level : {0, 10, 60, 200, 255}) EXPECT_EQ(h.table[level], level);
  std::vector<uint8_t> copy = rgb;
  HGTApplyRGB(&h, 6, copy.data());
  EXPECT_EQ(copy, rgb);
}

TEST(HistogramTransfer, ShiftMovesLevelsAndBlackStays) {
  const std::vector<uint8_t> face = greyPixels({100, 100}), target = greyPixels({120, 120});
  HGTransform_t h;
  HGTGetRGB(&h, 2, face.data(), kHgtSource);
  HGTGetRGB(&h, 2, target.data(), kHgtTarget);
  ASSERT_EQ(HGTCompTable(&h), 1);
  EXPECT_EQ(h.table[100], 120);
  // The fourth bytes, 7 and 9, must come through unchanged. The second pixel is black, a level
  // that occurs in neither histogram.
  uint8_t rgba[8] = {100, 100, 100, 7, 0, 0, 0, 9};
  HGTApplyRGBA(&h, 2, rgba);
  const uint8_t expected[8] = {120, 120, 120, 7, 0, 0, 0, 9};
  for (int k = 0; k < 8; ++k) EXPECT_EQ(rgba[k], expected[k]) << k;
}

TEST(HistogramTransfer, EmptyCountIsAnErrorAndUnknownSelectorEndsTheProcess) {
  const std::vector<uint8_t> some = greyPixels({50});
  HGTransform_t h;
  HGTGetRGB(&h, 1, some.data(), kHgtSource);
  // Counting zero pixels with null data passes without a result; the refusal comes from
  // HGTCompTable, since an empty target has no distribution to match.
  HGTGetRGB(&h, 0, nullptr, kHgtTarget);
  EXPECT_EQ(HGTCompTable(&h), 0);
  // EXPECT_EXIT runs the call in a child process, so the exit does not end the test run. A parent
  // sees exit(-1) as status 255.
  EXPECT_EXIT(HGTGetRGB(&h, 1, some.data(), 2), ::testing::ExitedWithCode(255), "");
}

}  // namespace
