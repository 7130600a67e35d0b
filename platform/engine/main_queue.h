// Work posted from other threads (the host's natives, HTTP completions) to
// run on the engine's main thread. The director drains it at the start of
// each tick; work posted while draining waits for the next drain.
#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

class MainQueue {
 public:
  static MainQueue* getInstance();

  // Any thread.
  void post(std::function<void()> work);
  // Main thread: runs what was posted before the call, in posting order.
  // Returns how many ran.
  size_t drain();
  size_t pending() const;
  // Drops everything not yet run (tests, shutdown).
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> work_;
};

}  // namespace engine
