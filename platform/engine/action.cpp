/*
 * Drives the basic life of an action: bind to a node, take steps, unbind. ActionInterval::step
 * turns elapsed time into a progress value for update(), and ActionInstant::step calls update()
 * once. RepeatForever passes each tick to its inner action and restarts that whenever a pass ends.
 * startWithTarget() must come before step(), since it resets the elapsed time or the done flag.
 */
#include "platform/engine/action.h"

#include <algorithm>

namespace engine {

void Action::startWithTarget(Node* target) { target_ = target; }
void Action::stop() { target_ = nullptr; }
void Action::update(float) {}

void ActionInterval::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  elapsed_ = 0.f;
}

void ActionInterval::step(float dt) {
  // A negative dt counts as 0. The sum is not capped at the duration, because RepeatForever reads
  // the excess.
  elapsed_ += std::max(0.f, dt);
  update(duration_ > 0.f ? std::min(1.f, elapsed_ / duration_) : 1.f);
}

void ActionInstant::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  done_ = false;
}

void ActionInstant::step(float) {
  if (done_) return;
  // Set before update(), so a call-back that steps this action again does not fire it twice.
  done_ = true;
  update(1.f);
}

RepeatForever* RepeatForever::create(ActionInterval* action) {
  if (!action) return nullptr;
  return autoreleased(new RepeatForever(action));
}

void RepeatForever::startWithTarget(Node* target) {
  Action::startWithTarget(target);
  inner_->startWithTarget(target);
}

void RepeatForever::stop() {
  inner_->stop();
  Action::stop();
}

void RepeatForever::step(float dt) {
  // Kept because a call-back in the inner action may stop this one and clear target_, which ends
  // the loop.
  Node* target = target_;
  inner_->step(dt);
  // A pass of length zero runs once per tick; longer passes carry the time
  // they overran into the next one.
  while (target_ == target && target && inner_->isDone()) {
    // With a duration of 0.5 and dt 1.3, over is 0.8, then 0.3: two passes finish and the third
    // stands at 0.3.
    float over = inner_->getElapsed() - inner_->getDuration();
    inner_->stop();
    inner_->startWithTarget(target);
    if (inner_->getDuration() <= 0.f || over <= 0.f) break;
    inner_->step(over);
  }
}

}  // namespace engine
