/*
 * Reads one stored visit by its position, looking it up again on each call. Positions count from
 * the newest visit, so the same object shows another visit once a new one is stored.
 */
#include "game/state/cat_history_info.h"

#include "game/state/cat_info.h"
#include "game/state/game_data.h"
#include "game/state/user_data.h"

namespace {
const CatHistory* visit(int k) { return UserData::getInstance()->getCatHistory(k); }
}  // namespace

int CatHistoryInfo::getLevel() const { return visit(k_) ? visit(k_)->catLevel : -1; }

bool CatHistoryInfo::usedNekojarashi() const { return visit(k_) && visit(k_)->userNekojarashi; }

int64_t CatHistoryInfo::getVisitTime() const { return visit(k_) ? visit(k_)->visitTime : 0; }

bool CatHistoryInfo::isTapExterminate() const { return visit(k_) && visit(k_)->tapExterminate; }

unsigned long long CatHistoryInfo::getEaten() const {
  const CatHistory* self = visit(k_);
  if (!self) return 0;
  // The stored counts are running totals, so a visit's share is a difference. If visit 1 began at
  // 100 and visit 0 at 130, visit 1 ate 30; with 142 eaten by now, visit 0 has eaten 12.
  const unsigned long long until =
      k_ == 0 ? UserData::getInstance()->getMouseEatenByCat() : (visit(k_ - 1) ? visit(k_ - 1)->eatenOnVisitTime : 0);
  return until - self->eatenOnVisitTime;
}

bool CatHistoryInfo::isNow() const {
  CatInfo* cat = GameData::getInstance()->getCatInfo();
  const CatSchedule* current = cat->getCurrentSchedule();
  // Visits carry no id; the start time ties the stored one to the live one.
  return cat->catInRoom() && current && visit(k_) && current->time == visit(k_)->visitTime;
}
