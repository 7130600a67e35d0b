/*
 * Posts closures from another thread and from inside a running closure, then drains the queue and
 * checks their order, their thread and the counts returned.
 */
#include "platform/engine/main_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using engine::MainQueue;

TEST(MainQueue, RunsPostedWorkInOrderOnTheDrainingThread) {
  MainQueue queue;
  std::vector<int> order;
  std::thread::id drainer = std::this_thread::get_id();
  std::atomic<bool> wrongThread{false};
  std::thread producer([&] {
    for (int i = 0; i < 100; ++i)
      queue.post([&, i] {
        if (std::this_thread::get_id() != drainer) wrongThread = true;
        order.push_back(i);
      });
  });
  // Joining first means all 100 items are queued before the drain, so the exact count is certain
  // and `order` is touched by one thread only.
  producer.join();
  EXPECT_EQ(queue.drain(), 100u);
  EXPECT_FALSE(wrongThread);
  ASSERT_EQ(order.size(), 100u);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(order[i], i);
}

TEST(MainQueue, WorkPostedWhileDrainingWaitsForTheNextDrain) {
  MainQueue queue;
  int runs = 0;
  queue.post([&] {
    ++runs;
    queue.post([&] { ++runs; });
  });
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(queue.pending(), 1u);
  EXPECT_EQ(queue.drain(), 1u);
  EXPECT_EQ(runs, 2);
  // An empty function is dropped when posted, so it never counts as pending.
  queue.post(nullptr);
  EXPECT_EQ(queue.pending(), 0u);
}

}  // namespace
