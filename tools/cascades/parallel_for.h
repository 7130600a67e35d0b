// Bounded parallel loops for the trainer: training shares the machine, so
// it never uses more than kTrainThreads threads. What the trainer makes
// with them does not depend on how many run: every loop body writes its
// own index's output, and outputs join in index order.
#pragma once

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace cascades {

constexpr int kTrainThreads = 5;

// The threads the trainer's loops use: kTrainThreads unless set lower, to
// show that fewer give the same files.
inline int& trainThreadsSetting() {
  static int threads = kTrainThreads;
  return threads;
}
inline int trainThreads() { return trainThreadsSetting(); }
// ensures: trainThreads() == n clamped to 1 .. kTrainThreads.
inline void setTrainThreads(int n) { trainThreadsSetting() = std::clamp(n, 1, kTrainThreads); }

// Runs body(i, thread) for i in 0 .. n - 1 on at most maxThreads threads,
// handing out indices in chunks.
template <typename Body>
void parallelForThreads(long n, int maxThreads, Body body) {
  const int threads = int(std::min<long>(maxThreads, std::max<long>(1, n)));
  // Small loops are handed out one index at a time, so every thread works.
  const long chunk = std::clamp<long>(n / (8L * threads), 1, 64);
  std::atomic<long> next{0};
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (;;) {
        const long begin = next.fetch_add(chunk);
        if (begin >= n) return;
        const long end = std::min(n, begin + chunk);
        for (long i = begin; i < end; ++i) body(i, t);
      }
    });
  }
  for (std::thread& th : pool) th.join();
}

template <typename Body>
void parallelFor(long n, Body body) {
  parallelForThreads(n, trainThreads(), body);
}

// Runs make(i, thread) -> Result for i = 0, 1, ... on at most maxThreads
// threads, one index at a time, and hands the results to take(i, result)
// in index order, one call at a time, until take returns false or all n
// are taken. Indices past the one take refused are not started, or their
// results are dropped: take sees the same calls on any number of threads.
template <typename Result, typename Make, typename Take>
void orderedParallelFor(long n, int maxThreads, Make make, Take take) {
  const int threads = int(std::min<long>(maxThreads, std::max<long>(1, n)));
  std::vector<std::unique_ptr<Result>> done(size_t(std::max(0L, n)));
  std::atomic<long> next{0};
  std::atomic<bool> stop{false};
  long taken = 0;
  std::mutex lock;
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&, t] {
      for (;;) {
        const long i = next.fetch_add(1);
        if (i >= n || stop.load()) return;
        auto result = std::make_unique<Result>(make(i, t));
        std::lock_guard<std::mutex> hold(lock);
        if (stop.load()) return;
        done[size_t(i)] = std::move(result);
        while (taken < n && done[size_t(taken)]) {
          const std::unique_ptr<Result> r = std::move(done[size_t(taken)]);
          if (!take(taken++, *r)) {
            stop = true;
            return;
          }
        }
      }
    });
  }
  for (std::thread& th : pool) th.join();
}

template <typename Result, typename Make, typename Take>
void orderedParallelFor(long n, Make make, Take take) {
  orderedParallelFor<Result>(n, trainThreads(), make, take);
}

}  // namespace cascades
