/*
 * Checks how face candidates merge into groups, how double detections are reduced to one, and how
 * results are sorted. Each test fills a scanParam through makeScan, runs a call that rewrites it
 * in place, and reads the slots below count. The fields are parallel arrays, so one index must
 * mean the same candidate in all of them.
 */
#include "facekit/finder/scan_grouping.h"

#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

struct Candidate {
  float x, y;  // centre
  int width;
  float score;
  int angle;
};

// Each rect is a square whose corner lies half a width left of and above the centre, in whole
// pixels.
scanParam makeScan(const std::vector<Candidate>& cands) {
  scanParam r{};
  r.treeCount = 3;
  r.childAngle[0] = 0, r.childAngle[1] = 20, r.childAngle[2] = -20;
  for (const Candidate& c : cands) {
    const int i = r.count++;
    r.centre[i][0] = c.x;
    r.centre[i][1] = c.y;
    r.rect[i][0] = int(c.x) - c.width / 2;
    r.rect[i][1] = int(c.y) - c.width / 2;
    r.rect[i][2] = r.rect[i][3] = c.width;
    r.score[i] = c.score;
    r.angle[i] = c.angle;
  }
  return r;
}

TEST(Grouping, MembersMergeByAnchorAndSumTheirScores) {
  scanParam r = makeScan({{100, 100, 40, 1.0f, 0},
                          {106, 104, 44, 2.0f, 0},   // within 0.2 x 40 of the anchor
                          {300, 300, 40, 0.5f, 0},   // far: a group of its own
                          {100, 100, 70, 0.5f, 0},   // width off by 0.75: its own group
                          {107, 100, 40, 1.5f, 0}});
  // The group's centre and width are plain means, not weighted by score: the width is 124 / 3 = 41
  // in whole numbers. Groups keep the order of their first members.
  groupRects(&r, 0.2f, 0.5f, 0);
  ASSERT_EQ(r.count, 3);
  EXPECT_FLOAT_EQ(r.centre[0][0], (100 + 106 + 107) / 3.0f);
  EXPECT_FLOAT_EQ(r.centre[0][1], (100 + 104 + 100) / 3.0f);
  EXPECT_EQ(r.rect[0][2], (40 + 44 + 40) / 3);
  EXPECT_FLOAT_EQ(r.score[0], 4.5f);
  EXPECT_FLOAT_EQ(r.centre[1][0], 300);
  EXPECT_EQ(r.rect[2][2], 70);
}

TEST(Grouping, AtMostThirtyGroups) {
  std::vector<Candidate> cands;
  // Centres 50 apart with a reach of 0.2 x 20 = 4 never merge, so 31 groups compete for 30 slots.
  // Unsorted, the last one, at x 1500, is dropped although it scores highest.
  for (int i = 0; i < 31; ++i) cands.push_back({float(50 * i), 10.0f, 20, 1.0f + float(i), 0});
  scanParam r = makeScan(cands);
  groupRects(&r, 0.2f, 0.5f, 0);
  ASSERT_EQ(r.count, kMaxGroups);
  EXPECT_FLOAT_EQ(r.centre[29][0], 50.0f * 29);
  // Mode 1 sorts first, so the highest-scoring 30 survive.
  scanParam sorted = makeScan(cands);
  groupRects(&sorted, 0.2f, 0.5f, 1);
  ASSERT_EQ(sorted.count, kMaxGroups);
  EXPECT_FLOAT_EQ(sorted.centre[0][0], 50.0f * 30);
}

TEST(Grouping, TreeGroupsWeighTheAngleByScore) {
  // The angle is the score-weighted mean, cut toward zero: (2 x 0 + 1 x 20) / 3 = 6.67 gives 6,
  // and -20 / 1.5 = -13.3 gives -13.
  const struct {
    std::vector<Candidate> members;
    int angle;
    float score;
  } cases[] = {
      {{{50, 50, 30, 2.0f, 0}, {52, 50, 30, 1.0f, 20}}, 6, 3.0f},
      {{{50, 50, 30, 1.0f, -20}, {52, 50, 30, 1.0f, 20}, {51, 51, 30, 2.0f, 0}}, 0, 4.0f},
      {{{50, 50, 30, 1.0f, -20}, {52, 50, 30, 0.5f, 0}}, -13, 1.5f},
      {{{50, 50, 30, 3.0f, 20}}, 20, 3.0f},
  };
  for (const auto& c : cases) {
    scanParam r = makeScan(c.members);
    groupRectsTree(&r, 0.2f, 0.5f);
    ASSERT_EQ(r.count, 1);
    EXPECT_EQ(r.angle[0], c.angle);
    EXPECT_FLOAT_EQ(r.score[0], c.score);
  }
}

TEST(Grouping, DoubleDetectionsMergeIntoTheEarlierSlot) {
  // Unlike grouping, a merge keeps the higher score and does not add: 1 and 3 give 3. Centres 20
  // apart at width 50 are within the 0.5 limit, while 30 apart is 0.6 and stays separate.
  const struct {
    std::vector<Candidate> groups;
    std::vector<std::pair<float, float>> want;  // centre x, score
  } cases[] = {
      // 0.4 widths apart, equal widths: the earlier slot takes the higher data.
      {{{100, 100, 50, 1.0f, 0}, {120, 100, 50, 3.0f, 20}}, {{120, 3.0f}}},
      {{{100, 100, 50, 3.0f, 0}, {120, 100, 50, 1.0f, 20}}, {{100, 3.0f}}},
      {{{100, 100, 50, 1.0f, 0}, {130, 100, 50, 3.0f, 0}}, {{100, 1.0f}, {130, 3.0f}}},
      // A removed entry does not merge again: B (x 140) is near the removed
      // C (x 120) but must keep its own data.
      {{{100, 100, 50, 1.0f, 0}, {140, 100, 50, 2.0f, 0}, {120, 100, 50, 3.0f, 0}},
       {{120, 3.0f}, {140, 2.0f}}},
  };
  for (const auto& c : cases) {
    scanParam r = makeScan(c.groups);
    groupDoubleDetectionTree(&r, 0.5f, 1.0f);
    // A wrong count must stop the test here, as the loop indexes want by it.
    ASSERT_EQ(r.count, int(c.want.size())) << &c - cases;
    for (int i = 0; i < r.count; ++i) {
      EXPECT_FLOAT_EQ(r.centre[i][0], c.want[size_t(i)].first) << &c - cases;
      EXPECT_FLOAT_EQ(r.score[i], c.want[size_t(i)].second) << &c - cases;
    }
  }
}

TEST(Grouping, SortKeepsEqualScoresInOrderAndMovesEverything) {
  scanParam r = makeScan({{1, 1, 10, 1.0f, 0}, {2, 2, 11, 3.0f, 20}, {3, 3, 12, 3.0f, -20},
                          {4, 4, 13, 2.0f, 0}});
  sortScanParam(&r);
  // The two candidates scoring 3 keep their input order, x 2 before x 3. Widths were set to 9 + x,
  // so a rect left behind by its centre shows.
  const float wantX[4] = {2, 3, 4, 1};
  const int wantAngle[4] = {20, -20, 0, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(r.centre[i][0], wantX[i]);
    EXPECT_EQ(r.angle[i], wantAngle[i]);
    EXPECT_EQ(r.rect[i][2], 9 + int(wantX[i]));
  }
}

}  // namespace
}  // namespace velmora
