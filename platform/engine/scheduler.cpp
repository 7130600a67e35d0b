/*
 * Runs timed call-backs from one list in scheduling order. timers_ owns the timers, and byTarget_
 * holds plain pointers to the same ones for lookup by target. Removal only marks a timer;
 * compact() frees the marked ones, at once when idle or at the end of update(), so call-backs may
 * schedule and unschedule during a pass.
 */
#include "platform/engine/scheduler.h"

#include <algorithm>

#include "platform/engine/ref.h"

namespace engine {

Scheduler::~Scheduler() = default;

Scheduler::Timer* Scheduler::find(const void* target, const std::string& key) const {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return nullptr;
  // A removed timer may still be listed during a pass, beside a newer one with the same key.
  for (Timer* timer : it->second)
    if (!timer->removed && timer->key == key) return timer;
  return nullptr;
}

void Scheduler::schedule(const void* target, const std::string& key, const Callback& callback,
                         float interval, unsigned repeat, float delay, bool paused) {
  if (!callback) return;
  // Elapsed time, run count and paused state carry over: with 1.5 s elapsed, cutting the interval
  // from 2 to 1 makes the timer due at the next tick.
  if (Timer* timer = find(target, key)) {
    timer->callback = callback;
    timer->interval = std::max(0.f, interval);
    timer->repeat = repeat;
    timer->delay = std::max(0.f, delay);
    return;
  }
  auto timer = std::make_unique<Timer>(Timer{target, key, callback, std::max(0.f, interval),
                                             repeat, std::max(0.f, delay), 0.f, 0, paused,
                                             false});
  byTarget_[target].push_back(timer.get());
  // Each timer has its own allocation, so growth of this vector leaves the pointers in byTarget_
  // and in a running update() valid.
  timers_.push_back(std::move(timer));
}

void Scheduler::remove(Timer* timer) {
  if (timer->removed) return;
  timer->removed = true;
  needsCompact_ = true;
  if (!updating_) compact();
}

void Scheduler::unschedule(const void* target, const std::string& key) {
  if (Timer* timer = find(target, key)) remove(timer);
}

void Scheduler::unscheduleAllForTarget(const void* target) {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return;
  // Works on a copy because remove() may compact at once, which shrinks the original list and
  // finally erases it from the map.
  std::vector<Timer*> timers = it->second;
  for (Timer* timer : timers) remove(timer);
}

void Scheduler::unscheduleAll() {
  for (auto& timer : timers_) timer->removed = true;
  needsCompact_ = true;
  if (!updating_) compact();
}

bool Scheduler::isScheduled(const void* target, const std::string& key) const {
  return find(target, key) != nullptr;
}

void Scheduler::pauseTarget(const void* target) {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return;
  for (Timer* timer : it->second) timer->paused = true;
}

void Scheduler::resumeTarget(const void* target) {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return;
  for (Timer* timer : it->second) timer->paused = false;
}

bool Scheduler::isTargetPaused(const void* target) const {
  auto it = byTarget_.find(target);
  if (it == byTarget_.end()) return false;
  for (Timer* timer : it->second)
    if (!timer->removed) return timer->paused;
  return false;
}

size_t Scheduler::scheduledCount() const {
  size_t count = 0;
  for (const auto& timer : timers_)
    if (!timer->removed) ++count;
  return count;
}

void Scheduler::update(float dt) {
  // A call-back that calls update() gets no nested pass, which would compact timers_ under the
  // outer loop.
  if (updating_) return;
  DestructionDeferral deferral;
  updating_ = true;
  dt = std::max(0.f, dt);
  const size_t count = timers_.size();  // later ones were scheduled during the pass
  for (size_t i = 0; i < count; ++i) {
    Timer* timer = timers_[i].get();
    if (timer->removed || timer->paused) continue;
    timer->elapsed += dt;
    // With a delay of 2 and an interval of 0.5, the first run comes after 2 s and later ones every
    // 0.5 s.
    float due = (timer->runs == 0 && timer->delay > 0.f) ? timer->delay : timer->interval;
    if (timer->elapsed < due) continue;
    float elapsed = timer->elapsed;
    // The excess is not carried over: with interval 1 and ticks of 0.4, the third tick hands over
    // 1.2 and counting restarts from 0.
    timer->elapsed = 0.f;
    ++timer->runs;
    // With repeat 2 the third run is the last. The timer is marked before its call-back runs, so
    // the call-back can schedule the same key anew.
    if (timer->repeat != kRepeatForever && timer->runs > timer->repeat) remove(timer);
    // The timer stays allocated until the pass ends, even when the call-back
    // unschedules it; copy the call-back so rescheduling cannot replace it
    // while it runs.
    Callback callback = timer->callback;
    callback(elapsed);
  }
  updating_ = false;
  compact();
}

void Scheduler::compact() {
  if (!needsCompact_) return;
  needsCompact_ = false;
  // The lists by target go first, because their test reads timers that the erase from timers_
  // frees.
  for (auto it = byTarget_.begin(); it != byTarget_.end();) {
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(), [](Timer* t) { return t->removed; }),
               list.end());
    it = list.empty() ? byTarget_.erase(it) : std::next(it);
  }
  timers_.erase(std::remove_if(timers_.begin(), timers_.end(),
                               [](const std::unique_ptr<Timer>& t) { return t->removed; }),
                timers_.end());
}

}  // namespace engine
