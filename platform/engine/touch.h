// One touch as the dispatcher hands it on: locations in design units with
// the origin at the bottom left, and in view coordinates (design units, the
// origin at the top left, y down).
#pragma once

#include "platform/engine/geometry.h"

namespace engine {

class Touch {
 public:
  Touch(int id, const Vec2& location, float viewHeight)
      : id_(id), location_(location), previous_(location), start_(location),
        viewHeight_(viewHeight) {}

  int getId() const { return id_; }
  Vec2 getLocation() const { return location_; }
  Vec2 getPreviousLocation() const { return previous_; }
  Vec2 getStartLocation() const { return start_; }
  Vec2 getDelta() const { return location_ - previous_; }
  Vec2 getLocationInView() const { return Vec2(location_.x, viewHeight_ - location_.y); }
  Vec2 getStartLocationInView() const { return Vec2(start_.x, viewHeight_ - start_.y); }

  void moveTo(const Vec2& location) {
    previous_ = location_;
    location_ = location;
  }

 private:
  int id_;
  Vec2 location_;
  Vec2 previous_;
  Vec2 start_;
  float viewHeight_;
};

}  // namespace engine
