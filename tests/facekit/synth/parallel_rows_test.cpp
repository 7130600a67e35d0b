// Bands of rows: every row runs exactly once whatever the split, also for
// loops started from inside a band and from two threads at once.
#include "facekit/synth/parallel_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using velmora::parallelRows;

// Runs a loop of rows and returns how often each row ran.
std::vector<int> timesEachRowRan(int rows, int minRowsPerBand) {
  std::vector<std::atomic<int>> seen(size_t(rows) + 1);
  parallelRows(rows, minRowsPerBand, [&](int begin, int end) {
    for (int r = begin; r < end; ++r) seen[size_t(r)]++;
    if (begin < 0 || end > rows) seen[size_t(rows)]++;  // out of range
  });
  std::vector<int> counts;
  for (auto& s : seen) counts.push_back(s.load());
  return counts;
}

TEST(ParallelRows, EveryRowRunsOnce) {
  EXPECT_GE(velmora::rowThreads(), 1);
  EXPECT_LE(velmora::rowThreads(), velmora::kMaxRowThreads);
  const struct {
    int rows, minRows;
  } cases[] = {{0, 32}, {1, 32}, {31, 32}, {64, 32}, {513, 32}, {4, 1}, {1000, 0}, {7, 3}};
  for (const auto& c : cases) {
    std::vector<int> expected(size_t(c.rows), 1);
    expected.push_back(0);
    EXPECT_EQ(timesEachRowRan(c.rows, c.minRows), expected) << c.rows << " / " << c.minRows;
  }
}

TEST(ParallelRows, LoopsInsideBandsAndFromTwoThreads) {
  // A loop inside a band runs on that band's thread alone, whole.
  std::atomic<int> inner{0};
  parallelRows(64, 8, [&](int begin, int end) {
    for (int r = begin; r < end; ++r)
      parallelRows(40, 4, [&](int b, int e) { inner += e - b; });
  });
  EXPECT_EQ(inner.load(), 64 * 40);

  // Two threads with loops of their own: each gets all of its rows.
  std::vector<int> a, b;
  std::thread other([&] {
    for (int k = 0; k < 50; ++k) a = timesEachRowRan(300, 16);
  });
  for (int k = 0; k < 50; ++k) b = timesEachRowRan(257, 16);
  other.join();
  std::vector<int> expectA(300, 1), expectB(257, 1);
  expectA.push_back(0), expectB.push_back(0);
  EXPECT_EQ(a, expectA);
  EXPECT_EQ(b, expectB);
}

}  // namespace
