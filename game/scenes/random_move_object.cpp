/*
 * Computes the next point of a random walk: a random angle gives both parts of the step, the
 * horizontal one is then steered by weight and flags, and the cage limits the result. The vertical
 * part ignores the flags, so kNone still lets a walker move up and down.
 */
#include "game/scenes/random_move_object.h"

#include <algorithm>
#include <cmath>

#include "game/scenes/scene_random.h"

namespace {
constexpr double kDegreesToRadians = 0.017453292519943295;
}

float RandomMoveObject::randomAngle() {
  return static_cast<float>(scene_random::uniform(0.f, 360.f) * kDegreesToRadians);
}

float RandomMoveObject::horizontalStep(float angle, float step, bool useWeight) const {
  float dx = std::cos(angle) * step;
  // The weight alone decides the side here, replacing the cosine's sign: with 0.5, draws below 0.5
  // go left.
  if (useWeight) dx = scene_random::unit() < moveLeftWeight_ ? -std::fabs(dx) : std::fabs(dx);
  Direction d = getDirection();
  if (d == kNone) return 0.f;
  // A step towards a forbidden side is mirrored, not dropped, so -5 with only kRight becomes 5.
  if ((dx < 0.f && !(d & kLeft)) || (dx > 0.f && !(d & kRight))) dx = -dx;
  return dx;
}

engine::Vec2 RandomMoveObject::clampInto(const engine::Vec2& p, const engine::Rect& r) {
  // A point outside lands on the cage's edge, which shortens the step. std::clamp needs each
  // minimum to be no greater than its maximum.
  return {std::clamp(p.x, r.getMinX(), r.getMaxX()), std::clamp(p.y, r.getMinY(), r.getMaxY())};
}

engine::Vec2 RandomMoveObject::getNextPoint(const engine::Vec2& from, float step) {
  float angle = randomAngle();
  float dx = horizontalStep(angle, step, true);
  float dy = std::sin(angle) * step;
  engine::Vec2 to(from.x + dx, from.y + dy);
  const engine::Rect* cage = getCage();
  return cage ? clampInto(to, *cage) : to;
}
