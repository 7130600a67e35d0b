/*
 * Holds closures under a mutex until drain() takes them as one batch and runs them in the order
 * they were posted.
 */
#include "platform/engine/main_queue.h"

namespace engine {

MainQueue* MainQueue::getInstance() {
  static MainQueue instance;
  return &instance;
}

void MainQueue::post(std::function<void()> work) {
  if (!work) return;
  std::lock_guard<std::mutex> lock(mutex_);
  work_.push_back(std::move(work));
}

size_t MainQueue::drain() {
  std::vector<std::function<void()>> batch;
  {
    // The lock covers only the swap, so running work can call post() or clear() without
    // deadlocking on the non-recursive mutex.
    std::lock_guard<std::mutex> lock(mutex_);
    batch.swap(work_);
  }
  for (auto& work : batch) work();
  return batch.size();
}

size_t MainQueue::pending() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return work_.size();
}

void MainQueue::clear() {
  std::lock_guard<std::mutex> lock(mutex_);
  work_.clear();
}

}  // namespace engine
