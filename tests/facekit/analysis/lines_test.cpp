// Line chains: insertion, subdivision, shrinking about the centre and the
// two ridge fits on synthetic images.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "facekit/analysis/lines.h"

namespace {

using velmora::LINES;

// Compares pointers, not coordinates: line i has to join the very node objects i and i + 1, so a
// line left on the wrong nodes after an insertion or subdivision fails. The chain needs at least
// one node, as n nodes go with n - 1 lines.
void expectLinked(const LINES& chain) {
  ASSERT_EQ(chain.lineCount, chain.nodeCount - 1);
  for (int i = 0; i < chain.lineCount; ++i) {
    EXPECT_EQ(chain.lines[i]->first, chain.nodes[i]);
    EXPECT_EQ(chain.lines[i]->second, chain.nodes[i + 1]);
  }
}

// The first argument of add picks the place: -2 appends, -1 puts the node in front and i inserts
// after node i. The result is the new node count, or -1 when the node is refused, and then the
// count stays as it was.
TEST(Lines, InsertionPlacesAndRefuses) {
  LINES chain;
  EXPECT_EQ(chain.add(-2, 0.5f, 0.5f), 1);
  EXPECT_EQ(chain.lineCount, 0);
  EXPECT_EQ(chain.add(-1, 0.1f, 0.5f), 2);
  EXPECT_EQ(chain.add(-2, 0.9f, 0.5f), 3);
  EXPECT_EQ(chain.add(5, 0.3f, 0.3f), -1);
  EXPECT_EQ(chain.add(-3, 0.3f, 0.3f), -1);
  EXPECT_EQ(chain.nodeCount, 3);
  EXPECT_EQ(chain.add(0, 0.3f, 0.4f), 4);  // after node 0
  EXPECT_FLOAT_EQ(chain.nodes[0]->x, 0.1f);
  EXPECT_FLOAT_EQ(chain.nodes[1]->x, 0.3f);
  EXPECT_FLOAT_EQ(chain.nodes[2]->x, 0.5f);
  expectLinked(chain);

  LINES full;
  for (int i = 0; i < LINES::kCapacity; ++i) ASSERT_EQ(full.add(-2, 0.0f, 0.0f), i + 1);
  EXPECT_EQ(full.add(-2, 0.0f, 0.0f), -1);
  full.subdivide();
  EXPECT_EQ(full.nodeCount, LINES::kCapacity);
}

// n nodes become 2n - 1, so two rounds go from 3 to 5 to 9 and cut both original lines into
// quarters: from x 0.2 to 0.5 the step is 0.3 / 4 = 0.075, and y climbs by 0.05.
TEST(Lines, SubdivisionHalvesEveryLine) {
  LINES chain;
  chain.add(-2, 0.2f, 0.4f);
  chain.add(-2, 0.5f, 0.6f);
  chain.add(-2, 0.8f, 0.4f);
  chain.subdivide();
  chain.subdivide();
  ASSERT_EQ(chain.nodeCount, 9);
  EXPECT_EQ(chain.lineCount, 8);
  expectLinked(chain);
  const float xs[9] = {0.2f, 0.275f, 0.35f, 0.425f, 0.5f, 0.575f, 0.65f, 0.725f, 0.8f};
  const float ys[9] = {0.4f, 0.45f, 0.5f, 0.55f, 0.6f, 0.55f, 0.5f, 0.45f, 0.4f};
  for (int i = 0; i < 9; ++i) {
    EXPECT_NEAR(chain.nodes[i]->x, xs[i], 1e-6f) << i;
    EXPECT_NEAR(chain.nodes[i]->y, ys[i], 1e-6f) << i;
  }

  chain.makeBackup();
  chain.backMyselfUp();
  ASSERT_EQ(chain.backup->nodeCount, 9);
  chain.nodes[3]->y = 0.9f;
  chain.justCopyValuesToBackup();
  EXPECT_FLOAT_EQ(chain.backup->nodes[3]->y, 0.9f);
  chain.deleteBackup();
  EXPECT_EQ(chain.backup, nullptr);
}

TEST(Lines, ShrinkAtCentreKeepsNodesOnTheChain) {
  LINES chain;
  for (int i = 0; i < 5; ++i) chain.add(-2, 0.1f + 0.2f * i, 0.3f + 0.1f * std::fabs(i - 2.0f));
  float before[10];
  for (int i = 0; i < 5; ++i) {
    before[2 * i] = chain.nodes[i]->x;
    before[2 * i + 1] = chain.nodes[i]->y;
  }
  chain.ax_shrinkAtCenter(-1, 1.0f);
  chain.ax_shrinkAtCenter(1, 1.0f);
  for (int i = 0; i < 5; ++i) {
    EXPECT_FLOAT_EQ(chain.nodes[i]->x, before[2 * i]);
    EXPECT_FLOAT_EQ(chain.nodes[i]->y, before[2 * i + 1]);
  }
  // A moved node takes its y from the chain as it was before the call: x = 0.4 lies midway between
  // the old nodes 1 and 2, so y is (0.4 + 0.3) / 2 = 0.35.
  chain.ax_shrinkAtCenter(-1, 0.5f);  // node 0 (0.1) to 0.3, node 1 (0.3) to 0.4
  EXPECT_NEAR(chain.nodes[0]->x, 0.3f, 1e-6f);
  EXPECT_NEAR(chain.nodes[0]->y, 0.4f, 1e-6f);  // on the old segment 1..2
  EXPECT_NEAR(chain.nodes[1]->x, 0.4f, 1e-6f);
  EXPECT_NEAR(chain.nodes[1]->y, 0.35f, 1e-6f);
  EXPECT_FLOAT_EQ(chain.nodes[3]->x, before[6]);  // the right half is untouched
  chain.ax_shrinkAtCenter(1, 1.5f);  // past the last node: the last segment extended
  // 0.5 + 0.4 * 1.5 = 1.1. The last segment rises 0.1 over 0.2, so 0.2 past its end y is 0.5 + 0.1
  // = 0.6.
  EXPECT_NEAR(chain.nodes[4]->x, 1.1f, 1e-6f);
  EXPECT_NEAR(chain.nodes[4]->y, 0.6f, 1e-6f);
}

// Builds a level chain of nine nodes whose middle one, node 4, is at x = 0.5. The caller deletes
// it.
LINES* mouthChain(float left, float right, float y) {
  LINES* chain = new LINES();
  chain->add(-2, left, y);
  chain->add(-2, 0.5f, y);
  chain->add(-2, right, y);
  chain->subdivide();
  chain->subdivide();
  return chain;
}

TEST(Lines, FitOnABlankImageBendsTowardTheEnds) {
  const int size = 128;
  std::vector<unsigned char> blank(size * size, 0);
  LINES* chain = mouthChain(0.25f, 0.75f, 0.5f);
  chain->ax_fitFromCenter1(blank.data(), 5, size);
  EXPECT_FLOAT_EQ(chain->nodes[4]->y, 0.5f);
  // Each node lands 5 pixels above its provisional row, which continues the
  // step before it by half.
  float expectedRow = 64.0f, step = 0.0f;
  for (int i = 1; i <= 4; ++i) {
    const float provisional = expectedRow + 0.5f * step;
    // The rows come out as 59, 51, 42 and 32: after 59 the step is -5, so the provisional row is
    // 56.5, which is floored to 56 and less 5 gives 51.
    const float fitted = std::floor(provisional) - 5.0f;
    step = fitted - expectedRow;
    expectedRow = fitted;
    EXPECT_NEAR(chain->nodes[4 - i]->y * size, fitted, 1e-3f) << i;
    EXPECT_NEAR(chain->nodes[4 + i]->y * size, fitted, 1e-3f) << i;
  }
  delete chain;
}

TEST(Lines, FitFollowsASyntheticRidge) {
  const int size = 128;
  std::vector<unsigned char> edge(size * size, 0);
  auto ridge = [](int x) { return 60 + static_cast<int>(std::lround(std::pow((x - 64) / 32.0, 2) * 6.0)); };
  for (int x = 0; x < size; ++x) edge[ridge(x) * size + x] = 255;
  LINES* chain = mouthChain(0.25f, 0.75f, 60.0f / size);
  chain->ax_fitFromCenter1(edge.data(), 5, size);
  for (int i = 0; i < 9; ++i) {
    const int x = static_cast<int>(chain->nodes[i]->x * size);
    EXPECT_NEAR(chain->nodes[i]->y * size, ridge(x), 1.01) << i;
  }
  delete chain;
}

TEST(Lines, FitByShrinkOnAnEvenRidge) {
  const int size = 512, row = 256;
  std::vector<unsigned char> edge(size * size, 0);
  for (int x = 0; x < size; ++x) edge[row * size + x] = 200;
  // The extra half puts the chain in the middle of pixel row 256, so float rounding cannot tip it
  // into a neighbouring row.
  LINES* chain = mouthChain(0.3f, 0.7f, (row + 0.5f) / size);
  chain->ax_fitByShrink1(edge.data(), 0.6f, 1.1f, size);
  // This is (1.11 + 1.10) / 2 * 0.79, about 0.873, so node 0 moves from 0.3 to about 0.325 and
  // node 8 from 0.7 to about 0.675.
  const float factor = ((0.6f + 0.51f) * 0.5f + (0.6f + 0.50f) * 0.5f) * 0.79f;
  EXPECT_NEAR(chain->nodes[0]->x, 0.5f + (0.3f - 0.5f) * factor, 1e-5f);
  EXPECT_NEAR(chain->nodes[8]->x, 0.5f + (0.7f - 0.5f) * factor, 1e-5f);
  EXPECT_NEAR(chain->nodes[0]->y, (row + 0.5f) / size, 1e-6f);
  EXPECT_EQ(chain->backup, nullptr);
  delete chain;
}

}  // namespace
