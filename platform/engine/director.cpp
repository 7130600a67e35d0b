/*
 * Runs the game tick by tick and owns the running scene. mainLoop() applies a requested scene
 * change, drains posted work, steps actions, scheduled calls and any transition, draws, and then
 * clears the autorelease pool. Scene requests are only stored in nextScene_ and take effect at the
 * start of a later tick. A transition runs as the scene itself until finishTransition() swaps in
 * the incoming one. The size functions map frame pixels to design units for touches and layout.
 */
#include "platform/engine/director.h"

#include <algorithm>

#include "platform/engine/action_manager.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/keypad_dispatcher.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/scene.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/touch_dispatcher.h"
#include "platform/engine/transition.h"

namespace engine {

Director* Director::getInstance() {
  // Never destroyed: nodes reach the scheduler and action manager from
  // their destructors, whenever those run.
  static Director* instance = new Director();
  return instance;
}

Director::Director()
    : scheduler_(std::make_unique<Scheduler>()),
      actionManager_(std::make_unique<ActionManager>()),
      touchDispatcher_(std::make_unique<TouchDispatcher>()),
      keypadDispatcher_(std::make_unique<KeypadDispatcher>()) {}

Size Director::designSizeForFrame(const Size& frame) {
  if (frame.width <= 0.f || frame.height <= 0.f) return Size(kDesignWidth, 0.f);
  // Keeps the frame's proportions at a fixed width: a frame twice as tall as wide gives a height
  // of twice kDesignWidth.
  return Size(kDesignWidth, frame.height / (frame.width / kDesignWidth));
}

void Director::setFrameSize(const Size& framePixels) { frameSize_ = framePixels; }

void Director::setDesignResolutionSize(const Size& design) { designSize_ = design; }

float Director::getFrameScale() const {
  if (designSize_.width <= 0.f || designSize_.height <= 0.f) return 1.f;
  // The larger ratio makes the design cover the whole frame, cropping the other axis. A 1000 x
  // 2000 frame with a 500 x 800 design has ratios 2 and 2.5, so the scale is 2.5, the visible size
  // 400 x 800 and the visible origin (50, 0).
  return std::max(frameSize_.width / designSize_.width, frameSize_.height / designSize_.height);
}

Size Director::getVisibleSize() const {
  float scale = getFrameScale();
  if (scale <= 0.f) return designSize_;
  return Size(frameSize_.width / scale, frameSize_.height / scale);
}

Vec2 Director::getVisibleOrigin() const {
  Size visible = getVisibleSize();
  return Vec2((designSize_.width - visible.width) * 0.5f,
              (designSize_.height - visible.height) * 0.5f);
}

Vec2 Director::frameToDesign(float frameX, float frameY) const {
  float scale = getFrameScale();
  if (scale <= 0.f) scale = 1.f;
  Vec2 origin = getVisibleOrigin();
  // Frame y runs down and design y runs up. With the numbers at getFrameScale(), frame point (500,
  // 1000) becomes (250, 400).
  return Vec2(origin.x + frameX / scale, origin.y + (frameSize_.height - frameY) / scale);
}

void Director::stopAnimation() { animating_ = false; }

void Director::startAnimation() {
  animating_ = true;
  // The first tick after a start steps by zero, so time spent stopped does not reach actions and
  // timers as one big jump.
  nextDeltaTimeZero_ = true;
}

void Director::runWithScene(Scene* scene) {
  if (!scene) return;
  // Must come before replaceScene(), which ignores requests once the director has ended.
  ended_ = false;
  replaceScene(scene);
  startAnimation();
}

void Director::replaceScene(Scene* scene) {
  if (!scene || ended_) return;
  nextScene_ = scene;
}

bool Director::isInTransition() const {
  return dynamic_cast<TransitionScene*>(runningScene_.get()) != nullptr;
}

void Director::finishTransition(TransitionScene* transition) {
  // Holds the incoming scene before the assignment below lets go of the transition.
  RefPtr<Scene> incoming = transition->finish();
  runningScene_ = incoming;  // releases the transition
  touchDispatcher_->setDispatchEvents(true);
}

void Director::applySceneChange() {
  auto* transition = dynamic_cast<TransitionScene*>(runningScene_.get());
  if (!nextScene_) {
    if (transition && transition->isFinished()) finishTransition(transition);
    return;
  }
  RefPtr<Scene> next = std::move(nextScene_);
  nextScene_.reset();
  // A request made during a transition cuts it short: its incoming scene becomes the running one,
  // and so the outgoing one for what follows.
  if (transition) finishTransition(transition);
  if (auto* nextTransition = dynamic_cast<TransitionScene*>(next.get())) {
    // The outgoing scene stays on the stage until the fade is over.
    touchDispatcher_->setDispatchEvents(false);
    // The outgoing scene has to be passed on before runningScene_ is overwritten. Touches stay off
    // until finishTransition() or purge().
    nextTransition->start(runningScene_.get());
    runningScene_ = next;
    return;
  }
  if (runningScene_) {
    // The old scene exits and is cleaned up before the new one enters; on the first run there is
    // none.
    runningScene_->onExitTransitionDidStart();
    runningScene_->onExit();
    runningScene_->cleanup();
  }
  runningScene_ = next;
  runningScene_->onEnter();
  runningScene_->onEnterTransitionDidFinish();
}

void Director::mainLoop(float dt) {
  if (ended_) return;
  if (!animating_) {
    // Stopped (the app in the background): nothing steps or draws, but work
    // the host posted (its end call, a dialog answer) still runs.
    {
      // The inner block ends the deferral before the pool is cleared, which is when parked objects
      // are destroyed.
      DestructionDeferral deferral;
      inTick_ = true;
      MainQueue::getInstance()->drain();
      inTick_ = false;
    }
    AutoreleasePool::getInstance()->clear();
    if (purgePending_) purge();
    return;
  }
  if (nextDeltaTimeZero_) {
    dt = 0.f;
    nextDeltaTimeZero_ = false;
  }
  deltaTime_ = std::max(0.f, dt);
  ++totalFrames_;
  {
    DestructionDeferral deferral;
    inTick_ = true;
    // Comes first, so a new scene has entered before anything steps or draws. A scene requested
    // later in this tick waits for the next one.
    applySceneChange();
    MainQueue::getInstance()->drain();
    actionManager_->update(deltaTime_);
    scheduler_->update(deltaTime_);
    if (auto* transition = dynamic_cast<TransitionScene*>(runningScene_.get()))
      transition->advance(deltaTime_);
    // Without a renderer the tick still steps everything and just skips drawing.
    if (renderer_ && runningScene_) runningScene_->visit(renderer_, Mat4::identity(), 0);
    inTick_ = false;
  }
  AutoreleasePool::getInstance()->clear();
  // Runs an end() that was called inside the tick, now that no scene, action or queue code is on
  // the stack.
  if (purgePending_) purge();
}

void Director::end() {
  if (inTick_) {
    purgePending_ = true;
    return;
  }
  purge();
}

void Director::purge() {
  purgePending_ = false;
  {
    DestructionDeferral deferral;
    // A scene still waiting is dropped without ever being entered.
    nextScene_.reset();
    if (runningScene_) {
      runningScene_->onExit();
      runningScene_->cleanup();
      runningScene_.reset();
    }
    actionManager_->removeAllActions();
    scheduler_->unscheduleAll();
    touchDispatcher_->removeAllDelegates();
    // A transition cut off here would otherwise leave touches disabled for the next run.
    touchDispatcher_->setDispatchEvents(true);
    MainQueue::getInstance()->clear();
  }
  AutoreleasePool::getInstance()->clear();
  // From here mainLoop() and replaceScene() do nothing until runWithScene() clears the flag.
  ended_ = true;
}

void Director::handleTouch(TouchPhase phase, int id, float frameX, float frameY) {
  Vec2 location = frameToDesign(frameX, frameY);
  switch (phase) {
    case TouchPhase::Began:
      // The third argument is the design y of the visible area's top edge.
      touchDispatcher_->touchBegan(id, location, getVisibleOrigin().y + getVisibleSize().height);
      break;
    case TouchPhase::Moved: touchDispatcher_->touchMoved(id, location); break;
    case TouchPhase::Ended: touchDispatcher_->touchEnded(id, location); break;
    case TouchPhase::Cancelled: touchDispatcher_->touchCancelled(id, location); break;
  }
}

void Director::handleBackKey() { keypadDispatcher_->dispatchBackKey(); }

}  // namespace engine
