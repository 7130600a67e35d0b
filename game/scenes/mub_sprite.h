// A creature of the playfield: a sprite that walks at random inside its
// cage, waits, appears with one of five entry animations, is surprised,
// falls, walks out and now and then speaks. Each action sets the state and
// ends in the completion handling, which a completion listener may take
// over. Frames come from the character sheet; the anchor is the middle of
// the feet.
#pragma once

#include <functional>

#include "game/scenes/random_move_object.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/sprite.h"

class Mouse : public engine::Sprite, public RandomMoveObject {
 public:
  enum State { kNone = 0, kWalk = 1, kWait = 2, kJump = 3, kAppear = 4, kGoOut = 5, kSurprise = 6 };
  enum AppearType { kAppearWalk = 0, kAppearJump = 1, kAppearPop = 2, kAppearStand = 3, kAppearDrop = 4 };
  static constexpr int kWalkAnimationTag = 1000;
  static constexpr int kSurpriseAnimationTag = 1001;
  static constexpr int kBehaviourTag = 1002;  // the action that ends in the completion handling

  using CompletionListener = std::function<void(Mouse*)>;

  static Mouse* create();

  virtual bool getInCage() const { return inCage_; }
  virtual void setInCage(bool inCage) { inCage_ = inCage; }

  void appear(AppearType type);
  void walk();
  void walk(float distance);
  void walk(const engine::Vec2& from, float distance);
  void wait();
  void wait(float seconds);
  void freeze();
  void surprise();
  void goOut();
  void jump(float distance, float duration, float height);
  void jump(float duration, float height);

  engine::Vec2 getNextPoint(float step) { return RandomMoveObject::getNextPoint(getPosition(), step); }
  using RandomMoveObject::getNextPoint;

  void animateWalk(float duration, float frameDelay);
  void animateSurprise(float duration);

  void setLiving(bool living);
  bool isLiving() const { return living_; }

  void setVoiceTime(float min, float max);
  void settingVoice(float min, float max);
  void setVoiceEnable(bool enable);
  bool isVoiceEnabled() const { return voiceEnabled_; }

  void setCompletionListener(CompletionListener listener) { completionListener_ = std::move(listener); }

  int getState() const { return state_; }
  int getCompletedMarker() const { return completedMarker_; }
  int getWalkAnimationTag() const { return walkAnimationTag_; }

 protected:
  Mouse() = default;
  bool init() override;

 private:
  void showFrame(const char* name);
  // Runs action, then the completion handling.
  void runWithCompletion(engine::FiniteTimeAction* action);
  void cbActionDone();
  void onFrameAnimationEnd();
  void fadeInFromZero();
  // The landing point of a jumping entry from start (flipped to face it)
  // and the jump's height.
  engine::Vec2 appearJumpTarget(const engine::Vec2& start, float minHeight, float maxHeight, float* height);
  void voiceSchedule(float dt);

  int state_ = kNone;
  int completedMarker_ = 0;
  int walkAnimationTag_ = 0;
  bool inCage_ = false;
  bool living_ = false;
  CompletionListener completionListener_;
  float voiceAccumulated_ = 0.f;
  float voiceNext_ = 0.f;
  float voiceMin_ = 0.f;
  float voiceMax_ = 0.f;
  bool voiceEnabled_ = false;
};
