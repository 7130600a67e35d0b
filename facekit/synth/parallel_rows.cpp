// Bands of rows on a small pool of std::thread workers (parallel_rows.h).
// A loop is published as a job under one mutex with a generation number;
// the caller and the workers take band indices under that mutex, so a
// worker that wakes after its job ended finds a newer generation (or no
// band left) and never touches a finished job's body.
#include "facekit/synth/parallel_rows.h"

#include <sched.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora {
namespace {

// Bands a loop is cut into per thread: smaller bands even out rows of
// unequal cost (the face in the middle of a picture, plain borders).
constexpr int kBandsPerThread = 4;

int allowedCpus() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  return int(std::thread::hardware_concurrency());
}

class RowPool {
 public:
  RowPool() {
    const int workers = std::clamp(allowedCpus(), 1, kMaxRowThreads) - 1;
    for (int k = 0; k < workers; ++k) {
      try {
        threads_.emplace_back([this] { workerLoop(); });
      } catch (const std::system_error&) {
        break;  // fewer workers; the caller's thread takes the rest
      }
    }
  }

  int threads() const { return 1 + int(threads_.size()); }

  // false, nothing run, when another loop holds the pool.
  bool run(int rows, int bands, const std::function<void(int, int)>& body) {
    std::unique_lock<std::mutex> owner(jobOwner_, std::try_to_lock);
    if (!owner.owns_lock()) return false;
    uint64_t generation;
    {
      std::lock_guard<std::mutex> l(m_);
      job_ = Job{&body, rows, bands, 0, 0};
      generation = ++generation_;
    }
    wake_.notify_all();
    runBands(generation);
    std::unique_lock<std::mutex> l(m_);
    finished_.wait(l, [this] { return job_.done == job_.bands; });
    job_.body = nullptr;
    return true;
  }

 private:
  struct Job {
    const std::function<void(int, int)>* body;
    int rows, bands;
    int next, done;  // the next band to hand out, bands finished
  };

  // Takes and runs bands of the given generation until none is left.
  void runBands(uint64_t generation) {
    for (;;) {
      const std::function<void(int, int)>* body;
      int begin, end;
      {
        std::lock_guard<std::mutex> l(m_);
        if (generation != generation_ || job_.next >= job_.bands) return;
        const int band = job_.next++;
        body = job_.body;
        begin = int(int64_t(job_.rows) * band / job_.bands);
        end = int(int64_t(job_.rows) * (band + 1) / job_.bands);
      }
      (*body)(begin, end);
      std::lock_guard<std::mutex> l(m_);
      if (++job_.done == job_.bands) finished_.notify_one();
    }
  }

  void workerLoop() {
    uint64_t seen = 0;
    for (;;) {
      uint64_t generation;
      {
        std::unique_lock<std::mutex> l(m_);
        wake_.wait(l, [&] { return generation_ != seen; });
        generation = seen = generation_;
      }
      runBands(generation);
    }
  }

  std::mutex jobOwner_;  // held by the caller of the running loop
  std::mutex m_;         // guards job_ and generation_
  std::condition_variable wake_, finished_;
  Job job_{nullptr, 0, 0, 0, 0};
  uint64_t generation_ = 0;
  std::vector<std::thread> threads_;
};

// Made on first use and kept for the process: its threads wait between
// loops, and no static destructor can find it gone.
RowPool& pool() {
  static RowPool* p = new RowPool;
  return *p;
}

}  // namespace

int rowThreads() { return pool().threads(); }

void parallelRows(int rows, int minRowsPerBand, const std::function<void(int, int)>& body) {
  const int threads = rowThreads();
  const int bands =
      std::min(rows / std::max(minRowsPerBand, 1), threads * kBandsPerThread);
  if (threads <= 1 || bands < 2 || !pool().run(rows, bands, body)) body(0, rows);
}

}  // namespace velmora
