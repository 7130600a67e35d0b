// A bounded parallel loop for the trainer: training shares the machine, so
// it never uses more than kTrainThreads threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace cascades {

constexpr int kTrainThreads = 5;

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
  parallelForThreads(n, kTrainThreads, body);
}

}  // namespace cascades
