// Scene transitions as timed state.
//
// A transition is handed to Director::replaceScene(). When the director
// starts it (at the next tick) the outgoing scene (the running one) gets
// onExitTransitionDidStart() and the incoming scene gets onEnter(); both
// keep running (their actions and call-backs step) while the transition's
// progress goes from 0 to 1 over its duration, and touches are not
// dispatched. At the first tick after the progress reached 1 the outgoing
// scene exits and is released, the incoming scene gets
// onEnterTransitionDidFinish() and becomes the running scene, and touches
// flow again. The running scene during the fade is the transition itself.
//
// visit() with a renderer draws the two scenes blended by getProgress()
// (cross-fade) or tileProgress() (tile fade), see transition_drawing.h;
// without one it visits the outgoing scene, then the incoming one.
#pragma once

#include "platform/engine/ref.h"
#include "platform/engine/scene.h"

namespace engine {

class TransitionScene : public Scene {
 public:
  Scene* getInScene() const { return inScene_.get(); }
  Scene* getOutScene() const { return outScene_.get(); }
  float getDuration() const { return duration_; }
  // 0 at the start, 1 at the end.
  float getProgress() const;
  bool isFinished() const { return elapsed_ >= duration_; }

  // Called by the director.
  void start(Scene* outgoing);
  void advance(float dt);
  // Ends the fade at once: outgoing exits, incoming finishes entering.
  // Returns the incoming scene.
  Scene* finish();

  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
  void cleanup() override;

 protected:
  TransitionScene(float duration, Scene* incoming);

 private:
  float duration_;
  float elapsed_ = 0.f;
  RefPtr<Scene> inScene_;
  RefPtr<Scene> outScene_;
  bool finished_ = false;
};

// The outgoing scene fades out while the incoming one fades in.
class TransitionCrossFade : public TransitionScene {
 public:
  // Null when scene is null.
  static TransitionCrossFade* create(float duration, Scene* scene);

 private:
  using TransitionScene::TransitionScene;
};

// The outgoing scene fades out in tiles, starting at the bottom left and
// sweeping toward the top right.
class TransitionFadeTR : public TransitionScene {
 public:
  static TransitionFadeTR* create(float duration, Scene* scene);
  // How far the tile whose centre lies at (u, v) (fractions of the screen,
  // 0..1 from the bottom left) has faded: 0 shows the outgoing scene, 1 the
  // incoming one. The sweep front is a diagonal that reaches each tile at
  // progress (u + v) / 2 × 0.75 and fades it over the next 0.25.
  float tileProgress(float u, float v) const;

 private:
  using TransitionScene::TransitionScene;
};

}  // namespace engine
