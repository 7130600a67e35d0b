// The director: the running scene, the frame loop and the screen.
//
// One tick (mainLoop), in this order:
//   1. dt is the host's frame time, 0 on the first tick after the loop
//      started (runWithScene, startAnimation); negative dt counts as 0.
//   2. A scene change asked for since the last tick takes effect: the old
//      scene exits, is cleaned up and released (destroyed at step 7 unless
//      held elsewhere); the new one enters, and gets
//      onEnterTransitionDidFinish() at once when it is not a transition.
//      A transition whose fade has run out finishes here (transition.h).
//   3. engine::MainQueue is drained: work posted from other threads (HTTP
//      completions, the host's natives) runs.
//   4. Actions step (action_manager.h).
//   5. Per-frame call-backs run (scheduler.h). A zero-length action's
//      call-back has therefore run, and moves and fades show this tick's
//      values, when a call-back looks.
//   6. A running transition advances; the scene is visited for drawing when
//      a renderer is set.
//   7. The autorelease pool is drained; objects released during the tick
//      are destroyed now, never earlier (ref.h).
// While the loop is stopped (stopAnimation) mainLoop only drains
// engine::MainQueue (step 3, then step 7): no scene change, action,
// call-back or drawing, and the frame counter stays.
//
// Screen: the host gives the frame size in pixels; the design resolution is
// fitted with the no-border policy (scaled to fill the frame without
// distortion, centred, the overflow cut off). With the height taken from the
// frame's aspect (designSizeForFrame) nothing is cut off.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace engine {

class ActionManager;
class KeypadDispatcher;
class Renderer;
class Scene;
class Scheduler;
class TouchDispatcher;
class TransitionScene;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

class Director {
 public:
  static constexpr float kDesignWidth = 640.f;

  static Director* getInstance();

  Scheduler* getScheduler() const { return scheduler_.get(); }
  ActionManager* getActionManager() const { return actionManager_.get(); }
  TouchDispatcher* getTouchDispatcher() const { return touchDispatcher_.get(); }
  KeypadDispatcher* getKeypadDispatcher() const { return keypadDispatcher_.get(); }

  // Screen.
  // The design size 640 wide with the frame's aspect: 720 x 1280 and
  // 1080 x 1920 both give 640 x 1137.78.
  static Size designSizeForFrame(const Size& frame);
  void setFrameSize(const Size& framePixels);
  const Size& getFrameSize() const { return frameSize_; }
  void setDesignResolutionSize(const Size& design);
  const Size& getDesignResolutionSize() const { return designSize_; }
  Size getWinSize() const { return designSize_; }
  // The part of the design area on screen, and where it starts.
  Size getVisibleSize() const;
  Vec2 getVisibleOrigin() const;
  // Frame pixels per design unit.
  float getFrameScale() const;

  // Loop.
  void setAnimationInterval(double seconds) { animationInterval_ = seconds; }
  double getAnimationInterval() const { return animationInterval_; }
  void mainLoop(float dt);
  void stopAnimation();
  void startAnimation();
  bool isAnimating() const { return animating_; }
  float getDeltaTime() const { return deltaTime_; }
  // The frame-rate overlay; kept for drawing code, off by default.
  void setDisplayStats(bool display) { displayStats_ = display; }
  bool isDisplayStats() const { return displayStats_; }
  uint64_t getTotalFrames() const { return totalFrames_; }

  // Scenes. The first scene and every replacement take effect at the next
  // tick; a later request before that tick replaces an earlier one.
  void runWithScene(Scene* scene);
  void replaceScene(Scene* scene);
  Scene* getRunningScene() const { return runningScene_.get(); }
  bool isInTransition() const;
  // Ends the engine: the scene exits and is released, every action,
  // call-back and touch handler goes, pending main-thread work is dropped.
  // Called inside a tick it happens at the end of that tick. The director can
  // be started again with runWithScene.
  void end();
  bool isEnded() const { return ended_; }

  // Input from the host, on the main thread. Touch positions are frame
  // pixels from the top left.
  void handleTouch(TouchPhase phase, int id, float frameX, float frameY);
  void handleBackKey();
  Vec2 frameToDesign(float frameX, float frameY) const;

  // Drawing: without a renderer the tree is not visited.
  void setRenderer(Renderer* renderer) { renderer_ = renderer; }
  Renderer* getRenderer() const { return renderer_; }

 private:
  Director();
  void applySceneChange();
  void finishTransition(TransitionScene* transition);
  void purge();

  std::unique_ptr<Scheduler> scheduler_;
  std::unique_ptr<ActionManager> actionManager_;
  std::unique_ptr<TouchDispatcher> touchDispatcher_;
  std::unique_ptr<KeypadDispatcher> keypadDispatcher_;
  RefPtr<Scene> runningScene_;
  RefPtr<Scene> nextScene_;
  Renderer* renderer_ = nullptr;
  Size frameSize_{640.f, 1136.f};
  Size designSize_{640.f, 1136.f};
  double animationInterval_ = 1.0 / 60.0;
  float deltaTime_ = 0.f;
  uint64_t totalFrames_ = 0;
  bool animating_ = true;
  bool nextDeltaTimeZero_ = true;
  bool inTick_ = false;
  bool purgePending_ = false;
  bool ended_ = false;
  bool displayStats_ = false;
};

}  // namespace engine
