// The sampling grids that the analysis and the network trainer share: the
// pattern sizes the networks are built for, the grid spans, the mirrored
// second-eye grids and the patch's filtered working copy.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/network_grids.h"

namespace {

using namespace velmora;

TEST(NetworkGridsTest, RingPatternsHaveTheNetworksInputCounts) {
  const struct {
    int (*points)(int);
    int rings, total, first, last;
  } patterns[] = {{shapeRingPoints, kShapeRings, kShapeRingInputs, 8, 160},
                  {circleRingPoints, kCircleRings, kCircleRingInputs, 3, 63},
                  {fanRingPoints, kFanRings, kFanInputs, 16, 64},
                  {arcRingPoints, kArcRings, kArcInputs, 24, 64}};
  for (const auto& p : patterns) {
    int total = 0;
    for (int i = 0; i < p.rings; ++i) total += p.points(i);
    EXPECT_EQ(total, p.total);
    EXPECT_EQ(p.points(0), p.first);
    EXPECT_EQ(p.points(p.rings - 1), p.last);
  }
}

TEST(NetworkGridsTest, MouthAndBrowGridsSpanTheirSquares) {
  const float eyes[4] = {0.59f, 0.6f, 0.41f, 0.6f};
  const EyeLineFrame f = makeEyeLineFrame(eyes);
  EXPECT_FLOAT_EQ(f.length, 0.18f);
  EXPECT_FLOAT_EQ(f.nx, 0.0f);
  EXPECT_FLOAT_EQ(f.ny, 1.0f);
  std::vector<float> grid(2 * kMouthGridInputs);
  const float offset[2] = {0.0f, -1.0f};
  makeNarrowSampleGrid(f, offset, grid.data());
  EXPECT_FLOAT_EQ(grid[0], 0.5f - 0.75f * 0.18f);
  EXPECT_FLOAT_EQ(grid[1], 0.6f + (-1.0f - 0.75f) * 0.18f);
  // Row r, column c at index r * 64 + c: row 32 is the candidate's own row.
  EXPECT_NEAR(grid[2 * (32 * 64 + 32) + 1], 0.6f - 0.18f, 1e-6f);
  makeWideSampleGrid(f, offset, grid.data());
  EXPECT_NEAR(grid[2 * 4095], 0.5f + 0.96875f * 0.18f, 1e-6f);
  makeBrowSelectorGrid(f, grid.data());
  EXPECT_NEAR(grid[0], 0.5f - 0.18f, 1e-6f);
  EXPECT_NEAR(grid[2 * (32 * 64 + 32)], 0.5f, 1e-6f);
  // The second eye's brow patch is the first's mirrored about the candidate.
  std::vector<float> first(2 * kBrowPatchInputs), second(2 * kBrowPatchInputs);
  const float candidate[2] = {0.5f, 0.65f};
  makeBrowPatchGrid(f, 0, candidate, first.data());
  makeBrowPatchGrid(f, 1, candidate, second.data());
  for (int i = 0; i < kBrowPatchInputs; ++i) {
    EXPECT_NEAR(first[2 * i] - 0.5f, 0.5f - second[2 * i], 1e-6f);
    EXPECT_FLOAT_EQ(first[2 * i + 1], second[2 * i + 1]);
  }
}

TEST(NetworkGridsTest, EyePatchesRunTowardTheOtherEyeAndStayOnTheImage) {
  std::vector<unsigned char> grey(512 * 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 512; ++x) grey[y * 512 + x] = static_cast<unsigned char>(x / 2);
  unsigned char first[kEyePatchPixels], second[kEyePatchPixels];
  const float e1[2] = {0.59f, 0.6f}, e2[2] = {0.41f, 0.6f};
  cutEyePatch(grey.data(), e1, 1.0f, 0.0f, 0, first);
  cutEyePatch(grey.data(), e2, 1.0f, 0.0f, 1, second);
  // Columns of the first eye's patch run to smaller x (toward the second eye).
  EXPECT_GT(first[0], first[127]);
  EXPECT_LT(second[0], second[127]);
  // An eye at the frame's corner reads the clamped border.
  const float corner[2] = {0.0f, 0.0f};
  cutEyePatch(grey.data(), corner, 1.0f, 0.0f, 1, second);
  EXPECT_EQ(second[0], 0);
}

TEST(NetworkGridsTest, WorkingCopyIsTheFilteredStretchedPatch) {
  unsigned char patch[kEyePatchPixels], work[kEyePatchPixels], expected[kEyePatchPixels];
  for (int i = 0; i < kEyePatchPixels; ++i) patch[i] = static_cast<unsigned char>(100 + (i * 7919) % 41);
  std::memcpy(expected, patch, sizeof patch);
  cal_lpf(1, expected, kEyePatchSide, kEyePatchSide);
  NrmImg8(expected, kEyePatchPixels);
  prepareEyeWorkImage(patch, work);
  EXPECT_EQ(std::memcmp(work, expected, sizeof work), 0);
  EXPECT_EQ(patch[5], 100 + (5 * 7919) % 41);  // the patch itself is left as it was
  // The samples read the working copy at sixteenths, negatives as 0.
  const float at[4] = {-3.0f, -3.0f, 10.0f, 20.0f};
  float out[2];
  sampleEyeWork(work, at, 2, 0, 0, out);
  EXPECT_FLOAT_EQ(out[0], work[0] / 255.0f);
  EXPECT_FLOAT_EQ(out[1], work[20 * kEyePatchSide + 10] / 255.0f);
}

}  // namespace
