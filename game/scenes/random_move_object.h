// The random walk shared by the creatures and the cat: a step of a given
// length at a random angle, leaning left with the move-left weight, kept
// inside a cage that someone else owns.
#pragma once

#include "platform/engine/geometry.h"

class RandomMoveObject {
 public:
  // Flags: 1 may step left, 2 may step right.
  enum Direction { kNone = 0, kLeft = 1, kRight = 2, kBoth = 3 };

  virtual ~RandomMoveObject() = default;

  virtual void setDirection(Direction direction) { direction_ = direction; }
  virtual Direction getDirection() const { return direction_; }
  virtual void setCage(const engine::Rect* cage) { cage_ = cage; }
  virtual const engine::Rect* getCage() const { return cage_; }
  virtual void setMoveLeftWeight(float weight) { moveLeftWeight_ = weight; }
  float getMoveLeftWeight() const { return moveLeftWeight_; }
  // A point step away from `from`, clamped into the cage (unclamped without
  // one).
  virtual engine::Vec2 getNextPoint(const engine::Vec2& from, float step);

 protected:
  // The horizontal part of a step of angle radians: left with the move-left
  // weight (when useWeight), then turned by the direction flags.
  float horizontalStep(float angle, float step, bool useWeight) const;
  static float randomAngle();
  static engine::Vec2 clampInto(const engine::Vec2& p, const engine::Rect& r);

 private:
  Direction direction_ = kBoth;
  const engine::Rect* cage_ = nullptr;
  float moveLeftWeight_ = 0.5f;
};
