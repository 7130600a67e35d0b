// Animation engine: blends, autonomous motions and the pose (anim.h).
// Random draws come from the process-wide lrand48 generator.
#include "facekit/playback/anim.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/playback/face.h"
#include "facekit/playback/render_context.h"

namespace velmora {
namespace {

// Moves a face's motion state to a given time and turns it into the pose that drawing reads.
// vlAnimate runs the steps in a fixed order, because the look step sets the lid floor used by the
// blink and the blink yields the dip used by the sway; writePose then combines the results. The
// blink steps read a shared curve table that initAnimEng must fill first, or blinks stay flat.
// vlExpress and vlSetAnimParami change targets and switches that the next update picks up, while
// vlSetNeckRot and vlSetEyeClose write straight into the pose.
float g_blinkCurves[kBlinkKinds][kBlinkCurveLength];

// One alpha per eyelid pass, each 0.7 times the one before.
constexpr float kPassAlphas[4] = {1.0f, 0.7f, 0.49f, 0.343f};
constexpr float kIdleRates[kIdlePhases] = {3.5f, 3.5f, 2.7f, 2.3f, 1.9f, 3.0f, 4.7f};
constexpr float kDegree = float(M_PI) / 180.0f;

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

float decay(int j) {
  const float s = float(j) / 400.0f / 0.3f;
  return std::exp(-s * s);
}

// The blend's fraction at t, or -1 when it is over (values take their targets).
float blendFraction(vlBlendTimer* b, long t) {
  // Start 0 marks a blend that has not begun, so its time counts from the first update after it
  // was set. A real start is never 0, since vlAnimate refuses t = 0.
  if (b->start == 0) {
    b->start = t;
    b->elapsed = 0;
  } else {
    b->elapsed = int(t - b->start);
  }
  // The strict comparison also covers a duration of 0: 0 < 0 fails, so the blend counts as over
  // and nothing is divided by 0.
  return b->elapsed < b->duration ? float(b->elapsed) / float(b->duration) : -1.0f;
}

void blendValues(vlBlendValue* v, int n, float e) {
  for (int k = 0; k < n; ++k) v[k].cur = e < 0.0f ? v[k].to : v[k].from + e * (v[k].to - v[k].from);
}

// The -1 must bypass calTime, which would clamp it to 0 and throw a finished blend back to its
// starting values.
float eased(float fraction) { return fraction < 0.0f ? -1.0f : calTime(fraction); }

float stepGain(vlAnimData* a, long t) {
  // Inside the window the gain is linear: from 1 to 0 over 500 ms gives 0.5 after 250 ms. The
  // duration is tested before it is used as a divisor.
  if (t >= a->gainStart && a->gainDuration != 0 && t - a->gainStart <= a->gainDuration)
    return a->gainFrom + float(t - a->gainStart) / float(a->gainDuration) * (a->gainTo - a->gainFrom);
  a->gainFrom = a->gainTo;
  return a->gainTo;
}

void stepHeadChannel(vlHeadChannel* c, long t, float G) {
  // The elapsed time tested here was stored by the previous update. A channel switched off draws
  // no new target; its fraction stops at 1 and it rests at the last one.
  if (c->elapsed >= c->duration && c->on == 1) {
    c->start = t;
    c->elapsed = 0;
    // The old target becomes the new start before a target is drawn, which keeps the motion
    // continuous.
    c->from = c->to;
    // 600 to 2070 ms in steps of 30, before the period gain.
    c->duration = int(float((lrand48() % 50) * 30 + 600) * c->periodGain);
    // The draw spans -amplitude to 0.98 * amplitude, so -6 to 5.88 for the default 6.
    c->to = 2.0f * c->amplitude * (float(lrand48() % 100) * 0.01f - 0.5f);
  } else {
    c->elapsed = int(t - c->start);
  }
  float value = c->value;
  if (c->duration >= 1) {
    const float f = std::min(1.0f, float(c->elapsed) / float(c->duration));
    value = c->from + (c->to - c->from) * (c->easing == 1 ? calTime(f) : calTime2(f));
  }
  c->value = G * value;
}

void stepLook(vlAnimData* a, long t) {
  // The look values move linearly while the motion factor below is eased, both on the same timer.
  // Asking the timer twice with the same t gives the same fraction.
  blendValues(a->look, 4, blendFraction(&a->lookTimer, t));
  vlBlendValue* m = &a->motion;
  const float e = eased(blendFraction(&a->lookTimer, t));
  m->cur = e < 0.0f ? m->to : m->from + e * (m->to - m->from);
  const float leanX = a->look[2].cur;
  // A negative lean sets the least lid closure that stepBlinkValues allows: -10 gives 0.375. A
  // positive lean feeds lookUp, which writePose adds to weight 2.
  if (leanX <= 0.0f) a->lidFloor = -0.0375f * leanX;
  else {
    a->lidFloor = 0.0f;
    a->lookUp = 0.1f * leanX;
  }
}

// Returns true when a new blink starts; *kick when the sway is kicked.
bool triggerBlink(vlAnimData* a, long t, bool* kick) {
  *kick = false;
  // As in the head channels, the test uses the elapsed time of the previous update.
  if (!(a->blink.elapsed >= a->blink.interval && a->blink.on == 1)) {
    a->blink.elapsed = int(t - a->blink.start);
    return false;
  }
  a->blink.start = t;
  a->blink.elapsed = 0;
  // Between 0.5 and 1. Draws above 0.625 are capped, so more than a third of them give full depth.
  // Curve kind 0 alone uses it.
  a->blink.amplitude = std::min(1.0f, 0.5f + 0.8f * float(double(lrand48()) / 2147483647.0));
  a->blink.interval = int(float((lrand48() % 50) * 30 + 1200) * a->blink.intervalGain);
  const long r = lrand48();
  const int* w = a->blink.kindWeights;
  const int total = w[0] + w[1] + w[2];
  // With weights 5, 1, 1 the picks 0 to 4 give kind 0, 5 gives kind 1 and 6 gives kind 2. A total
  // of 0 or less falls back to kind 0 and avoids a remainder by 0. The same draw r also decides
  // the kick.
  const long pick = total > 0 ? r % total : 0;
  a->blink.kind = total <= 0 || pick < w[0] ? 0 : (pick < w[0] + w[1] ? 1 : 2);
  *kick = r % 5 < 3;
  return true;
}

// Maps time since the blink began to a curve index. For kind 1 the times 200 to 1000 all read
// index 200, which stretches the half-closed hold by 800 ms; 1100 then reads index 300. Later
// times end at the last index, where the curves are 0.
int blinkTime(long ms, int kind) {
  if (kind == 1) {
    if (ms > 1000) ms -= 800;
    else if (ms >= 200) ms = 200;
  }
  return int(std::clamp(ms, 0L, long(kBlinkCurveLength - 1)));
}

// Returns the dip (the half-close blink's depth).
float stepBlinkValues(vlAnimData* a, long t, float G) {
  const int kind = a->blink.kind;
  const int e = blinkTime(t - a->blink.start, kind);
  // For a blink that has just begun, the last update lies before its start and the clamp makes
  // this 0.
  const int p = blinkTime(long(a->last) - a->blink.start, kind);
  const int D = e - p;
  for (int k = 1; k <= 4; ++k) {
    // Samples four moments between the last update and this one, oldest first: from 40 to 80 ms it
    // reads 50, 60, 70 and 80. drawEyelids draws one pass per sample.
    float c = g_blinkCurves[kind][std::clamp(p + D * k / 4, 0, kBlinkCurveLength - 1)];
    if (kind == 0) c *= a->blink.amplitude;
    a->blink.values[k - 1] = G * a->blink.gain * std::max(c, a->lidFloor);
    a->blink.alphas[k - 1] = kPassAlphas[k - 1];
  }
  return a->blink.on && kind == 1 ? a->blink.values[3] : 0.0f;
}

float swayStep() { return float(lrand48() % 21 - 10); }

void stepHeadSway(vlAnimData* a, long t, bool newBlink, bool kick, float dip, float G, bool lean) {
  auto& s = a->sway;
  if (newBlink) {
    s.start = t;
    // A kick replaces the sway offset, by up to 0.05 in x and 0.01 in y; the timed drift further
    // down adds to it instead.
    if (kick && s.on) {
      s.x = swayStep() * 0.005f;
      s.y = swayStep() * 0.001f;
    }
  }
  s.elapsed = int(t - s.start);
  if (s.elapsed >= s.interval && s.on) {
    s.x += swayStep() * 0.002f;
    s.y += swayStep() * 0.0006f;
    s.start = t;
    // 630 ms for a period of 1.
    s.interval = int(s.period * 30.0f * 21.0f);
    s.x = std::clamp(s.x, -s.maxX, s.maxX);
    s.y = std::clamp(s.y, -s.maxY, s.maxY);
  }
  // The largest change of x in one update. The excess is dropped, not carried over: from 0, a kick
  // of 0.05 ends at 0.02, or at 0.01 while the face leans.
  float h = std::min(s.maxX, 0.02f);
  if (lean) h *= 0.5f;
  // Set after the maxY clamp, so the dip is not bound by it: a dip of 0.4 gives -0.028.
  if (dip > 0.0f) s.y = -0.07f * dip;
  s.x = std::clamp(s.x, s.smoothX - h, s.smoothX + h);
  s.smoothX = std::clamp(s.x, -0.1f, 0.1f);
  s.outX = G * s.smoothX;
  s.outY = G * s.y;
}

void stepIdle(vlAnimData* a, long t, float G) {
  auto& d = a->idle;
  const float* p = d.phase;
  auto s = [&](int k) { return std::sin(p[k] * kDegree); };
  // With the initial phases of -90 degrees and gains of 1, weights 0, 1, 2 and 4 start at 0 and
  // weight 3 at -0.4.
  d.weight[0] = (G * s(2) * 0.3f + 0.3f) * G * d.multiplier[0];
  d.weight[1] = (G * s(3) * 0.3f + 0.3f) * G * d.multiplier[1];
  d.weight[2] = G * calTime((s(5) + s(6)) * 0.3f + 0.1f) * G * d.multiplier[2];
  d.weight[3] = (G * (s(1) + s(4)) * 0.25f + 0.1f) * G * d.multiplier[3];
  d.weight[4] = (G * s(0) * 0.5f + 0.5f) * G * d.multiplier[4];
  // Switching idle off freezes the phases, not the weights, so the face holds its current idle
  // shape.
  if (d.on != 1) return;
  // Rates are degrees per 30 ms; 3.5 makes a full turn in about 3.1 seconds at scale 1.
  const float dt = float(t - long(a->last)) / 30.0f;
  for (int k = 0; k < kIdlePhases; ++k) {
    d.phase[k] += dt * kIdleRates[k] / d.scale[k == 0 ? 0 : 1];
    if (d.phase[k] >= 360.0f) d.phase[k] -= 360.0f;
  }
}

void stepBlends(vlAnimData* a, long t, int count) {
  blendValues(a->neck, 4, eased(blendFraction(&a->neckTimer, t)));
  const float e = eased(blendFraction(&a->exprTimer, t));
  for (int i = 0; i < count; ++i)
    a->exprCur[i] = e < 0.0f ? a->exprTo[i] : a->exprFrom[i] + e * (a->exprTo[i] - a->exprFrom[i]);
  blendValues(&a->exprGain, 1, e);
  const float c = eased(blendFraction(&a->closeTimer, t));
  a->closeCur = c < 0.0f ? a->closeTo : a->closeFrom + c * (a->closeTo - a->closeFrom);
  a->open = 1.0f - a->closeCur;
}

void writePose(tag_vlFace* f) {
  vlAnimData* a = &f->anim;
  vlPose* pose = &f->pose;
  for (int side = 0; side < 2; ++side) {
    pose->look[side][0] = a->look[0].cur + a->sway.outX;
    pose->look[side][1] = a->look[1].cur + a->sway.outY;
    for (int k = 0; k < 4; ++k) {
      pose->blink[side][k] = a->blink.values[k];
      pose->alpha[side][k] = a->blink.alphas[k];
    }
    pose->close[side] = a->closeCur;
  }
  for (int k = 0; k < 3; ++k) pose->translation[k] = a->shift[k].cur;
  const float m = a->motion.cur, hg = a->neck[3].cur;
  const float lean[3] = {a->look[2].cur, a->look[3].cur, a->leanZ};
  // The motion factor scales the neck and the random head motion but not the lean: lean 0, neck
  // 10, gain 1, head 3 and motion 0.5 give 6.5.
  for (int k = 0; k < 3; ++k) pose->rotation[k] = lean[k] + (a->neck[k].cur + hg * a->head[k].value) * m;
  const int n = f->exprCount;
  for (int i = 0; i < n; ++i) pose->weights[i] = a->exprCur[i] + a->exprGain.cur * a->idle.weight[i];
  // Replaces the sum made above, so expression 4 follows the idle motion alone while this switch
  // is on.
  if (a->idle.weight4On && n > 4) pose->weights[4] = a->idle.weight[4];
  if (n > 2) pose->weights[2] = a->lookUp + m * pose->weights[2];
  for (int i = 5; i <= 7 && i < n; ++i)
    pose->weights[i] = a->speechMouth[i - 5] + a->speechGain * pose->weights[i];
  // Closes the remaining opening by the weight, so closure 0.5 and weight 0.5 give 0.75, and
  // values within 0..1 stay there.
  if (n > 8) pose->weights[8] = a->closeCur + (1.0f - a->closeCur) * pose->weights[8];
}

}  // namespace

float calTime(float x) {
  if (x > 1.0f) return 1.0f;
  if (x < 0.0f) return 0.0f;
  return 0.5f + 0.5f * std::sin((180.0f * x - 90.0f) * kDegree);
}

// Easing twice flattens both ends further: 0.25 gives about 0.15 with calTime and 0.05 here.
float calTime2(float x) { return calTime(calTime(x)); }

void initAnimEng() {
  float(*c)[kBlinkCurveLength] = g_blinkCurves;
  // The zeroed tail means an open eye once a curve has run out.
  std::memset(g_blinkCurves, 0, sizeof g_blinkCurves);
  for (int i = 0; i < 80; ++i) c[0][i] = calTime(float(i) / 80.0f);
  for (int i = 80; i < 90; ++i) c[0][i] = 1.0f;
  for (int j = 0; j <= 398; ++j) c[0][90 + j] = decay(j);
  // Kind 1 closes to 0.4, holds and reopens; blinkTime lengthens the hold.
  for (int i = 0; i < 100; ++i) c[1][i] = 0.4f * calTime(float(i) / 100.0f);
  for (int i = 100; i < 400; ++i) c[1][i] = 0.4f;
  for (int i = 0; i < 100; ++i) c[1][400 + i] = 0.4f * (1.0f - calTime(float(i) / 100.0f));
  // Kind 2 is a double blink: up to 0.7 and back in 160 ms, then up to 0.8 with a slow fall.
  for (int i = 0; i < 80; ++i) {
    c[2][i] = 0.7f * calTime(float(i) / 80.0f);
    c[2][80 + i] = 0.7f * (1.0f - calTime(float(i) / 80.0f));
    c[2][160 + i] = 0.8f * calTime(float(i) / 80.0f);
  }
  for (int i = 240; i < 250; ++i) c[2][i] = 0.8f;
  for (int j = 0; j < 400; ++j) c[2][250 + j] = 0.8f * decay(j);
}

float blinkCurve(int kind, int ms) {
  if (kind < 0 || kind >= kBlinkKinds || ms < 0 || ms >= kBlinkCurveLength) return 0.0f;
  return g_blinkCurves[kind][ms];
}

// Leaves timers, intervals and most values alone, so it expects a zeroed struct. Zero durations
// then count as finished blends, and the zero intervals start a blink and new head targets at the
// first update.
int initAnim(vlAnimData* a) {
  a->gainFrom = a->gainTo = 1.0f;
  a->last = 0;
  for (int k = 0; k < 3; ++k) {
    a->head[k].on = 1;
    a->head[k].amplitude = 6.0f;
    a->head[k].periodGain = 1.0f;
    a->head[k].easing = k == 0 ? 2 : 1;
  }
  a->blink.on = 1;
  a->blink.intervalGain = 1.0f;
  a->blink.kindWeights[0] = 5, a->blink.kindWeights[1] = 1, a->blink.kindWeights[2] = 1;
  a->blink.gain = 1.0f;
  a->sway.on = 1;
  a->sway.maxX = 0.1f, a->sway.maxY = 0.05f, a->sway.period = 1.0f;
  a->idle.on = 1, a->idle.weight4On = 1;
  for (int k = 0; k < kMaxExpressions; ++k) a->idle.phase[k] = -90.0f, a->idle.multiplier[k] = 1.0f;
  a->idle.scale[0] = a->idle.scale[1] = 1.0f;
  a->neck[3].cur = a->neck[3].to = 1.0f;
  a->motion.cur = a->motion.to = 1.0f;
  a->exprGain.cur = a->exprGain.to = 1.0f;
  a->speechGain = 1.0f;
  a->speechState = 0;
  std::memset(a->speechMouth, 0, sizeof a->speechMouth);
  return 1;
}

int vlAnimate(tag_vlFace* face, long t) {
  vlAnimData* a = &face->anim;
  if (!(static_cast<unsigned long>(t) > a->last)) return 0;
  // On the first update this makes the time step 0, so the idle phases do not leap by the whole of
  // t.
  if (a->last == 0) a->last = static_cast<unsigned long>(t);
  const float G = stepGain(a, t);
  blendValues(a->shift, 4, eased(blendFraction(&a->shiftTimer, t)));
  for (vlHeadChannel& c : a->head) stepHeadChannel(&c, t, G);
  stepLook(a, t);
  bool kick = false;
  const bool newBlink = triggerBlink(a, t, &kick);
  const float dip = stepBlinkValues(a, t, G);
  const bool lean = a->look[2].cur != 0.0f || a->look[3].cur != 0.0f;
  stepHeadSway(a, t, newBlink, kick, dip, G, lean);
  stepIdle(a, t, G);
  stepBlends(a, t, face->exprCount);
  writePose(face);
  // Stored last because the blink and idle steps need the previous update's time.
  a->last = static_cast<unsigned long>(t);
  return 1;
}

void vlSetAnimParami(tag_vlFace* face, int id, int value) {
  vlAnimData* a = &face->anim;
  switch (id) {
    case kAnimHeadA:
    case kAnimHeadB:
    // The three head ids double as indices into the head array.
    case kAnimHeadC: a->head[id].on = value; break;
    case kAnimBlink: a->blink.on = value; break;
    case kAnimEyeSway: a->sway.on = value; break;
    case kAnimIdle: a->idle.on = value; break;
    case kAnimWeight4: a->idle.weight4On = value; break;
    default: vlSetError(kVlErrParam); break;
  }
}

void vlExpress(tag_vlFace* face, int durationMs, const float* weights, int count, float gain) {
  if (durationMs < 1 || count < 0 || (count > 0 && !weights)) {
    vlSetError(kVlErrParam);
    return;
  }
  vlAnimData* a = &face->anim;
  for (int i = 0; i < face->exprCount; ++i) {
    a->exprTo[i] = i < count ? clamp01(weights[i]) : 0.0f;
    // Starting from the current values lets a new expression interrupt a running blend without a
    // jump.
    a->exprFrom[i] = a->exprCur[i];
  }
  a->exprTimer.start = 0;
  a->exprTimer.elapsed = 0;
  a->exprTimer.duration = durationMs;
  a->exprGain.to = clamp01(gain);
  a->exprGain.from = a->exprGain.cur;
}

// The next successful vlAnimate overwrites this rotation, so call it between the update and the
// draw.
void vlSetNeckRot(tag_vlFace* face, const float rotation[3]) {
  for (int k = 0; k < 3; ++k) face->pose.rotation[k] = rotation[k];
}

void vlSetEyeClose(tag_vlFace* face, int side, float value) {
  if (side != 0 && side != 1) {
    vlSetError(kVlErrParam);
    return;
  }
  // Goes to the pose alone, not to the animator's closure, so it lasts until the next successful
  // vlAnimate.
  face->pose.close[side] = clamp01(value);
  for (int k = 0; k < 4; ++k) face->pose.alpha[side][k] = kPassAlphas[k];
}

}  // namespace velmora
