/*
 * Wraps an interval action and bends its progress. The wrapper takes the inner action's duration
 * and does the timekeeping; its update() sends t through the subclass's ease() and hands the
 * result straight to the inner update(). The inner step() is never called from here, so the inner
 * elapsed time stays at 0 after the start.
 */
#include "platform/engine/actions_ease.h"

#include <cmath>

namespace engine {

namespace {
constexpr float kPi = 3.14159265358979323846f;
}  // namespace

// Reads the duration from the action at once, so action must not be null; the create functions
// return null before getting here.
ActionEase::ActionEase(ActionInterval* action)
    : ActionInterval(action->getDuration()), inner_(action) {}

void ActionEase::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  inner_->startWithTarget(target);
}

void ActionEase::stop() {
  inner_->stop();
  ActionInterval::stop();
}

void ActionEase::update(float t) { inner_->update(ease(t)); }

EaseIn* EaseIn::create(ActionInterval* action, float rate) {
  return action ? autoreleased(new EaseIn(action, rate)) : nullptr;
}
// With rate 2, t = 0.5 gives 0.25: a slow start.
float EaseIn::ease(float t) const { return std::pow(t, rate_); }

EaseOut* EaseOut::create(ActionInterval* action, float rate) {
  return action ? autoreleased(new EaseOut(action, rate)) : nullptr;
}
float EaseOut::ease(float t) const { return std::pow(t, 1.f / rate_); }

EaseInOut* EaseInOut::create(ActionInterval* action, float rate) {
  return action ? autoreleased(new EaseInOut(action, rate)) : nullptr;
}
// Two mirrored halves that meet at 0.5. With rate 2, t = 0.25 gives 0.125 and t = 0.75 gives
// 0.875.
float EaseInOut::ease(float t) const {
  float u = t * 2.f;
  if (u < 1.f) return 0.5f * std::pow(u, rate_);
  return 1.f - 0.5f * std::pow(2.f - u, rate_);
}

EaseElasticOut* EaseElasticOut::create(ActionInterval* action, float period) {
  return action ? autoreleased(new EaseElasticOut(action, period)) : nullptr;
}
float EaseElasticOut::ease(float t) const {
  // The ends are pinned because the formula misses 1 slightly: with period 0.3 it gives about
  // 1.0005 at t = 1.
  if (t <= 0.f || t >= 1.f) return t <= 0.f ? 0.f : 1.f;
  // A quarter-period shift puts the sine at -1 for t = 0, so the curve leaves from 0.
  float s = period_ / 4.f;
  return std::pow(2.f, -10.f * t) * std::sin((t - s) * kPi * 2.f / period_) + 1.f;
}

EaseBounceOut* EaseBounceOut::create(ActionInterval* action) {
  return action ? autoreleased(new EaseBounceOut(action)) : nullptr;
}
float EaseBounceOut::ease(float t) const {
  if (t < 1.f / 2.75f) return 7.5625f * t * t;
  if (t < 2.f / 2.75f) {
    // Moves t to the centre of the arc: 0.5 becomes about -0.045, and the result is about 0.766.
    t -= 1.5f / 2.75f;
    return 7.5625f * t * t + 0.75f;
  }
  if (t < 2.5f / 2.75f) {
    t -= 2.25f / 2.75f;
    return 7.5625f * t * t + 0.9375f;
  }
  t -= 2.625f / 2.75f;
  return 7.5625f * t * t + 0.984375f;
}

EaseBackOut* EaseBackOut::create(ActionInterval* action) {
  return action ? autoreleased(new EaseBackOut(action)) : nullptr;
}
// Goes past 1 before settling: t = 0.5 gives about 1.088, so an inner move runs beyond its end and
// comes back.
float EaseBackOut::ease(float t) const {
  const float overshoot = 1.70158f;
  float u = t - 1.f;
  return u * u * ((overshoot + 1.f) * u + overshoot) + 1.f;
}

}  // namespace engine
