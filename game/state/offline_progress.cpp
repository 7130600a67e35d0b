// GameData::elapseBg: the time away applied in one step. Production runs at
// "inactive_mps_rate" of the rate at the start, up to "inactive_valid_time"
// after the moment the game went away; the visit in progress and the stored
// plan's visits in that span are replayed with their toys, bites and
// history. Every visit and every event happens once: stored visits from
// before the moment away were already accounted for and are skipped.
#include <algorithm>
#include <cstdint>

#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/saturate.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"

namespace {

// One run of the time away; times in milliseconds unless named seconds.
class OfflineRun {
 public:
  OfflineRun(GameData* game, double total, int64_t mark, int64_t end)
      : game_(game), cat_(game->getCatInfo()), total_(total), mark_(mark), end_(end) {
    const InactiveInfo* inactive = InitData::getInstance()->getInactiveInfo();
    rate_ = inactive ? inactive->inactiveMpsRate : 0.0;
  }

  void replayVisitInProgress();
  void endLiveVisitThatLeft();
  void replayStoredVisits(int64_t awayFrom);
  void produceUntil(int64_t moment);

 private:
  void bite(int level, int64_t atSeconds);
  static int64_t ms(int64_t seconds) { return seconds * 1000; }

  GameData* game_;
  CatInfo* cat_;
  double total_;
  double rate_ = 0.0;
  int64_t mark_;
  int64_t end_;
};

void OfflineRun::produceUntil(int64_t moment) {
  if (moment <= mark_) return;
  const double seconds = static_cast<double>(moment - mark_) / 1000.0;
  UserData* user = UserData::getInstance();
  user->setMouseCountByFacility(user->getMouseCountByFacility() +
                                saturatingCast<unsigned long long>((total_ * seconds) * rate_));
  mark_ = moment;
}

void OfflineRun::bite(int level, int64_t atSeconds) {
  const double eatRate = cat_->getEatRate(level);
  if (!(eatRate > 0)) return;
  unsigned long long count = saturatingCast<unsigned long long>(static_cast<double>(game_->getNumberOfMouse()) * eatRate);
  if (count == 0) count = 1;
  cat_->catEatMouse(count, atSeconds);
}

void OfflineRun::replayVisitInProgress() {
  const CatSchedule* current = cat_->getCurrentSchedule();
  if (!current) return;
  const CatSchedule visit = *current;
  const int n = cat_->getEatCount();
  const int64_t d = cat_->getEatInterval();
  for (int i = std::max(cat_->getPassedEvents(), 1); i <= n; ++i) {
    const int64_t due = visit.time + i * d;
    if (ms(due) > end_) return;
    produceUntil(ms(due));
    bite(visit.level, due);
    cat_->markEventPassed(i);
  }
}

void OfflineRun::endLiveVisitThatLeft() {
  const CatSchedule* live = cat_->getNextSchedule();
  if (live && ms(live->time + cat_->getVisitLength()) < end_) cat_->endLiveVisit();
}

void OfflineRun::replayStoredVisits(int64_t awayFrom) {
  UserData* user = UserData::getInstance();
  const int n = cat_->getEatCount();
  const int64_t d = cat_->getEatInterval();
  const std::vector<CatSchedule> plan = cat_->getSchedules();
  for (const CatSchedule& visit : plan) {
    if (ms(visit.time) >= end_) return;
    if (ms(visit.time) < awayFrom) continue;  // before the time away: already accounted for
    user->setCatVisitedCount(user->getCatVisitedCount() + 1);
    if (game_->getNekojarashiInfo()->consumed()) {
      user->putCatHistory(visit.time, visit.level, true, user->getMouseEatenByCat(), false);
      continue;
    }
    user->putCatHistory(visit.time, visit.level, false, user->getMouseEatenByCat(), false);
    for (int i = 1; i <= n; ++i) {
      const int64_t due = visit.time + i * d;
      if (ms(due) > end_) {
        // Still going on at the end: the game goes on with it, from bite i.
        cat_->setLiveVisit(visit, i);
        break;
      }
      produceUntil(ms(due));
      bite(visit.level, due);
    }
  }
}

}  // namespace

int64_t GameData::awayFromMs() const {
  if (leftMainSceneAtMs_ > 0) return leftMainSceneAtMs_;
  const uint64_t saved = UserData::getInstance()->getLastSaveTime();
  const int64_t savedMs = saved > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(saved);
  return std::max(savedMs, elapsedBgAtMs_);
}

void GameData::elapseBg() {
  const double total = getTotalMps();
  const int64_t now = engine::Clock::nowMilliseconds();
  const int64_t mark = awayFromMs();
  // From here on the game runs online again: the next time away starts later.
  leftMainSceneAtMs_ = 0;
  elapsedBgAtMs_ = now;
  if (!(total > 0)) return;
  if (now < mark) return;  // the clock went back

  const std::string reserved = UserData::getInstance()->getReservedRewardItem();
  if (reserved.size() >= 2) mpsBoost_->purchase(reserved.c_str());

  const InactiveInfo* inactive = InitData::getInstance()->getInactiveInfo();
  const int64_t horizonMs = static_cast<int64_t>(inactive ? inactive->inactiveValidTime : 0) * 1000;
  const int64_t end = std::min(now, mark + horizonMs);

  OfflineRun run(this, total, mark, end);
  run.replayVisitInProgress();
  run.endLiveVisitThatLeft();
  run.replayStoredVisits(mark);
  run.produceUntil(end);
}
