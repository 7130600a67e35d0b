// The trainer's ordered loop: results reach the taker in index order and
// stop at the first it refuses, however many threads make them and however
// long each takes.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "tools/cascades/parallel_for.h"

namespace cascades {
namespace {

TEST(OrderedParallelFor, TakesInIndexOrderUpToTheRefusalOnAnyThreads) {
  for (int threads : {1, 3, 5}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    struct Case {
      long n, refuseAt;
    };
    for (const Case& c : {Case{200, 37}, Case{200, 1000}, Case{0, 0}, Case{1, 0}}) {
      std::vector<long> taken;
      orderedParallelFor<long>(
          c.n, threads,
          [](long i, int) {
            // Early indices take longest, so later ones finish first.
            if (i < 8) std::this_thread::sleep_for(std::chrono::microseconds(200 * (8 - i)));
            return i * i;
          },
          [&](long i, long square) {
            EXPECT_EQ(square, i * i);
            taken.push_back(i);
            return i < c.refuseAt;
          });
      std::vector<long> want;
      for (long i = 0; i < c.n && i <= c.refuseAt; ++i) want.push_back(i);
      EXPECT_EQ(taken, want) << c.n << " indices, refused at " << c.refuseAt;
    }
  }
}

}  // namespace
}  // namespace cascades
