// The visit event handed to the visit listener: 0 arrive, 1 eat, 2 leave.
// CatInfo owns one and reuses it; the listener may read it during the call.
#pragma once

class CatEvent {
 public:
  enum Type { kArrive = 0, kEat = 1, kLeave = 2 };

  CatEvent() = default;
  virtual ~CatEvent() = default;

  int type = kArrive;
};
