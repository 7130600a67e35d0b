/*
 * Checks the image operations and the face feature geometry built on normalised coordinates.
 * Pixels are 32-bit words with red in the low byte and alpha in the top one, and row 0 is the
 * bottom. Transform and crop results follow the rules of VLMSampleBilinear: positions stop just
 * short of the last column and row, and blended bytes are truncated, which is why 199 and 119
 * appear where the source has 200 and 120. The feature tests morph, transform and index point sets
 * and compare them with values worked out from the inputs.
 */
#include "facekit/synth/vlm_feature.h"
#include "facekit/synth/vlm_image.h"

#include <gtest/gtest.h>

#include <cmath>

#include "tests/facekit/synth/synth_fixtures.h"

namespace {

using namespace velmora;
using synth_test::byteOf;
using synth_test::Image;

// 4 x 2: red 50 (j + 1), green 60 (i + 1), blue 7, alpha 255.
void fillSmall(Image& im) {
  // Writes a fixed 4 x 2 block, so the image must be at least that large; in a larger one the
  // other pixels are not touched.
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) im.at(j, i) = packRGBA(50 * (j + 1), 60 * (i + 1), 7, 255);
}

TEST(VlmImage, PacksPlanesInByteOrderWithOpaqueDefaultAlpha) {
  const uint8_t r[2] = {1, 2}, g[2] = {3, 4}, b[2] = {5, 6}, a[2] = {7, 8};
  vlmimg_st with{}, without{};
  ASSERT_EQ(VLMImgInitRGBA(&with, 2, 1, r, g, b, a), 1);
  ASSERT_EQ(VLMImgInitRGBA(&without, 2, 1, r, g, b, nullptr), 1);
  EXPECT_EQ(with.data[1], 0x08060402u);
  EXPECT_EQ(without.data[0], 0xFF050301u);
  VLMImgFree(&with);
  VLMImgFree(&without);
  EXPECT_EQ(with.data, nullptr);
  VLMImgFree(&with);  // an image without pixels is left alone
}

TEST(VlmImage, RefusesSizesBeforeAllocating) {
  vlmimg_st im{};
  EXPECT_EQ(VLMImgInit(&im, 0, 4, nullptr), 0);
  // 65536 x 65536 is 2^32, which wraps to 0 in 32 bits and would pass as a tiny allocation.
  EXPECT_EQ(VLMImgInit(&im, 1 << 16, 1 << 16, nullptr), 0);
  EXPECT_EQ(im.data, nullptr);
}

TEST(VlmImage, GreyAndMaskIntersection) {
  Image a(1, 1), b(1, 1);
  a.at(0, 0) = packRGBA(10, 20, 31, 7);
  VLMImgGrayscale(&a.img);
  // (10 + 20 + 31) / 3 = 20.33, cut to 20; alpha is kept.
  EXPECT_EQ(a.at(0, 0), packRGBA(20, 20, 20, 7));
  a.at(0, 0) = packRGBA(255, 0, 0, 255);
  b.at(0, 0) = packRGBA(0, 255, 0, 255);
  // Despite the name nothing is summed: a sum would give 255 in red and green, while the
  // intersection leaves 0 there and keeps the common alpha.
  VLMImgADD(&a.img, &b.img);
  EXPECT_EQ(a.at(0, 0), packRGBA(0, 0, 0, 255));
}

TEST(VlmImage, OverlayTakesTopWhereAlphaIsFullAndClearsAlpha) {
  Image dest(3, 1), top(3, 1), alpha(3, 1);
  dest.fill(packRGBA(10, 20, 30, 99));
  top.fill(packRGBA(200, 100, 50, 99));
  // Alpha in the top byte, read with shift 24.
  alpha.at(0, 0) = packRGBA(0, 0, 0, 255);
  // Full colour bytes under a zero top byte show that only the byte chosen by the shift counts as
  // alpha.
  alpha.at(1, 0) = packRGBA(255, 255, 255, 0);
  alpha.at(2, 0) = packRGBA(0, 0, 0, 51);
  VLMOverlay(&dest.img, &top.img, &alpha.img, 24);
  EXPECT_EQ(dest.at(0, 0), packRGBA(200, 100, 50, 0));
  EXPECT_EQ(dest.at(1, 0), packRGBA(10, 20, 30, 0));
  // (200 * 51 + 10 * 204) / 255 = 48, (100 * 51 + 20 * 204) / 255 = 36, (50 * 51 + 30 * 204) / 255 = 34
  EXPECT_EQ(dest.at(2, 0), packRGBA(48, 36, 34, 0));
}

TEST(VlmImage, IdentityTransformCopiesAllButTheLastColumnAndRow) {
  Image src(4, 2), dst(4, 2);
  fillSmall(src);
  VLMImgTransform(&dst.img, &src.img, identityMat3f());
  // These columns fall on whole source positions, where the neighbours have weight 0, so the words
  // match exactly.
  for (int j = 0; j < 3; ++j) EXPECT_EQ(dst.at(j, 0), src.at(j, 0)) << j;
  // Last column: 0.9999 x 200 + 0.0001 x 150 truncates to 199.
  EXPECT_EQ(byteOf(dst.at(3, 0), 0), 199u);
  EXPECT_EQ(byteOf(dst.at(3, 0), 1), 60u);
  // Last row: 0.9999 x 120 + 0.0001 x 60 truncates to 119; red of column 0 stays.
  EXPECT_EQ(byteOf(dst.at(0, 1), 0), 50u);
  EXPECT_EQ(byteOf(dst.at(0, 1), 1), 119u);
  EXPECT_EQ(byteOf(dst.at(0, 1), 2), 7u);
}

TEST(VlmImage, ShiftAlongXMovesColumnsNotRows) {
  Image src(4, 2), dst(4, 2);
  fillSmall(src);
  Mat3f shift = identityMat3f();
  // The matrix leads from destination to source in fractions of the image size: 0.25 x 4 columns =
  // 1, so destination column 0 reads source column 1.
  shift.m[2] = 0.25f;  // one column to the right in the source
  VLMImgTransform(&dst.img, &src.img, shift);
  EXPECT_EQ(dst.at(0, 0), src.at(1, 0));
  EXPECT_EQ(dst.at(1, 0), src.at(2, 0));
  EXPECT_EQ(byteOf(dst.at(0, 1), 1), 119u);  // the rows are where they were
}

TEST(VlmImage, SamplerClampsLeftAndNotANumberToColumnZero) {
  Image src(4, 2);
  fillSmall(src);
  EXPECT_EQ(VLMSampleBilinear(&src.img, -3.0f, 0.0f), src.at(0, 0));
  // A NaN fails ordinary comparisons and converting it to int is undefined, so it has to be caught
  // before an index is formed.
  EXPECT_EQ(VLMSampleBilinear(&src.img, std::nanf(""), std::nanf("")), src.at(0, 0));
  // Half way between columns 1 and 2: red (100 + 150) / 2.
  EXPECT_EQ(byteOf(VLMSampleBilinear(&src.img, 1.5f, 0.0f), 0), 125u);
  Image one(1, 1);
  one.at(0, 0) = packRGBA(1, 2, 3, 4);
  EXPECT_EQ(VLMSampleBilinear(&one.img, 5.0f, 5.0f), one.at(0, 0));
}

TEST(VlmImage, SamplerMatchesTheByteByByteFormulaOnRandomInput) {
  srand48(5);
  Image src(37, 23);
  // lrand48 yields 31 bits; the second draw, shifted by 16, also varies bit 31, so alpha takes
  // values over its whole range.
  for (int k = 0; k < 37 * 23; ++k) src.img.data[k] = uint32_t(lrand48()) ^ (uint32_t(lrand48()) << 16);
  for (int n = 0; n < 20000; ++n) {
    // The ranges end at the last column, 36, and the last row, 22, so the four neighbours exist
    // and clamping plays no part.
    const float sx = float(drand48() * 36.0), sy = float(drand48() * 22.0);
    const int x = int(sx), y = int(sy);
    const float fx = sx - float(x), fy = sy - float(y);
    const uint32_t p00 = src.at(x, y), p10 = src.at(x + 1, y), p01 = src.at(x, y + 1),
                   p11 = src.at(x + 1, y + 1);
    uint32_t expected = 0;
    for (int k = 0; k < 4; ++k) {
      // Blending goes along x first, then along y, and truncates once at the end; another order
      // could round differently and miss the exact match.
      const float upper = float(byteOf(p11, k)) * fx + float(byteOf(p01, k)) * (1.0f - fx);
      const float lower = float(byteOf(p10, k)) * fx + float(byteOf(p00, k)) * (1.0f - fx);
      expected |= uint32_t(int(upper * fy + lower * (1.0f - fy))) << (8 * k);
    }
    ASSERT_EQ(VLMSampleBilinear(&src.img, sx, sy), expected) << sx << ", " << sy;
  }
}

TEST(VlmImage, SamplerPastTheLastColumnStaysInsideWideImages) {
  // From 2,048 columns on, W - 1.0001 rounds to W - 1 in a float; the
  // sampler must still blend the last two columns and read nothing beyond.
  for (int width : {2050, 3000, 4096}) {
    // Between 2048 and 4096 floats are 2^-12, about 0.00024, apart, so 2049 - 0.0001 rounds back
    // to 2049. Its right neighbour would then be column 2050, outside the image.
    Image src(width, 2);
    for (int j = 0; j < width; ++j)
      src.at(j, 0) = src.at(j, 1) = packRGBA(j == width - 1 ? 200 : 0, 7, 9, 255);
    const uint32_t s = VLMSampleBilinear(&src.img, float(width) + 5.0f, 1.5f);
    EXPECT_EQ(byteOf(s, 0), 199u) << width;  // 0.9999 of the last column
    EXPECT_EQ(byteOf(s, 1), 7u) << width;
  }
  Image wide(3000, 3);
  fillSmall(wide);
  const float ltrb[4] = {0.0f, 1.0f, 1.0f, 0.0f};
  vlmimg_st crop{};
  // Spreading 3001 samples over 3000 columns puts the last at 3000 x 3000 / 3001 = 2999.0003, just
  // past the last column.
  ASSERT_EQ(VLMImgInitCrop(&crop, 3001, 3, &wide.img, ltrb), 1);
  VLMImgFree(&crop);
}

TEST(VlmImage, CropSamplesTheRectangleWithYUp) {
  Image src(4, 2);
  fillSmall(src);
  // Right half, full height: x = 2 + j, y = i.
  const float ltrb[4] = {0.5f, 1.0f, 1.0f, 0.0f};
  // The rectangle is left, top, right, bottom, with top above bottom because y points up. Left
  // gives 0.5 x 4 = 2 and the step is 0.5 x 4 / 2 = 1 column.
  vlmimg_st crop{};
  ASSERT_EQ(VLMImgInitCrop(&crop, 2, 2, &src.img, ltrb), 1);
  EXPECT_EQ(crop.data[0], src.at(2, 0));
  EXPECT_EQ(byteOf(crop.data[1], 0), 199u);
  EXPECT_EQ(byteOf(crop.data[2], 1), 119u);
  VLMImgFree(&crop);
}

TEST(VlmFeature, MorphAtZeroKeepsBsPlacementAndAsGroups) {
  vlmfeature_st a = synth_test::faceLikeFeatures(3, 0.1f);
  vlmfeature_st b = synth_test::faceLikeFeatures(3, -0.1f);
  vlmfeature_st out;
  // The weight belongs to a, so at 0 the eyes, mouth, group 0 and edges come from b. Group 4 is
  // the exception and still holds a's points.
  VLMFeatMorph(&out, &a, &b, 0.0f);
  EXPECT_FLOAT_EQ(out.leftEye[0], b.leftEye[0]);
  EXPECT_FLOAT_EQ(out.mouth[0], b.mouth[0]);
  EXPECT_FLOAT_EQ(out.points[0][3][0], b.points[0][3][0]);
  EXPECT_FLOAT_EQ(out.edgeSecond[2][0], b.edgeSecond[2][0]);
  EXPECT_FLOAT_EQ(out.points[4][3][0], a.points[4][3][0]);
  VLMFeatMorph(&out, &a, &b, 0.25f);
  EXPECT_NEAR(out.rightEye[0], 0.75f * b.rightEye[0] + 0.25f * a.rightEye[0], 1e-6);
}

TEST(VlmFeature, AffineOfTwoSetsMapsEyesAndMouth) {
  vlmfeature_st source = synth_test::faceLikeFeatures(2);
  vlmfeature_st target = source;
  Mat3f placing{{0.8f, -0.2f, 0.15f, 0.3f, 1.1f, -0.05f, 0, 0, 1}};
  VLMFeatTransform(&target, placing);
  // With target = placing x source, multiplying by the inverse of the source matrix leaves
  // placing. This needs an invertible source matrix, so its defining points may not lie on one
  // line.
  const Mat3f M = GetFeatMat3f(&target) * inv(GetFeatMat3f(&source));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(M.m[k], placing.m[k], 1e-5) << k;
  float x, y;
  applyMat3f(placing, source.edgeFirst[1][0], source.edgeFirst[1][1], &x, &y);
  EXPECT_FLOAT_EQ(target.edgeFirst[1][0], x);
  EXPECT_FLOAT_EQ(target.edgeFirst[1][1], y);
}

TEST(VlmFeature, EdgesFromReferencesAndRectangleConversion) {
  vlmfeature_st f = synth_test::faceLikeFeatures(0);
  vlmedgelist_st edges{};
  edges.count = 1;
  edges.first[0] = {4, 2};
  edges.second[0] = {0, 7};
  ASSERT_EQ(VLMFeatEdge(&f, &edges), 1);
  EXPECT_EQ(f.edgeCount, 1);
  EXPECT_FLOAT_EQ(f.edgeFirst[0][1], f.points[4][2][1]);
  EXPECT_FLOAT_EQ(f.edgeSecond[0][0], f.points[0][7][0]);
  // Group 6, point 12 and a negative group are each refused, and a refusal must leave the edges
  // already stored as they were.
  for (const vlmpointref_st bad : {vlmpointref_st{6, 0}, {0, 12}, {-1, 0}}) {
    vlmedgelist_st refused = edges;
    refused.second[0] = bad;
    EXPECT_EQ(VLMFeatEdge(&f, &refused), 0);
  }
  edges.count = kMaxFeatEdges + 1;
  EXPECT_EQ(VLMFeatEdge(&f, &edges), 0);
  EXPECT_EQ(f.edgeCount, 1);  // unchanged by the refusals

  const float ltrb[4] = {0.2f, 0.9f, 0.6f, 0.1f};
  const float topRight[2] = {0.6f, 0.9f}, inner[2] = {0.3f, 0.3f};
  float out[2];
  VLMLTRBPosConv(out, topRight, ltrb);
  EXPECT_FLOAT_EQ(out[0], 1.0f);
  EXPECT_FLOAT_EQ(out[1], 1.0f);
  VLMLTRBPosConv(out, inner, ltrb);
  // x is (0.3 - 0.2) / (0.6 - 0.2) = 0.25, and y, measured up from the bottom, is (0.3 - 0.1) /
  // (0.9 - 0.1) = 0.25.
  EXPECT_NEAR(out[0], 0.25f, 1e-6);
  EXPECT_NEAR(out[1], 0.25f, 1e-6);
}

}  // namespace
