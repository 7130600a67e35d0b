// The jitter of the training frames made from the labelled eye centres: the
// default draws as the trainer always drew (so a default run makes the same
// frames), the tail's share and width, and the option's text.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "tools/networks/eye_jitter.h"

namespace {

using networks::EyeJitter;
using networks::Point;

// Whatever the options, the frame's generator is drawn as four normal draws
// (so the augmentations that follow stay the same), and each eye moves by
// its sigma times the same standard draw; without options as the trainer
// always drew.
TEST(EyeJitter, DrawsTheGeneratorAsFourNormalDrawsWhateverTheOptions) {
  const Point t1{0.6f, 0.4f}, t2{0.4f, 0.45f};
  const float d = std::hypot(t1.x - t2.x, t1.y - t2.y);
  EyeJitter wide;
  wide.sigma = 0.08f;
  EyeJitter tail;
  tail.tailShare = 0.5f;
  tail.tailSigma = 0.1f;
  for (const EyeJitter& j : {EyeJitter{}, wide, tail}) {
    std::mt19937 rng(7), reference(7), pick(3);
    int tailEyes = 0;
    for (int k = 0; k < 50; ++k) {
      Point e[2];
      networks::jitterEyes(j, t1, t2, rng, pick, &e[0], &e[1]);
      const Point t[2] = {t1, t2};
      for (int i = 0; i < 2; ++i) {
        std::normal_distribution<float> core(0.0f, j.sigma * d), far(0.0f, j.tailSigma * d);
        std::mt19937 again = reference;
        const float x = t[i].x + core(reference), y = t[i].y + core(reference);
        if (e[i].x == x && e[i].y == y) continue;
        ASSERT_GT(j.tailShare, 0.0f) << k;
        ASSERT_EQ(e[i].x, t[i].x + far(again)) << k;
        ASSERT_EQ(e[i].y, t[i].y + far(again)) << k;
        ++tailEyes;
      }
    }
    EXPECT_EQ(rng(), reference());
    if (j.tailShare > 0) {
      EXPECT_GT(tailEyes, 20);
    }
  }
}

// With no core jitter the eyes that move are the tail's: their share and
// their spread per coordinate, in eye distances.
TEST(EyeJitter, TailTakesItsShareOfTheEyesAtItsSigma) {
  const Point t1{0.7f, 0.5f}, t2{0.5f, 0.5f};  // eye distance 0.2
  for (const float share : {0.15f, 0.6f}) {
    EyeJitter j;
    j.sigma = 0;
    j.tailShare = share;
    j.tailSigma = 0.1f;
    std::mt19937 rng(21), pick(22);
    int moved = 0, eyes = 0;
    double sum2 = 0;
    for (int k = 0; k < 4000; ++k) {
      Point e[2];
      networks::jitterEyes(j, t1, t2, rng, pick, &e[0], &e[1]);
      const Point t[2] = {t1, t2};
      for (int i = 0; i < 2; ++i, ++eyes) {
        const double dx = (e[i].x - t[i].x) / 0.2, dy = (e[i].y - t[i].y) / 0.2;
        if (dx == 0 && dy == 0) continue;
        ++moved;
        sum2 += dx * dx + dy * dy;
      }
    }
    EXPECT_NEAR(double(moved) / eyes, share, 0.02) << share;
    EXPECT_NEAR(std::sqrt(sum2 / (2.0 * moved)), 0.1, 0.006) << share;
  }
}

TEST(EyeJitter, ParsesSigmaAndTailAndRefusesTheRest) {
  const struct {
    const char* text;
    bool tail, ok;
    float sigma, share, tailSigma;
  } cases[] = {
      {"0.08", false, true, 0.08f, 0, 0},
      {"0", false, true, 0, 0, 0},
      {"0.2,0.1", true, true, 0.05f, 0.2f, 0.1f},
      {"", false, false, 0, 0, 0},
      {"0.08x", false, false, 0, 0, 0},
      {"0.4", false, false, 0, 0, 0},
      {"-0.01", false, false, 0, 0, 0},
      {"nan", false, false, 0, 0, 0},
      {"0.2", true, false, 0, 0, 0},
      {"1.5,0.1", true, false, 0, 0, 0},
      {"0.2,0.5", true, false, 0, 0, 0},
      {"0.2,", true, false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    EyeJitter j;
    ASSERT_EQ(networks::parseEyeJitter(c.text, c.tail, &j), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_FLOAT_EQ(j.sigma, c.sigma) << c.text;
    EXPECT_FLOAT_EQ(j.tailShare, c.share) << c.text;
    EXPECT_FLOAT_EQ(j.tailSigma, c.tailSigma) << c.text;
  }
}

}  // namespace
