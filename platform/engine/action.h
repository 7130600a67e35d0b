// Actions: changes of a node over time, stepped by the action manager.
//
// Time model. An interval action of duration d keeps the time elapsed since
// it started; each step adds the tick's dt and applies update(t) with
// t = min(1, elapsed / d) (t = 1 at once for d = 0), and the action is done
// once elapsed >= d. Instant actions apply update(1) on their first step.
// Starting an action (runAction) only records the start state; its first
// step comes with the next action pass (see action_manager.h), so a
// zero-length action finishes, and an instant call-back fires, on the first
// tick after it was run.
#pragma once

#include "platform/engine/ref.h"

namespace engine {

class Node;

class Action : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  // Binds the action to its target and records the start state.
  virtual void startWithTarget(Node* target);
  // Unbinds it. The manager calls this once when the action is done or
  // removed; composite actions call it on their parts.
  virtual void stop();
  virtual void step(float dt) = 0;
  // Applies progress t in [0, 1].
  virtual void update(float t);
  virtual bool isDone() const = 0;

  Node* getTarget() const { return target_; }
  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

 protected:
  Action() = default;
  Node* target_ = nullptr;

 private:
  int tag_ = kInvalidTag;
};

class FiniteTimeAction : public Action {
 public:
  float getDuration() const { return duration_; }

 protected:
  explicit FiniteTimeAction(float duration) : duration_(duration < 0.f ? 0.f : duration) {}
  float duration_;
};

class ActionInterval : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return elapsed_ >= duration_; }
  float getElapsed() const { return elapsed_; }

 protected:
  explicit ActionInterval(float duration) : FiniteTimeAction(duration) {}
  float elapsed_ = 0.f;
};

class ActionInstant : public FiniteTimeAction {
 public:
  void startWithTarget(Node* target) override;
  void step(float dt) override;
  bool isDone() const override { return done_; }

 protected:
  ActionInstant() : FiniteTimeAction(0.f) {}

 private:
  bool done_ = false;
};

// Repeats an interval action for ever; never done. Time left over when a
// pass ends is carried into the next pass.
class RepeatForever : public Action {
 public:
  static RepeatForever* create(ActionInterval* action);
  void startWithTarget(Node* target) override;
  void stop() override;
  void step(float dt) override;
  bool isDone() const override { return false; }
  ActionInterval* getInnerAction() const { return inner_.get(); }

 private:
  explicit RepeatForever(ActionInterval* action) : inner_(action) {}
  RefPtr<ActionInterval> inner_;
};

}  // namespace engine
