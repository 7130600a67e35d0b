// Per-frame and timed call-backs, by target and key.
//
// Order: call-backs run in the order they were scheduled, across all
// targets. Scheduling a key that is already scheduled for the target keeps
// its place and only changes its interval, repeat and delay; one that was
// unscheduled and scheduled again goes to the end.
//
// Timing: a call-back of interval 0 runs every tick with the tick's dt. One
// with an interval runs when the time since its last run (or since it was
// scheduled) reaches the interval, and is handed that time; it runs at most
// once a tick, without catching up. A delay replaces the interval before
// the first run. After 1 + repeat runs it is unscheduled (kRepeatForever:
// never).
//
// Changes during a pass: a call-back scheduled during a pass first runs in
// the next tick; one unscheduled during a pass does not run later in it.
// Paused targets keep their call-backs without running them. The scheduler
// does not retain targets; a node unschedules everything when destroyed.
#pragma once

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Scheduler {
 public:
  static constexpr unsigned kRepeatForever = UINT_MAX;
  using Callback = std::function<void(float)>;

  Scheduler() = default;
  ~Scheduler();
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  void schedule(const void* target, const std::string& key, const Callback& callback,
                float interval = 0.f, unsigned repeat = kRepeatForever, float delay = 0.f,
                bool paused = false);
  void unschedule(const void* target, const std::string& key);
  void unscheduleAllForTarget(const void* target);
  void unscheduleAll();
  bool isScheduled(const void* target, const std::string& key) const;
  void pauseTarget(const void* target);
  void resumeTarget(const void* target);
  bool isTargetPaused(const void* target) const;
  size_t scheduledCount() const;

  void update(float dt);

 private:
  struct Timer {
    const void* target;
    std::string key;
    Callback callback;
    float interval;
    unsigned repeat;
    float delay;
    float elapsed;
    unsigned runs;
    bool paused;
    bool removed;
  };
  Timer* find(const void* target, const std::string& key) const;
  void remove(Timer* timer);
  void compact();

  std::vector<std::unique_ptr<Timer>> timers_;
  std::unordered_map<const void*, std::vector<Timer*>> byTarget_;
  bool updating_ = false;
  bool needsCompact_ = false;
};

}  // namespace engine
