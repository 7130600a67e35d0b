/*
 * Checks the warp driven by line pairs at three levels: the radial weight, the move of one point
 * by a set of lines, and the grid of read positions that VLMDefMapGen builds and VLMDeformImg
 * applies to an image. A pair gives the line's place in the target first and in the source second,
 * so a result says where in the source to read. The grid tests share one map, generated in the
 * test and freed in TearDown, and one of them compares the grid bit for bit with the single-point
 * path.
 */
#include "facekit/synth/line_warp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "facekit/synth/mat3f.h"
#include "tests/facekit/synth/synth_fixtures.h"

namespace {

using namespace velmora;

struct Point {
  float x, y;
};

std::unique_ptr<MLSD> makeSet() {
  auto set = std::make_unique<MLSD>();
  MLSDinit(set.get());
  return set;
}

// FBmorph overwrites the coordinates it is given; x and y are copies here, so the caller's point
// survives for the comparison.
Point morph(const MLSD* set, float x, float y) {
  EXPECT_EQ(FBmorph(set, &x, &y), 0);
  return {x, y};
}

TEST(RadialFaceWeight, ZeroAtInnerRadiusOneAtOuter) {
  // The three points lie 0.2, 0.4 and 0.3 from the centre (0.5, 0.5). Half way between the radii
  // gives 0.5 for a linear ramp and for a smoothstep alike, so the shape of the curve is left
  // open.
  EXPECT_FLOAT_EQ(RadialFaceWeight(0.5f, 0.5f, 0.2f, 0.4f, 0.7f, 0.5f), 0.0f);
  EXPECT_FLOAT_EQ(RadialFaceWeight(0.5f, 0.5f, 0.2f, 0.4f, 0.5f, 0.9f), 1.0f);
  EXPECT_NEAR(RadialFaceWeight(0.5f, 0.5f, 0.2f, 0.4f, 0.5f, 0.8f), 0.5f, 1e-6);
}

TEST(FieldMorph, EqualLinesLeavePointsAndAShiftMovesThem) {
  auto same = makeSet();
  MLSDaddline(same.get(), 0.2f, 0.2f, 0.8f, 0.3f, 0.2f, 0.2f, 0.8f, 0.3f);
  auto shifted = makeSet();
  // Both ends move by +0.1 in x, so a point keeps its place relative to the line and moves by
  // exactly that much. The cases include (0.5, 0.25), which lies on the line, and a point outside
  // the unit square.
  MLSDaddline(shifted.get(), 0.2f, 0.2f, 0.8f, 0.3f, 0.3f, 0.2f, 0.9f, 0.3f);
  const Point cases[] = {{0.1f, 0.9f}, {0.5f, 0.25f}, {0.95f, 0.0f}, {-0.3f, 0.4f}};
  for (const Point& p : cases) {
    const Point a = morph(same.get(), p.x, p.y);
    EXPECT_NEAR(a.x, p.x, 1e-6);
    EXPECT_NEAR(a.y, p.y, 1e-6);
    const Point b = morph(shifted.get(), p.x, p.y);
    EXPECT_NEAR(b.x, p.x + 0.1f, 1e-6);
    EXPECT_NEAR(b.y, p.y, 1e-6);
  }
}

TEST(FieldMorph, PointOnALineTakesThatLinesDisplacementOnly) {
  auto set = makeSet();
  // Line 0 moves up by 0.1, line 1 (far away) moves right by 0.2.
  MLSDaddline(set.get(), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.1f, 1.0f, 0.1f);
  MLSDaddline(set.get(), 0.0f, 1.0f, 1.0f, 1.0f, 0.2f, 1.0f, 1.2f, 1.0f);
  const Point on = morph(set.get(), 0.4f, 0.0f);
  EXPECT_NEAR(on.x, 0.4f, 1e-6);
  EXPECT_NEAR(on.y, 0.1f, 1e-6);
  // Each line is 0.5 away: the mean of (0, 0.1) and (0.2, 0) is (0.1, 0.05), which gives (0.5,
  // 0.55).
  const Point between = morph(set.get(), 0.4f, 0.5f);  // equal distances: the mean
  EXPECT_NEAR(between.x, 0.5f, 1e-5);
  EXPECT_NEAR(between.y, 0.55f, 1e-5);
}

TEST(FieldMorph, QuarterTurnMapsAsTheFormulaSays) {
  auto set = makeSet();
  // p along +x, q along +y: u = 0.5, v = -0.2 for (0.5, 0.2), so
  // X' = Q0 + u e + v (e.y, -e.x) = (-0.2, 0.5): the point turned by 90 degrees.
  MLSDaddline(set.get(), 0, 0, 1, 0, 0, 0, 0, 1);
  const Point p = morph(set.get(), 0.5f, 0.2f);
  EXPECT_NEAR(p.x, -0.2f, 1e-6);
  EXPECT_NEAR(p.y, 0.5f, 1e-6);
  const Point beyond = morph(set.get(), 2.0f, 0.0f);  // u = 2 on the line's extension
  // u is not clamped to the segment: Q0 + 2 e is (0, 2), while a clamp would stop at (0, 1).
  EXPECT_NEAR(beyond.x, 0.0f, 1e-6);
  EXPECT_NEAR(beyond.y, 2.0f, 1e-6);
}

TEST(FieldMorph, NoLineLeavesThePointAndZeroLengthLinesAreRefused) {
  auto set = makeSet();
  // A line without length has no direction to measure u and v along, so it is turned away with 0
  // and the count stays as it was. The set is then still empty, and an empty set moves nothing.
  EXPECT_EQ(MLSDaddline(set.get(), 0.3f, 0.3f, 0.3f, 0.3f, 0, 0, 1, 1), 0);
  EXPECT_EQ(set->count, 0);
  const Point p = morph(set.get(), 0.25f, 0.75f);
  EXPECT_FLOAT_EQ(p.x, 0.25f);
  EXPECT_FLOAT_EQ(p.y, 0.75f);
}

TEST(FieldMorph, HoldsEveryEdgeAndEyeLineTheTemplateMayBring) {
  auto set = makeSet();
  for (int k = 0; k < kMaxWarpLines; ++k)
    ASSERT_EQ(MLSDaddline(set.get(), 0, 0, 1, float(k + 1), 0, 0, 1, float(k + 1)), 1) << k;
  // The count is in control points, two to a line: 280 lines make 560. A full set refuses a
  // further point and keeps its count.
  EXPECT_EQ(set->count, 2 * (256 + 24));
  EXPECT_EQ(MLSDaddcp(set.get(), 0, 0, 0, 0), 0);
  EXPECT_EQ(set->count, kMaxControlPoints);
}

class DeformationMap : public ::testing::Test {
 protected:
  bool flags[kTemplateFlagCount] = {};
  // Zeroed, so that TearDown can free it even when a test never gets a map generated.
  vlmdefmap_st map{};
  void TearDown() override { VLMDefMapFree(&map); }
  // Cells are x, y pairs stored row by row, with j the column and i the row. In a map 32 wide,
  // cell(16, 16) starts at float 2 * (16 * 32 + 16) = 1056.
  const float* cell(int j, int i) { return map.cells + 2 * (i * map.width + j); }
};

TEST_F(DeformationMap, CellsBeyondTheFaceRadiusStayInPlace) {
  vlmfeature_st source = synth_test::faceLikeFeatures(6);
  vlmfeature_st target = synth_test::faceLikeFeatures(6, 0.02f);
  ASSERT_EQ(VLMDefMapGen(&map, 32, 32, &source, &target, flags), 1);
  // Face circle about (0.51, 0.5), radius about 0.31: 1.2 r is about 0.37.
  for (const auto& c : {std::pair<int, int>{0, 0}, {31, 31}, {0, 16}, {31, 2}}) {
    EXPECT_FLOAT_EQ(cell(c.first, c.second)[0], c.first / 32.0f);
    EXPECT_FLOAT_EQ(cell(c.first, c.second)[1], c.second / 32.0f);
  }
  // The centre moves with the shift (target -> source: 0.02 to the left).
  EXPECT_NEAR(cell(16, 16)[0], 0.5f - 0.02f, 2e-3);

  // Without the fall-off the corner takes the full shift as well: 0 - 0.02 lies outside the image,
  // so cells are not clamped to it.
  flags[kFlagNoFaceGap] = true;
  VLMDefMapFree(&map);
  ASSERT_EQ(VLMDefMapGen(&map, 32, 32, &source, &target, flags), 1);
  EXPECT_NEAR(cell(0, 0)[0], -0.02f, 2e-3);
}

TEST_F(DeformationMap, DeformLeavesPixelsOutsideTheFace) {
  vlmfeature_st source = synth_test::faceLikeFeatures(6);
  vlmfeature_st target = synth_test::faceLikeFeatures(6, 0.05f);
  ASSERT_EQ(VLMDefMapGen(&map, 16, 16, &source, &target, flags), 1);
  synth_test::Image im(16, 16), before(16, 16);
  synth_test::fillGradient(im);
  // The deformation works in place, so the comparison needs a copy. At the centre the shift of
  // 0.05 is 0.8 of a texel, enough to change the gradient's value.
  std::memcpy(before.img.data, im.img.data, 16 * 16 * 4);
  ASSERT_EQ(VLMDeformImg(&im.img, &map), 1);
  EXPECT_EQ(im.at(0, 0), before.at(0, 0));
  EXPECT_EQ(im.at(1, 14), before.at(1, 14));
  EXPECT_NE(im.at(8, 8), before.at(8, 8));
}

TEST_F(DeformationMap, EyeOutlinesBeyondTheEdgesAreUsed) {
  // 256 edges far below the face, none moving; the eye outlines move by 0.05.
  vlmfeature_st source = synth_test::faceLikeFeatures(0);
  source.edgeCount = 256;
  for (int e = 0; e < 256; ++e) {
    synth_test::setPoint(source.edgeFirst[e], 0.001f * e, -50.0f);
    synth_test::setPoint(source.edgeSecond[e], 0.001f * e + 0.01f, -50.0f);
  }
  vlmfeature_st target = source;
  for (int g = 4; g <= 5; ++g)
    for (int k = 0; k < 12; ++k) target.points[g][k][0] += 0.05f;
  flags[kFlagEyeFit] = true;
  flags[kFlagNoFaceGap] = true;
  ASSERT_EQ(VLMDefMapGen(&map, 64, 64, &source, &target, flags), 1);
  // Near the right eye's outline (target frame) the cells point back by about 0.05.
  const int j = int((0.65f + 0.05f + 0.06f) * 64), i = int(0.6f * 64);
  // j is 48, so the cell should hold 0.75 - 0.05 = 0.70. It would stay at about 0.75 if the
  // outlines were dropped once 256 edges are in, since those edges do not move.
  EXPECT_NEAR(cell(j, i)[0], j / 64.0f - 0.05f, 1e-3f);
}

TEST_F(DeformationMap, ZeroLengthEdgeFailsInsteadOfGivingNaN) {
  vlmfeature_st source = synth_test::faceLikeFeatures(3);
  vlmfeature_st target = source;
  // Edge 1 of the target shrinks to a point. Generation as a whole fails and leaves no cells,
  // rather than skipping that edge.
  std::memcpy(target.edgeSecond[1], target.edgeFirst[1], sizeof target.edgeFirst[1]);
  EXPECT_EQ(VLMDefMapGen(&map, 8, 8, &source, &target, flags), 0);
  EXPECT_EQ(map.cells, nullptr);
}

TEST_F(DeformationMap, CountsAndSizesAreCheckedAtRunTime) {
  vlmfeature_st source = synth_test::faceLikeFeatures(3), target = source;
  target.edgeCount = 4;  // more than the source holds
  EXPECT_EQ(VLMDefMapGen(&map, 8, 8, &source, &target, flags), 0);
  // Each spoiled value is put back before the next check, so one cause stands behind each refusal.
  // The later success with the restored values confirms it.
  target.edgeCount = 3;
  source.count[0] = 13;
  EXPECT_EQ(VLMDefMapGen(&map, 8, 8, &source, &target, flags), 0);
  source.count[0] = 12;
  EXPECT_EQ(VLMDefMapGen(&map, 0, 8, &source, &target, flags), 0);
  ASSERT_EQ(VLMDefMapGen(&map, 8, 8, &source, &target, flags), 1);
  synth_test::Image other(8, 9);
  EXPECT_EQ(VLMDeformImg(&other.img, &map), 0);
}

TEST_F(DeformationMap, CellsMatchThePointMorphOfTheSameLines) {
  // Random edges, and one along row 10 (y 0.5) whose cells lie on it: with
  // NOFACEGAP every cell holds exactly FBmorph of its position. 23 columns
  // leave a part group of cells at each row's end.
  srand48(17);
  auto r = [] { return float(drand48()); };
  vlmfeature_st source = synth_test::faceLikeFeatures(0), target = source;
  source.edgeCount = target.edgeCount = 41;
  for (int e = 0; e < 40; ++e) {
    synth_test::setPoint(target.edgeFirst[e], r(), r());
    synth_test::setPoint(target.edgeSecond[e], r(), r());
    synth_test::setPoint(source.edgeFirst[e], target.edgeFirst[e][0] + 0.1f * r(), target.edgeFirst[e][1]);
    synth_test::setPoint(source.edgeSecond[e], target.edgeSecond[e][0], target.edgeSecond[e][1] - 0.1f * r());
  }
  // Row 10 of 20 is exactly y = 0.5, so cells there with x from 0.1 to 0.9 have distance zero to
  // this edge. Column 9 has u = (0.3913 - 0.1) / 0.8 = 0.364 and so reads y = 0.45 + 0.0364 =
  // 0.4864.
  synth_test::setPoint(target.edgeFirst[40], 0.1f, 0.5f);
  synth_test::setPoint(target.edgeSecond[40], 0.9f, 0.5f);
  synth_test::setPoint(source.edgeFirst[40], 0.15f, 0.45f);
  synth_test::setPoint(source.edgeSecond[40], 0.85f, 0.55f);
  flags[kFlagNoFaceGap] = true;
  ASSERT_EQ(VLMDefMapGen(&map, 23, 20, &source, &target, flags), 1);
  auto set = makeSet();
  // Target ends go first, and the lines are added in edge order: the cells are compared without
  // tolerance, and float sums can depend on the order of their terms.
  for (int e = 0; e < 41; ++e)
    MLSDaddline(set.get(), target.edgeFirst[e][0], target.edgeFirst[e][1], target.edgeSecond[e][0],
                target.edgeSecond[e][1], source.edgeFirst[e][0], source.edgeFirst[e][1],
                source.edgeSecond[e][0], source.edgeSecond[e][1]);
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 23; ++j) {
      const Point p = morph(set.get(), j / 23.0f, i / 20.0f);
      ASSERT_EQ(cell(j, i)[0], p.x) << j << "," << i;
      ASSERT_EQ(cell(j, i)[1], p.y) << j << "," << i;
    }
  // On the line a cell takes that line's position alone.
  EXPECT_FLOAT_EQ(cell(9, 10)[1], 0.45f + 0.1f * ((9 / 23.0f - 0.1f) / 0.8f));
}

TEST(Mat3f, InverseAndProduct) {
  const Mat3f id = identityMat3f();
  const Mat3f inverse = inv(id);
  for (int k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(inverse.m[k], id.m[k]);
  const Mat3f a{{2, 1, 0.5f, -1, 3, 0.25f, 0, 0, 1}};
  const Mat3f p = a * inv(a);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(p.m[k], id.m[k], 1e-6) << k;
  const Mat3f t = trans(a);
  EXPECT_FLOAT_EQ(t.m[1], a.m[3]);
  // The second row is twice the first, so the determinant is zero and no inverse exists. Matrix a
  // has determinant 2 * 3 + 1 = 7.
  EXPECT_FALSE(isUsablePlacing(Mat3f{{1, 2, 0, 2, 4, 0, 1, 1, 1}}));
  EXPECT_TRUE(isUsablePlacing(a));
}

}  // namespace
