// A visiting cat in the room: fades in, wanders inside the inner 80 % of
// its cage, eats one creature at a time when the playfield tells it to,
// plays when tapped (which sends it away with a bonus) and fades out when
// its visit ends. It reports to one listener through one reused event.
#pragma once

#include <cstdint>
#include <functional>

#include "game/scenes/mub_sprite.h"
#include "game/scenes/random_move_object.h"
#include "platform/engine/ref.h"
#include "platform/engine/action.h"
#include "platform/engine/animation.h"
#include "platform/engine/sprite.h"
#include "platform/engine/touch_dispatcher.h"

class CatActionEvent : public engine::Ref {
 public:
  // kTouchCancelled: a touch the cat claimed was cancelled; the cat goes on
  // as before it, and the meal it stopped is no longer pending.
  enum CatEventType { kTapped = 0, kAte = 1, kEatDone = 2, kPlayDone = 3, kTouchCancelled = 4 };

  static CatActionEvent* create();

  virtual CatEventType getEventType() const { return type_; }
  virtual void setEventType(CatEventType type) { type_ = type; }
  virtual unsigned long long getAteMouse() const { return ateMouse_; }
  virtual void setAteMouse(unsigned long long n) { ateMouse_ = n; }
  virtual Mouse* getTargetMouse() const { return target_; }
  virtual void setTargetMouse(Mouse* mouse) { target_ = mouse; }

 private:
  CatActionEvent() = default;
  CatEventType type_ = kTapped;
  unsigned long long ateMouse_ = 0;
  Mouse* target_ = nullptr;
};

class Cat : public engine::Sprite, public RandomMoveObject, public engine::TouchDelegate {
 public:
  enum State { kIdle = 0, kWalk = 1, kWait = 2, kAppear = 3, kGoOut = 4, kPlay = 5, kEat = 6 };
  static constexpr int kWalkTag = 2000;
  static constexpr int kPlayTag = 2001;
  static constexpr int kEatTag = 2002;
  static constexpr int kTouchPriority = -138;
  static constexpr int kMaxLevel = 5;

  using Listener = std::function<void(CatActionEvent*)>;

  static Cat* createWithLevel(int level);
  ~Cat() override;

  virtual bool initWithLevel(int level);
  void setCage(const engine::Rect* cage) override;
  engine::Vec2 getNextPoint(const engine::Vec2& from, float step) override;

  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch* touch) override;
  void onTouchCancelled(engine::Touch* touch) override;

  void setCatEventListener(Listener listener) { listener_ = std::move(listener); }
  // Taps count only inside this window (world coordinates; none = anywhere).
  void setTouchWindow(const engine::Rect& window) { touchWindow_ = window; }

  void appear(engine::Node* parent);
  void walk();
  void wait();
  unsigned long long eat(Mouse* mouse);
  void play();
  void goOut();
  void animateWalk(float duration);

  // The creature of a meal that was started but whose bite did not happen
  // (the meal was interrupted); null otherwise. Clears it.
  Mouse* takeUnservedMeal();

  int getState() const { return state_; }
  int getLevel() const { return level_; }
  int getActionTag() const { return actionTag_; }
  const engine::Rect& getInnerRect() const { return innerRect_; }
  // The visible picture in the parent's coordinates.
  engine::Rect visibleBox() const;

  void onEnter() override;
  void onExit() override;

 protected:
  Cat() = default;

 private:
  std::string frameName(const char* suffix) const;
  void showFrame(const char* suffix);
  engine::Animation* animation(const char* first, const char* second, float delay, unsigned loops) const;
  void runWithCompletion(engine::FiniteTimeAction* action, int tag = engine::Action::kInvalidTag);
  void cbActionDone();
  void bite();
  void splash();
  void send(CatActionEvent::CatEventType type, unsigned long long count, Mouse* target);

  int state_ = kIdle;
  int actionTag_ = 0;
  int level_ = 0;
  engine::Rect innerRect_;
  Listener listener_;
  engine::RefPtr<Mouse> target_;
  unsigned long long eatenCount_ = 0;
  bool mealPending_ = false;
  engine::RefPtr<CatActionEvent> event_;
  engine::Rect touchWindow_;
  bool touchRegistered_ = false;
};
