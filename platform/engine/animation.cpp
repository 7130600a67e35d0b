/*
 * Turns an interval action's progress into a frame index and puts that frame on the target node.
 * Animate reads the frames and loop count from its Animation on each update, while its own length
 * is fixed when it is built. startWithTarget() saves the node's frame and resets the bookkeeping
 * that update() relies on, and stop() may put the saved frame back.
 */
#include "platform/engine/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/node.h"

namespace engine {

Animation::Animation(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops)
    : delayPerUnit_(std::max(0.f, delayPerUnit)), loops_(loops) {
  for (SpriteFrame* frame : frames)
    if (frame) frames_.emplace_back(frame);
}

Animation* Animation::create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                             unsigned loops) {
  return autoreleased(new Animation(frames, delayPerUnit, loops));
}

float Animation::getDuration() const {
  return delayPerUnit_ * static_cast<float>(frames_.size());
}

// Four frames of 0.1 s with two loops last 0.8 s. A later setLoops() changes how many passes fit
// into that time, not the time itself.
Animate::Animate(Animation* animation)
    : ActionInterval(animation->getDuration() * static_cast<float>(animation->getLoops())),
      animation_(animation) {}

Animate* Animate::create(Animation* animation) {
  if (!animation) return nullptr;
  return autoreleased(new Animate(animation));
}

void Animate::startWithTarget(Node* target) {
  ActionInterval::startWithTarget(target);
  originalFrame_ = target->getDisplayFrame();
  shown_ = -1;
  pass_ = 0;
}

void Animate::show(size_t index) {
  if (static_cast<long>(index) == shown_ || !target_) return;
  shown_ = static_cast<long>(index);
  target_->setDisplayFrame(animation_->getFrames()[index].get());
}

void Animate::update(float t) {
  const auto& frames = animation_->getFrames();
  const unsigned loops = animation_->getLoops();
  if (frames.empty() || loops == 0 || !target_) return;
  const size_t n = frames.size();
  // At t = 1 the formula below would give a new pass at position 0, so the first frame; the last
  // one is pinned here instead.
  if (t >= 1.f) {
    show(n - 1);
    return;
  }
  float passes = t * static_cast<float>(loops);
  unsigned pass = static_cast<unsigned>(passes);
  if (pass != pass_) {
    pass_ = pass;
    shown_ = -1;  // a new pass starts again from its first frame
  }
  float within = passes - static_cast<float>(pass);
  // With 4 frames and 2 loops, t = 0.7 gives passes 1.4, pass 1, within 0.4 and index 1. The min
  // keeps float rounding from reaching n.
  size_t index = std::min(n - 1, static_cast<size_t>(within * static_cast<float>(n)));
  show(index);
}

void Animate::stop() {
  if (target_ && animation_->getRestoreOriginalFrame()) target_->setDisplayFrame(originalFrame_.get());
  originalFrame_.reset();
  ActionInterval::stop();
}

}  // namespace engine
