/*
 * Looks the room's values up afresh on each call, the cap from InitData and the others through the
 * highest facility owned.
 */
#include "game/state/room_info.h"

#include "game/state/facility_info.h"
#include "game/state/game_data.h"
#include "game/state/init_data.h"

int RoomInfo::getMouseMax() const {
  const Room* room = InitData::getInstance()->getRoom();
  return room ? room->mouseMax : 0;
}

int RoomInfo::getInitMouseCount() const {
  const FacilityInfo* highest = GameData::getInstance()->getHighestFacilityInfo();
  return highest ? highest->getInitMouseCount() : 0;
}

double RoomInfo::getAutoMouseTime() const {
  const FacilityInfo* highest = GameData::getInstance()->getHighestFacilityInfo();
  if (!highest) return 0.0;
  // The time is in the InitData record with the same id; 0 also covers a missing record.
  const Facility* f = InitData::getInstance()->getFacility(highest->getId());
  return f ? f->autoMouseTime : 0.0;
}
