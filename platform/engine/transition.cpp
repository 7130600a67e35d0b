/*
 * Runs two scenes side by side while a clock moves from 0 to the duration. start enters the
 * incoming scene, advance only adds time, and finish takes the outgoing scene off and completes
 * the incoming one's entry. Reaching the duration doesn't end anything by itself: the caller has
 * to call finish.
 */
#include "platform/engine/transition.h"

#include "platform/engine/transition_drawing.h"

#include <algorithm>

namespace engine {

TransitionScene::TransitionScene(float duration, Scene* incoming)
    : duration_(std::max(0.f, duration)), inScene_(incoming) {}

float TransitionScene::getProgress() const {
  // A zero duration counts as complete and avoids dividing by zero.
  if (duration_ <= 0.f) return 1.f;
  return std::min(1.f, elapsed_ / duration_);
}

void TransitionScene::start(Scene* outgoing) {
  outScene_ = outgoing;
  elapsed_ = 0.f;
  Scene::onEnter();
  if (outScene_) outScene_->onExitTransitionDidStart();
  inScene_->onEnter();
}

void TransitionScene::advance(float dt) { elapsed_ += std::max(0.f, dt); }

Scene* TransitionScene::finish() {
  if (finished_) return inScene_.get();
  finished_ = true;
  // When ended early, the clock jumps to the end so getProgress gives 1.
  elapsed_ = std::max(elapsed_, duration_);
  if (outScene_) {
    outScene_->onExit();
    outScene_->cleanup();
    outScene_.reset();
  }
  Scene::onExit();
  inScene_->onEnterTransitionDidFinish();
  return inScene_.get();
}

void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform,
                            uint32_t parentFlags) {
  if (renderer) {
    drawTransition(*this, renderer, parentTransform, parentFlags);
    return;
  }
  if (outScene_) outScene_->visit(renderer, parentTransform, parentFlags);
  inScene_->visit(renderer, parentTransform, parentFlags);
}

void TransitionScene::cleanup() {
  Scene::cleanup();
  // A transition dropped before it finished (the director ended) takes both
  // scenes off the stage.
  if (!finished_) {
    if (outScene_) {
      if (outScene_->isRunning()) outScene_->onExit();
      outScene_->cleanup();
    }
    if (inScene_->isRunning()) inScene_->onExit();
    inScene_->cleanup();
  }
}

TransitionCrossFade* TransitionCrossFade::create(float duration, Scene* scene) {
  if (!scene) return nullptr;
  auto* transition = new TransitionCrossFade(duration, scene);
  return autoreleased(transition, transition->init());
}

TransitionFadeTR* TransitionFadeTR::create(float duration, Scene* scene) {
  if (!scene) return nullptr;
  auto* transition = new TransitionFadeTR(duration, scene);
  return autoreleased(transition, transition->init());
}

float TransitionFadeTR::tileProgress(float u, float v) const {
  // The centre tile (0.5, 0.5) has its front at 0.375, so at progress 0.5 it is (0.5 - 0.375) /
  // 0.25 = 0.5 faded. The last corner starts at 0.75 and completes exactly at 1.
  float front = (std::clamp(u, 0.f, 1.f) + std::clamp(v, 0.f, 1.f)) * 0.5f * 0.75f;
  return std::clamp((getProgress() - front) / 0.25f, 0.f, 1.f);
}

}  // namespace engine
