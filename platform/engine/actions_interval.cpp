/*
 * Changes node properties over time and combines actions into larger ones. The simple actions read
 * the node's state in startWithTarget() and compute each value from that start and t, so rounding
 * does not build up from tick to tick. Sequence, Spawn and Repeat turn their own t into a local
 * progress for their parts and call the parts' startWithTarget(), update() and stop() directly,
 * not step(). A part's call-back may stop the composite in the middle of an update, so they mark a
 * part as finished before its last update and test target_ before going on.
 */
#include "platform/engine/actions_interval.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/node.h"

namespace engine {

namespace {


// Clamps before the cast, since a float outside the range of uint8_t has no defined conversion:
// 200 with a delta of 100 ends at 255, not 300. Fractions are cut off, so 127.5 becomes 127.
uint8_t lerpChannel(uint8_t from, float delta, float t) {
  float v = static_cast<float>(from) + delta * t;
  return static_cast<uint8_t>(std::clamp(v, 0.f, 255.f));
}

}  // namespace

// Moves -----------------------------------------------------------------------

MoveBy* MoveBy::create(float duration, const Vec2& delta) { return autoreleased(new MoveBy(duration, delta)); }

void MoveBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}

void MoveBy::update(float t) {
  if (target_) target_->setPosition(start_ + delta_ * t);
}

MoveTo* MoveTo::create(float duration, const Vec2& position) {
  return autoreleased(new MoveTo(duration, position));
}

void MoveTo::startWithTarget(Node* target) {
  MoveBy::startWithTarget(target);
  // Worked out at the start rather than in create(), so the move begins wherever the node is by
  // then, for example after earlier parts of a sequence.
  delta_ = end_ - start_;
}

JumpBy* JumpBy::create(float duration, const Vec2& delta, float height, int jumps) {
  return autoreleased(new JumpBy(duration, delta, height, jumps));
}

void JumpBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getPosition();
}

void JumpBy::update(float t) {
  if (!target_) return;
  // The fraction of the current jump. With 2 jumps, t = 0.25 gives f = 0.5, and 4 * f * (1 - f) is
  // 1, the full height. At t = 1 a whole number of jumps gives f = 0, so the node lands exactly on
  // start plus delta.
  float f = std::fmod(t * static_cast<float>(jumps_), 1.f);
  float y = height_ * 4.f * f * (1.f - f) + delta_.y * t;
  target_->setPosition(Vec2(start_.x + delta_.x * t, start_.y + y));
}

JumpTo* JumpTo::create(float duration, const Vec2& position, float height, int jumps) {
  return autoreleased(new JumpTo(duration, position, height, jumps));
}

void JumpTo::startWithTarget(Node* target) {
  JumpBy::startWithTarget(target);
  delta_ = end_ - start_;
}

// Scale and rotation ------------------------------------------------------------

ScaleTo* ScaleTo::create(float duration, float scale) { return autoreleased(new ScaleTo(duration, scale, scale)); }

ScaleTo* ScaleTo::create(float duration, float scaleX, float scaleY) {
  return autoreleased(new ScaleTo(duration, scaleX, scaleY));
}

void ScaleTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  startX_ = target->getScaleX();
  startY_ = target->getScaleY();
}

void ScaleTo::update(float t) {
  if (!target_) return;
  target_->setScaleX(startX_ + (endX_ - startX_) * t);
  target_->setScaleY(startY_ + (endY_ - startY_) * t);
}

ScaleBy* ScaleBy::create(float duration, float scale) { return autoreleased(new ScaleBy(duration, scale, scale)); }

ScaleBy* ScaleBy::create(float duration, float scaleX, float scaleY) {
  return autoreleased(new ScaleBy(duration, scaleX, scaleY));
}

void ScaleBy::startWithTarget(Node* target) {
  ScaleTo::startWithTarget(target);
  // The factors apply to the scale found at the start: from 2 with a factor of 1.5 the end is 3.
  // Running the action again multiplies again.
  endX_ = startX_ * byX_;
  endY_ = startY_ * byY_;
}

RotateBy* RotateBy::create(float duration, float degrees) { return autoreleased(new RotateBy(duration, degrees)); }

void RotateBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getRotation();
}

void RotateBy::update(float t) {
  if (target_) target_->setRotation(start_ + angle_ * t);
}

RotateTo* RotateTo::create(float duration, float degrees) { return autoreleased(new RotateTo(duration, degrees)); }

void RotateTo::startWithTarget(Node* target) {
  RotateBy::startWithTarget(target);
  // Takes the shorter way round. From 350 to 10 the difference is -340, which becomes +20, so the
  // node turns 20 degrees forward and ends at 370. A difference of exactly 180 either way is kept
  // as it is.
  float d = std::fmod(end_ - start_, 360.f);
  if (d > 180.f) d -= 360.f;
  if (d < -180.f) d += 360.f;
  angle_ = d;
}

// Opacity, colour, visibility -----------------------------------------------------

FadeTo* FadeTo::create(float duration, uint8_t opacity) { return autoreleased(new FadeTo(duration, opacity)); }

void FadeTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getOpacity();
}

void FadeTo::update(float t) {
  // The subtraction is done in float, so a fade from 255 to 0 has a delta of -255.
  if (target_) target_->setOpacity(lerpChannel(start_, static_cast<float>(end_) - start_, t));
}

FadeIn* FadeIn::create(float duration) { return autoreleased(new FadeIn(duration)); }
FadeOut* FadeOut::create(float duration) { return autoreleased(new FadeOut(duration)); }

TintTo* TintTo::create(float duration, uint8_t red, uint8_t green, uint8_t blue) {
  return autoreleased(new TintTo(duration, Color3B(red, green, blue)));
}

void TintTo::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getColor();
}

void TintTo::update(float t) {
  if (!target_) return;
  target_->setColor(Color3B(lerpChannel(start_.r, static_cast<float>(end_.r) - start_.r, t),
                            lerpChannel(start_.g, static_cast<float>(end_.g) - start_.g, t),
                            lerpChannel(start_.b, static_cast<float>(end_.b) - start_.b, t)));
}

TintBy* TintBy::create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue) {
  return autoreleased(new TintBy(duration, deltaRed, deltaGreen, deltaBlue));
}

// The deltas count from the colour at the start; sums outside 0 to 255 are held at the limit by
// lerpChannel().
void TintBy::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  start_ = target->getColor();
}

void TintBy::update(float t) {
  if (!target_) return;
  target_->setColor(Color3B(lerpChannel(start_.r, deltaR_, t), lerpChannel(start_.g, deltaG_, t),
                            lerpChannel(start_.b, deltaB_, t)));
}

// At least one blink, since with 0 the fraction in update() would stay 0 and the node would never
// be hidden.
Blink* Blink::create(float duration, int blinks) { return autoreleased(new Blink(duration, std::max(1, blinks))); }

void Blink::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  originalVisible_ = target->isVisible();
}

void Blink::update(float t) {
  if (!target_) return;
  // Each blink shows the node for its first half and hides it for the second: with 2 blinks, t =
  // 0.3 gives f = 0.6, hidden.
  float f = std::fmod(t * static_cast<float>(blinks_), 1.f);
  target_->setVisible(f < 0.5f);
}

void Blink::stop() {
  // Must run before the base stop() clears target_. It also covers a blink that is removed while
  // the node is hidden.
  if (target_) target_->setVisible(originalVisible_);
  ActionInterval::stop();
}

DelayTime* DelayTime::create(float duration) { return autoreleased(new DelayTime(duration)); }

// Composites ----------------------------------------------------------------------

namespace {
// Nulls are dropped wherever they stand and do not end the list. If nothing is left, Sequence and
// Spawn return null from create().
std::vector<FiniteTimeAction*> withoutNulls(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> kept;
  for (FiniteTimeAction* action : actions)
    if (action) kept.push_back(action);
  return kept;
}
}  // namespace

Sequence* Sequence::create(std::initializer_list<FiniteTimeAction*> actions) {
  return create(std::vector<FiniteTimeAction*>(actions));
}

Sequence* Sequence::create(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> kept = withoutNulls(actions);
  if (kept.empty()) return nullptr;
  float duration = 0.f;
  for (FiniteTimeAction* action : kept) duration += action->getDuration();
  return autoreleased(new Sequence(kept, duration));
}

Sequence::Sequence(const std::vector<FiniteTimeAction*>& actions, float duration)
    : ActionInterval(duration) {
  float start = 0.f;
  for (FiniteTimeAction* action : actions) {
    actions_.emplace_back(action);
    // Each part's begin time is the sum of the durations before it: parts of 1, 0 and 1 seconds
    // begin at 0, 1 and 1.
    starts_.push_back(start);
    start += action->getDuration();
  }
}

void Sequence::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  // Parts are not started here but when update() reaches them, so each records the state its
  // predecessor left behind.
  next_ = 0;
  currentStarted_ = false;
}

// Finishes every part whose end has been reached, then gives the current one its share. With parts
// of 1, 0 and 1 seconds, t = 0.5 makes now 1: the first part ends, the zero-length one runs in the
// same call, and the third starts at progress 0.
void Sequence::update(float t) {
  const float now = t * duration_;
  // A part's call-back may stop this sequence (target_ becomes null).
  while (next_ < actions_.size() && target_) {
    FiniteTimeAction* action = actions_[next_].get();
    if (!currentStarted_) {
      action->startWithTarget(target_);
      currentStarted_ = true;
    }
    const float begin = starts_[next_];
    const float length = action->getDuration();
    // The test on t finishes all remaining parts at the end, even if rounding leaves now just
    // short of the last end time.
    if (t >= 1.f || now >= begin + length) {
      // Moved on before update(), so if the part's call-back stops the sequence, Sequence::stop()
      // does not stop this part too; the call below does.
      currentStarted_ = false;
      ++next_;
      action->update(1.f);
      action->stop();
      continue;
    }
    action->update(length > 0.f ? (now - begin) / length : 1.f);
    break;
  }
}

void Sequence::stop() {
  // Only the current part can be running: earlier ones were stopped as they finished, later ones
  // have not started.
  if (currentStarted_ && next_ < actions_.size()) actions_[next_]->stop();
  currentStarted_ = false;
  ActionInterval::stop();
}

Spawn* Spawn::create(std::initializer_list<FiniteTimeAction*> actions) {
  return create(std::vector<FiniteTimeAction*>(actions));
}

Spawn* Spawn::create(const std::vector<FiniteTimeAction*>& actions) {
  std::vector<FiniteTimeAction*> kept = withoutNulls(actions);
  if (kept.empty()) return nullptr;
  float duration = 0.f;
  // The longest part sets the length; shorter ones finish early.
  for (FiniteTimeAction* action : kept) duration = std::max(duration, action->getDuration());
  return autoreleased(new Spawn(kept, duration));
}

Spawn::Spawn(const std::vector<FiniteTimeAction*>& actions, float duration)
    : ActionInterval(duration) {
  for (FiniteTimeAction* action : actions) actions_.emplace_back(action);
  finished_.assign(actions_.size(), false);
}

void Spawn::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  finished_.assign(actions_.size(), false);
  // All parts start together, so each records the node's state before any of them has changed it.
  for (auto& action : actions_) action->startWithTarget(target);
}

void Spawn::update(float t) {
  const float now = t * duration_;
  for (size_t i = 0; i < actions_.size() && target_; ++i) {
    if (finished_[i]) continue;
    FiniteTimeAction* action = actions_[i].get();
    const float length = action->getDuration();
    // With parts of 1 and 2 seconds, t = 0.75 makes now 1.5: the first gets 1 and the second 0.75.
    // A zero-length part gets 1 at once, which also avoids dividing by 0.
    const float local = (t >= 1.f || length <= 0.f) ? 1.f : std::min(1.f, now / length);
    // Set before update(), so a stop() from the call-back passes over this part and it is stopped
    // once, below.
    if (local >= 1.f) finished_[i] = true;
    action->update(local);
    if (finished_[i]) action->stop();
  }
}

void Spawn::stop() {
  for (size_t i = 0; i < actions_.size(); ++i) {
    if (!finished_[i]) actions_[i]->stop();
    finished_[i] = true;
  }
  ActionInterval::stop();
}

Repeat* Repeat::create(FiniteTimeAction* action, unsigned times) {
  if (!action) return nullptr;
  return autoreleased(new Repeat(action, times));
}

// The length is fixed here from the inner duration: 0.5 seconds 4 times makes 2 seconds.
Repeat::Repeat(FiniteTimeAction* action, unsigned times)
    : ActionInterval(action->getDuration() * static_cast<float>(times)), inner_(action),
      times_(times) {}

void Repeat::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  completed_ = 0;
  innerStarted_ = false;
}

void Repeat::update(float t) {
  // Progress counted in passes. With 4 times, t = 0.3 gives 1.2: the first pass is completed if it
  // was not yet, and the second stands at 0.2.
  const float passes = t * static_cast<float>(times_);
  while (completed_ < times_ && target_) {
    if (!innerStarted_) {
      // Started anew for each pass from the state the last one left, so a repeated MoveBy keeps
      // moving on.
      inner_->startWithTarget(target_);
      innerStarted_ = true;
    }
    // At t = 1 all passes still due run in this call, as happens on the first step when the inner
    // duration is 0. With times 0 the loop never runs.
    if (t >= 1.f || passes >= static_cast<float>(completed_ + 1)) {
      innerStarted_ = false;
      ++completed_;
      inner_->update(1.f);
      inner_->stop();
      continue;
    }
    inner_->update(passes - static_cast<float>(completed_));
    break;
  }
}

void Repeat::stop() {
  // Between passes the inner action is already stopped, so it is stopped here only when a pass is
  // under way.
  if (innerStarted_) inner_->stop();
  innerStarted_ = false;
  ActionInterval::stop();
}

}  // namespace engine
