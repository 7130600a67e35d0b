// View of the room: the creature cap and what the highest owned facility
// shows.
#pragma once

class RoomInfo {
 public:
  RoomInfo() = default;
  virtual ~RoomInfo() = default;

  int getMouseMax() const;          // top-level "mouse_max"
  int getInitMouseCount() const;    // 0 when no facility is owned
  double getAutoMouseTime() const;  // seconds; 0 when no facility is owned
};
