/*
 * Runs the cat's visits along two separate tracks. The live one is driven by update(): it draws
 * next_, makes it current_ when its time comes, and fires arrive, eat and leave events to the
 * listener until the visit is removed. The other is plan_, a list of future visits that
 * makeSchedule() trims, extends and writes to a file, and that the live track does not read.
 * current_ only points into next_, so the two are reset together.
 */
#include "game/state/cat_info.h"

#include <algorithm>
#include <climits>

#include "game/state/cat_history_info.h"
#include "game/state/facility_info.h"
#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/rand.h"
#include "game/state/schedule_file.h"
#include "game/state/storage_notice.h"
#include "game/state/tutorial_info.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"
#include "platform/engine/file_utils.h"

namespace {

constexpr int kLastTutorialCatStep = 10;
constexpr int kHistoryLooked = 4;

const CatData* catData() { return InitData::getInstance()->getCatData(); }

// Large configuration values stop at INT_MAX instead of turning negative as bounds for
// randomInt().
int toInt(uint32_t value) { return value > static_cast<uint32_t>(INT_MAX) ? INT_MAX : static_cast<int>(value); }

std::string planPath() {
  return engine::FileUtils::getInstance()->getWritablePath() + schedule_file::kFileName;
}

}  // namespace

CatInfo::CatInfo() { loadSchedule(); }

CatInfo::~CatInfo() = default;

void CatInfo::setEventListener(std::nullptr_t, std::nullptr_t) {
  listenerTarget_ = nullptr;
  listener_ = nullptr;
}

int CatInfo::getEatCount() const { return catData() ? catData()->catEatCount : 0; }

int64_t CatInfo::getEatInterval() const { return catData() ? catData()->catEatInterval : 0; }

// Arrival is event 0, the bites follow one interval apart and leaving comes one interval after the
// last. With 3 bites every 10 seconds the events fall at 0, 10, 20, 30 and 40, so a visit lasts
// 40.
int64_t CatInfo::getVisitLength() const { return getEatInterval() * (static_cast<int64_t>(getEatCount()) + 1); }

bool CatInfo::catsMayCome() const {
  return GameData::getInstance()->getHighestFacilityInfo() != nullptr &&
         UserData::getInstance()->getTutorialStep() > kLastTutorialCatStep;
}

void CatInfo::drawNext(int64_t now) {
  const CatData* cat = catData();
  if (!cat) return;
  Rand* rand = Rand::getInstance();
  auto visit = std::make_unique<CatSchedule>();
  visit->time = now + rand->randomInt(toInt(cat->catActiveMinInterval), toInt(cat->catActiveMaxInterval));
  // randomInt() stays below its upper bound, so the 1 is added to let the highest level be drawn.
  visit->level = rand->randomInt(0, getMaxLevel() + 1);
  next_ = std::move(visit);
  nextEventsDone_ = 0;
  ++visitSerial_;
}

void CatInfo::update() {
  if (!catsMayCome()) return;
  const int64_t now = engine::Clock::nowSeconds();
  if (!current_) {
    if (next_ && now > next_->time + getVisitLength()) endLiveVisit();  // its window passed unseen
    if (!next_) drawNext(now);
    if (next_ && next_->time <= now && now <= next_->time + getVisitLength()) {
      current_ = next_.get();
      // Takes over the count given to setLiveVisit(), so events already done are not fired again;
      // a freshly drawn visit starts at 0.
      passedEvents_ = nextEventsDone_;
      nextEventsDone_ = 0;
    }
    if (!current_) return;
  }
  advanceCurrent(now);
}

// Fires at most one event per call, and only in the second it is due. Events already past are
// counted without firing: for a visit at 100 with bites every 10 seconds, a first update at 115
// passes events 0 and 1 and stops at event 2, due at 120.
void CatInfo::advanceCurrent(int64_t now) {
  // A copy, because removing the visit during fire() frees the object current_ points to.
  const CatSchedule visit = *current_;
  const int last = getEatCount() + 1;
  const int64_t d = getEatInterval();
  while (passedEvents_ <= last) {
    const int i = passedEvents_;
    const int64_t due = visit.time + i * d;
    if (due > now) return;
    passedEvents_ = i + 1;
    if (due == now) {
      fire(i, visit);
      return;
    }
  }
  // The leave second passed without an update: leave now.
  fire(last, visit);
}

void CatInfo::fire(int index, const CatSchedule& visit) {
  const int last = getEatCount() + 1;
  UserData* user = UserData::getInstance();
  if (index == 0) {
    event_.type = CatEvent::kArrive;
    user->setCatVisitedCount(user->getCatVisitedCount() + 1);
    // The arrival is stored before the listener is called, so the listener can already find the
    // visit in the history.
    user->putCatHistory(visit.time, visit.level, false, user->getMouseEatenByCat(), false);
  } else if (index < last) {
    event_.type = CatEvent::kEat;
  } else {
    event_.type = CatEvent::kLeave;
  }
  // The listener may end the visit or set another. Comparing the serial afterwards keeps the
  // removal below from hitting a visit that took its place.
  const unsigned long serial = visitSerial_;
  if (listener_) {
    auto listener = listener_;  // the listener may replace itself
    listener(&event_);
  }
  if (index == last && current_ && serial == visitSerial_) removeCurrentSchedule();
}

void CatInfo::makeSchedule() {
  if (!catsMayCome() || !catData() || !InitData::getInstance()->getInactiveInfo()) return;
  const int64_t now = engine::Clock::nowSeconds();
  // Past visits go first, so the last one left, if there is one, lies after now and gives a
  // positive offset.
  clearOldSchedule();
  const int m = getMaxLevel();
  const int64_t horizon = InitData::getInstance()->getInactiveInfo()->inactiveValidTime;
  int64_t offset = 0;
  // Levels were drawn up to the old maximum, so a changed maximum discards the plan and it is
  // drawn anew from now.
  if (m != getLevelOnMakeSchedule()) {
    clearSchedule();
  } else if (!plan_.empty()) {
    offset = plan_.back().time - now;
    // The last visit can lie beyond the horizon when the clock was set back or the horizon became
    // shorter; the plan then starts over.
    if (offset > horizon) {
      clearSchedule();
      offset = 0;
    }
  }
  Rand* rand = Rand::getInstance();
  // New visits are appended after the last kept one. With a horizon of 3600 and a last visit 1000
  // seconds ahead, a gap of 900 plans the next at 1900.
  while (offset < horizon && plan_.size() < schedule_file::kMaxPlannedVisits) {
    int64_t gap = rand->randomInt(toInt(catData()->catMinInterval), toInt(catData()->catMaxInterval));
    const int level = rand->randomInt(0, m + 1);
    if (gap < 1) gap = 1;  // the configuration refuses 0 s gaps
    if (offset + gap > horizon) break;
    plan_.push_back(CatSchedule{now + offset + gap, level});
    offset += gap;
  }
  update();
  if (!saveSchedule()) storage_notice::reportWriteFailure(schedule_file::kFileName);
  // Remembered for the comparison in the next call.
  UserData::getInstance()->setCatMaxLevelOnSave(m);
}

int CatInfo::getMaxLevel() const {
  const FacilityInfo* highest = GameData::getInstance()->getHighestFacilityInfo();
  if (!highest) return 0;
  const int h = highest->getId();
  // Two facility ids share a cat level: 6 and 7 give 3, 8 gives 4, and from 9 on it stays at 5.
  return h > 8 ? 5 : h / 2;
}

int CatInfo::getLevelOnMakeSchedule() const { return UserData::getInstance()->getCatMaxLevelOnSave(); }

void CatInfo::clearOldSchedule() {
  const int64_t now = engine::Clock::nowSeconds();
  // Relies on plan_ being in ascending time, which the appending in makeSchedule() keeps. A visit
  // due exactly now is dropped too.
  auto firstKept = std::find_if(plan_.begin(), plan_.end(), [now](const CatSchedule& v) { return v.time > now; });
  plan_.erase(plan_.begin(), firstKept);
}

void CatInfo::clearSchedule() { plan_.clear(); }

void CatInfo::removeCurrentSchedule() {
  if (!current_) return;
  endLiveVisit();
}

void CatInfo::endLiveVisit() {
  next_.reset();
  current_ = nullptr;
  nextEventsDone_ = 0;
  // A new serial tells a running fire() that its visit is gone.
  ++visitSerial_;
}

void CatInfo::setLiveVisit(const CatSchedule& visit, int eventsDone) {
  endLiveVisit();
  next_ = std::make_unique<CatSchedule>(visit);
  // Only parked here; the next update() within the visit's window makes it current.
  nextEventsDone_ = std::max(0, eventsDone);
}

void CatInfo::markEventPassed(int index) {
  // The count never goes back, so marking an earlier event again changes nothing.
  if (current_) passedEvents_ = std::max(passedEvents_, index + 1);
}

bool CatInfo::saveSchedule() const { return schedule_file::write(planPath(), plan_); }

void CatInfo::loadSchedule() { plan_ = schedule_file::read(planPath()); }

double CatInfo::getEatRate(int level) const {
  if (!catData() || level < 0 || level >= CatData::kLevels) return 0.0;
  return catData()->catEatRate[level];
}

bool CatInfo::catInRoom() const {
  const int step = UserData::getInstance()->getTutorialStep();
  // At these two tutorial steps a cat counts as present without any live visit.
  if (step == 8 || step == 10) return true;
  GameData* game = GameData::getInstance();
  if (!game->getHighestFacilityInfo() || !current_) return false;
  // The cat is in the room after event 0 and before the leave event. With 3 bites that means
  // counts 1 to 4; 5 says that the leave event has passed.
  if (passedEvents_ <= 0 || passedEvents_ > getEatCount() + 1) return false;
  for (int k = 0; k < kHistoryLooked; ++k) {
    const CatHistoryInfo* visit = game->getCatHistory(k);
    if (!visit) break;
    // A cat repelled by a toy counts as gone although its visit is still running. A visit without
    // a stored arrival is not in the room either.
    if (visit->getVisitTime() == current_->time) return !visit->usedNekojarashi();
  }
  return false;
}

void CatInfo::catEatMouse(unsigned long long n, int64_t t) {
  // A bite larger than the number of creatures there is ignored whole, not reduced to what is
  // left.
  if (n == 0 || GameData::getInstance()->getNumberOfMouse() < n) return;
  UserData* user = UserData::getInstance();
  user->setMouseEatenByCat(user->getMouseEatenByCat() + n);
  // The time only moves forward, so bites reported out of order cannot set it back.
  if (user->getLastEatenTime() < t) user->setLastEatenTime(t);
}

void CatInfo::catTapExterminate() { UserData::getInstance()->setTapExterminate(); }

unsigned long long CatInfo::getPlayCount() const { return UserData::getInstance()->getCatTapCount(); }

unsigned long long CatInfo::getVisitedCount() const { return UserData::getInstance()->getCatVisitedCount(); }

int64_t CatInfo::getElapsedFromLastEaten() const {
  const UserData* user = UserData::getInstance();
  const int64_t now = engine::Clock::nowSeconds();
  if (user->getLastEatenTime() != 0) return now - user->getLastEatenTime();
  // Before the first bite the time is counted from the first birth instead, and it is 0 while
  // there is neither.
  if (user->getDayMouseBornFirst() >= 1) return now - user->getDayMouseBornFirst();
  return 0;
}
