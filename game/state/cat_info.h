// Cat visits: the live visit the running game shows, with its events, and
// the stored plan of visits for the time away ("schedule.txt").
//
// Live visit rules (now in whole seconds, at most one event per update):
// - no cat comes before a facility is owned and the tutorial is past step 10;
// - a visit becomes current in the first update inside [t, t + D] (D the
//   visit's length), starting from the events it already had offline;
// - an event fires in the first update of its second; events whose second
//   passed without an update are skipped, except the leave: a current visit
//   whose leave second passed fires its leave late and ends;
// - a drawn visit whose whole window passed before it became current is
//   dropped and a new one drawn, so a cat always comes again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "game/state/cat_event.h"
#include "game/state/cat_schedule.h"

class CatInfo {
 public:
  CatInfo();  // loads the stored plan
  virtual ~CatInfo();
  CatInfo(const CatInfo&) = delete;
  CatInfo& operator=(const CatInfo&) = delete;

  // The receiver of the visit events; (nullptr, nullptr) removes it.
  template <typename T>
  void setEventListener(T* target, void (T::*callback)(CatEvent*)) {
    if (!target || !callback) {
      setEventListener(nullptr, nullptr);
      return;
    }
    listenerTarget_ = target;
    listener_ = [target, callback](CatEvent* event) { (target->*callback)(event); };
  }
  void setEventListener(std::nullptr_t, std::nullptr_t);
  const void* getEventListenerTarget() const { return listenerTarget_; }

  // Advances the live visit; once a frame.
  void update();
  // Plans the stored visits for the time away and writes the plan file.
  // The plan stops at schedule_file::kMaxPlannedVisits visits, whatever the
  // horizon and the gaps.
  void makeSchedule();
  int getMaxLevel() const;
  int getLevelOnMakeSchedule() const;
  void clearOldSchedule();
  void clearSchedule();
  // Ends the live visit when it is current.
  void removeCurrentSchedule();
  bool saveSchedule() const;
  void loadSchedule();
  double getEatRate(int level) const;
  bool catInRoom() const;
  // A bite of n creatures at time t (seconds); nothing when fewer are there.
  void catEatMouse(unsigned long long n, int64_t t);
  void catTapExterminate();
  unsigned long long getPlayCount() const;
  unsigned long long getVisitedCount() const;
  int64_t getElapsedFromLastEaten() const;

  // The visit's shape from the configuration.
  int getEatCount() const;         // n
  int64_t getEatInterval() const;  // d, seconds
  int64_t getVisitLength() const;  // D = d * (n + 1)

  const std::vector<CatSchedule>& getSchedules() const { return plan_; }
  const CatSchedule* getCurrentSchedule() const { return current_; }
  const CatSchedule* getNextSchedule() const { return next_.get(); }
  int getPassedEvents() const { return passedEvents_; }

  // Offline progress: replaces the live visit by one that has had its first
  // eventsDone events, not yet current.
  void setLiveVisit(const CatSchedule& visit, int eventsDone);
  // Offline progress: ends the live visit, current or not.
  void endLiveVisit();
  // Offline progress: event index of the current visit has happened.
  void markEventPassed(int index);

 private:
  bool catsMayCome() const;
  void drawNext(int64_t now);
  void advanceCurrent(int64_t now);
  void fire(int index, const CatSchedule& visit);

  std::vector<CatSchedule> plan_;
  CatSchedule* current_ = nullptr;
  std::unique_ptr<CatSchedule> next_;
  int nextEventsDone_ = 0;  // events the drawn visit already had offline
  unsigned long visitSerial_ = 0;
  CatEvent event_;
  int passedEvents_ = 0;
  const void* listenerTarget_ = nullptr;
  std::function<void(CatEvent*)> listener_;
};
