// The animation engine by table: its time curves at their edges, the
// expression blend reaching its target, clamps, and the switches off.
#include "facekit/playback/anim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

#include "facekit/playback/face.h"
#include "facekit/playback/render_context.h"

namespace {

using namespace velmora;

// The face comes from calloc, so it has to go back through free; delete would not match the
// allocation.
struct FaceDeleter {
  void operator()(tag_vlFace* f) const { std::free(f); }
};

// A face object with only its animation state, as loading leaves it.
std::unique_ptr<tag_vlFace, FaceDeleter> animatedFace(int expressions) {
  vlRenderingContext context;
  EXPECT_EQ(vlInit(&context, nullptr), 1);
  // The zero fill matters: weights, pose and pointers that initAnim does not set start at zero,
  // and several tests count on that rest state.
  std::unique_ptr<tag_vlFace, FaceDeleter> f(static_cast<tag_vlFace*>(std::calloc(1, sizeof(tag_vlFace))));
  f->exprCount = expressions;
  initAnim(&f->anim);
  return f;
}

// Turns off the motions that run by themselves, so that a test sees only what it asked for. Other
// ids are not accepted: the bad argument test uses 5 for that.
void switchAllOff(tag_vlFace* f) {
  for (int id : {0, 1, 2, 17, 21, 9, 13}) vlSetAnimParami(f, id, 0);
}

TEST(AnimCurves, EaseAndBlinkCurvesAtTheirEdges) {
  vlRenderingContext context;
  ASSERT_EQ(vlInit(&context, nullptr), 1);
  // Each curve is sampled on both sides of its joints. Kind 0 rises until 80, holds 1 until 90 and
  // fades out by 489; kind 1 holds 0.4 from 100 to 400 and ends at 500; kind 2 dips to 0 at 160
  // between peaks of 0.7 and 0.8 and ends at 650. calTime2 is calTime applied twice.
  struct Case {
    float got, want;
  } cases[] = {
      {calTime(-0.5f), 0.0f}, {calTime(0.0f), 0.0f}, {calTime(0.5f), 0.5f}, {calTime(1.0f), 1.0f},
      {calTime(1.5f), 1.0f}, {calTime(0.25f), 0.5f - 0.5f * std::sqrt(0.5f)},
      {calTime2(0.25f), calTime(0.5f - 0.5f * std::sqrt(0.5f))},
      {blinkCurve(0, 0), 0.0f}, {blinkCurve(0, 79), calTime(79.0f / 80)}, {blinkCurve(0, 80), 1.0f},
      {blinkCurve(0, 89), 1.0f}, {blinkCurve(0, 90), 1.0f},
      {blinkCurve(0, 488), std::exp(-std::pow(398.0f / 400 / 0.3f, 2.0f))}, {blinkCurve(0, 489), 0.0f},
      {blinkCurve(1, 99), 0.4f * calTime(0.99f)}, {blinkCurve(1, 100), 0.4f}, {blinkCurve(1, 399), 0.4f},
      {blinkCurve(1, 400), 0.4f}, {blinkCurve(1, 499), 0.4f * (1 - calTime(0.99f))}, {blinkCurve(1, 500), 0.0f},
      {blinkCurve(2, 80), 0.7f}, {blinkCurve(2, 160), 0.0f}, {blinkCurve(2, 240), 0.8f},
      {blinkCurve(2, 250), 0.8f}, {blinkCurve(2, 649), 0.8f * std::exp(-std::pow(399.0f / 400 / 0.3f, 2.0f))},
      {blinkCurve(2, 650), 0.0f}, {blinkCurve(2, 1023), 0.0f},
  };
  // Just before the cut at 489 the fade is still about 0.000017, so a looser tolerance could not
  // tell it from zero.
  for (size_t k = 0; k < sizeof cases / sizeof cases[0]; ++k)
    EXPECT_NEAR(cases[k].got, cases[k].want, 1e-5) << "case " << k;
}

TEST(Animate, TimeMustAdvance) {
  auto f = animatedFace(9);
  // Time 0 is refused even on a fresh face; later calls need a time strictly greater than the last
  // one accepted.
  EXPECT_EQ(vlAnimate(f.get(), 0), 0);
  EXPECT_EQ(vlAnimate(f.get(), 500), 1);
  EXPECT_EQ(f->anim.last, 500u);
  EXPECT_EQ(vlAnimate(f.get(), 500), 0);
  EXPECT_EQ(vlAnimate(f.get(), 499), 0);
  EXPECT_EQ(vlAnimate(f.get(), 501), 1);
}

TEST(Animate, ExpressionReachesItsTargetAtTheSecondUpdateWithClampedWeights) {
  auto f = animatedFace(9);
  switchAllOff(f.get());
  vlAnimate(f.get(), 1000);
  const float weights[9] = {1.5f, -0.2f, 0.5f, 0, 0, 0, 0, 0, 0};
  // Three inputs are out of range on purpose: 1.5 and the gain of 2 must come out as 1, and -0.2
  // as 0.
  vlExpress(f.get(), 10, weights, 9, 2.0f);
  vlAnimate(f.get(), 1010);  // starts the blend
  EXPECT_FLOAT_EQ(f->anim.exprCur[0], 0.0f);
  // The blend counts from the update at 1010, not from the vlExpress call, so its length of 10 is
  // used up exactly here.
  vlAnimate(f.get(), 1020);
  EXPECT_FLOAT_EQ(f->anim.exprCur[0], 1.0f);
  EXPECT_FLOAT_EQ(f->anim.exprCur[1], 0.0f);
  EXPECT_FLOAT_EQ(f->anim.exprCur[2], 0.5f);
  EXPECT_FLOAT_EQ(f->anim.exprGain.cur, 1.0f);
  // Weight 3 carries the idle term of -0.4 times the gain.
  EXPECT_FLOAT_EQ(f->pose.weights[0], 1.0f);
  EXPECT_FLOAT_EQ(f->pose.weights[3], -0.4f);

  // Half way through a longer blend, eased.
  const float zeros[9] = {};
  vlExpress(f.get(), 100, zeros, 9, 1.0f);
  vlAnimate(f.get(), 1030);
  // The blend started at 1030, so 50 of 100 have passed. The ease curve gives 0.5 at its middle,
  // and the weight is half way from 1 to 0.
  vlAnimate(f.get(), 1080);
  EXPECT_NEAR(f->anim.exprCur[0], 0.5f, 1e-5);
}

TEST(Animate, WeightsBeyondThoseGivenBlendToRestAndAreNeverRead) {
  auto f = animatedFace(40);
  switchAllOff(f.get());
  // Starting away from zero makes the blend to rest visible; a weight left untouched would still
  // read 0.7.
  for (int i = 0; i < 40; ++i) f->anim.exprCur[i] = f->anim.exprTo[i] = 0.7f;
  // The block ends right after weight 31, so a memory checker can catch a read of weight 32, which
  // a larger array would hide.
  std::unique_ptr<float[]> weights(new float[32]);  // exactly what the caller passes
  for (int i = 0; i < 32; ++i) weights[i] = 0.25f;
  vlExpress(f.get(), 10, weights.get(), 32, 1.0f);
  vlAnimate(f.get(), 100);
  vlAnimate(f.get(), 110);
  EXPECT_FLOAT_EQ(f->anim.exprCur[31], 0.25f);
  EXPECT_FLOAT_EQ(f->anim.exprCur[32], 0.0f);
  EXPECT_FLOAT_EQ(f->anim.exprCur[39], 0.0f);
}

TEST(Animate, BadArgumentsSetTheErrorAndChangeNothing) {
  auto f = animatedFace(9);
  const float weights[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
  // A blend of length 0 is refused as a whole, so even the valid weights must not become targets.
  vlExpress(f.get(), 0, weights, 9, 1.0f);
  EXPECT_EQ(vlGetError(), kVlErrParam);
  EXPECT_FLOAT_EQ(f->anim.exprTo[0], 0.0f);
  // The error stays set until cleared, and without this the next check would pass on the old one.
  vlSetError(0);
  vlSetEyeClose(f.get(), 2, 0.5f);
  EXPECT_EQ(vlGetError(), kVlErrParam);
  vlSetError(0);
  vlSetAnimParami(f.get(), 5, 0);
  EXPECT_EQ(vlGetError(), kVlErrParam);
  vlSetEyeClose(f.get(), 1, 1.5f);
  EXPECT_FLOAT_EQ(f->pose.close[1], 1.0f);
  EXPECT_FLOAT_EQ(f->pose.alpha[1][3], 0.343f);
  // Comparisons with NaN are false, so a clamp made of plain comparisons can let it through; here
  // it has to end as 0.
  vlSetEyeClose(f.get(), 0, std::nanf(""));
  EXPECT_FLOAT_EQ(f->pose.close[0], 0.0f);
}

TEST(Animate, WithEverySwitchOffThePoseStaysAtRest) {
  srand48(7);
  auto f = animatedFace(9);
  switchAllOff(f.get());
  for (long t = 1000; t <= 20000; t += 333) vlAnimate(f.get(), t);
  for (int side = 0; side < 2; ++side) {
    EXPECT_FLOAT_EQ(f->pose.look[side][0], 0.0f);
    EXPECT_FLOAT_EQ(f->pose.look[side][1], 0.0f);
    for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(f->pose.blink[side][k], 0.0f);
    // Rest is not all zero: this value stays at 0.7.
    EXPECT_FLOAT_EQ(f->pose.alpha[side][1], 0.7f);
    EXPECT_FLOAT_EQ(f->pose.close[side], 0.0f);
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_FLOAT_EQ(f->pose.rotation[k], 0.0f);
    EXPECT_FLOAT_EQ(f->pose.translation[k], 0.0f);
  }
  EXPECT_FLOAT_EQ(f->pose.weights[4], 0.0f);
}

TEST(Animate, AutonomousMotionRunsWhileSwitchedOn) {
  srand48(7);
  auto f = animatedFace(9);
  float maxBlink = 0, maxTurn = 0;
  // The blink curves last 489 to 650, so a step of 33 samples a blink many times. The maximum over
  // the run is kept because the moment of a blink is random.
  for (long t = 1000; t <= 20000; t += 33) {
    vlAnimate(f.get(), t);
    maxBlink = std::max(maxBlink, f->pose.blink[0][3]);
    maxTurn = std::max(maxTurn, std::fabs(f->pose.rotation[1]));
  }
  EXPECT_GT(maxBlink, 0.3f);
  EXPECT_GT(maxTurn, 0.5f);
  EXPECT_LE(maxTurn, 6.0f);
}

TEST(Animate, BlinkKindWeightsOfZeroDoNotDivideByZero) {
  srand48(3);
  auto f = animatedFace(9);
  // With all weights zero their sum is zero too, and a choice in proportion to them has nothing to
  // divide by. Kind 0 is the expected fallback.
  for (int& w : f->anim.blink.kindWeights) w = 0;
  for (long t = 1000; t <= 5000; t += 100) vlAnimate(f.get(), t);
  EXPECT_EQ(f->anim.blink.kind, 0);
}

}  // namespace
