// The trainer's drawn negatives: every kind draws a picture of the asked
// size that is not flat, the same seed draws the same pixels (training is
// reproducible), and a font that cannot be read is an error, not blank pages.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "facekit/finder/st_image.h"
#include "tools/cascades/synthetic_negatives.h"

namespace cascades {
namespace {

// The spread of the grey values (largest minus smallest green channel).
int greySpread(const Photo& p) {
  int lo = 255;
  int hi = 0;
  for (int word : p.pixels) {
    int v[3];
    velmora::getrgb(word, v);
    lo = std::min(lo, v[1]);
    hi = std::max(hi, v[1]);
  }
  return hi - lo;
}

TEST(SyntheticNegatives, EveryKindDrawsAPatternAgainWithTheSameSeed) {
  for (int k = 0; k < kSyntheticKinds; ++k) {
    SCOPED_TRACE(k);
    Photo a;
    Photo b;
    std::mt19937 first(77u + uint32_t(k));
    std::mt19937 again(77u + uint32_t(k));
    ASSERT_TRUE(drawSyntheticNegative(SyntheticKind(k), 160, 120, QD_TRAIN_FONT, &first, &a));
    ASSERT_TRUE(drawSyntheticNegative(SyntheticKind(k), 160, 120, QD_TRAIN_FONT, &again, &b));
    EXPECT_EQ(a.width, 160);
    EXPECT_EQ(a.height, 120);
    ASSERT_EQ(a.pixels.size(), size_t(160 * 120));
    EXPECT_EQ(a.pixels, b.pixels);
    EXPECT_GT(greySpread(a), 40);
  }
}

TEST(SyntheticNegatives, UnreadableFontIsAnErrorAndLeavesTheOutput) {
  Photo out;
  out.width = 3;
  std::mt19937 rng(1u);
  EXPECT_FALSE(drawSyntheticNegative(SyntheticKind::kText, 160, 120, "/nonexistent/font.ttf", &rng, &out));
  EXPECT_EQ(out.width, 3);
  EXPECT_TRUE(out.pixels.empty());
}

}  // namespace
}  // namespace cascades
