/*
 * Pins down the order and timing of scheduled callbacks, first on a bare Scheduler and then
 * through a Node on a running scene. An owner pointer and a key together identify an entry, and
 * update() walks the entries in registration order, passing each callback its elapsed time.
 */
#include "platform/engine/scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/node.h"

namespace {

using namespace engine;
using engine_test::EngineTest;

TEST(Scheduler, RunsInRegistrationOrderAndReschedulingKeepsThePlace) {
  Scheduler scheduler;
  std::vector<std::string> calls;
  int a = 0, b = 0;
  scheduler.schedule(&a, "first", [&](float) { calls.push_back("a.first"); });
  scheduler.schedule(&b, "second", [&](float) { calls.push_back("b.second"); });
  scheduler.schedule(&a, "third", [&](float) { calls.push_back("a.third"); });
  scheduler.schedule(&a, "first", [&](float) { calls.push_back("a.first again"); }, 0.f);
  scheduler.update(0.016f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.first again", "b.second", "a.third"}));

  calls.clear();
  // Unlike scheduling over an existing key, removing the entry first gives up its place, so it
  // comes back at the end.
  scheduler.unschedule(&a, "first");
  scheduler.schedule(&a, "first", [&](float) { calls.push_back("a.first"); });
  scheduler.update(0.016f);
  EXPECT_EQ(calls, (std::vector<std::string>{"b.second", "a.third", "a.first"}));
}

TEST(Scheduler, IntervalsDelaysAndRepeatsHandTheTimeSinceTheLastRun) {
  Scheduler scheduler;
  int owner = 0;
  std::vector<float> every, interval, once;
  scheduler.schedule(&owner, "every", [&](float dt) { every.push_back(dt); });
  scheduler.schedule(&owner, "interval", [&](float dt) { interval.push_back(dt); }, 0.5f);
  // Interval 0, no repeats and a delay of 0.3: the third step reaches 0.375, the first total past
  // the delay, and that whole time is handed over.
  scheduler.schedule(&owner, "once", [&](float dt) { once.push_back(dt); }, 0.f, 0, 0.3f);
  // Eight steps make exactly 1 second, as 0.125 has an exact binary form, so the float results can
  // be compared for equality.
  for (int i = 0; i < 8; ++i) scheduler.update(0.125f);
  EXPECT_EQ(every, std::vector<float>(8, 0.125f));
  EXPECT_EQ(interval, (std::vector<float>{0.5f, 0.5f}));
  EXPECT_EQ(once, std::vector<float>{0.375f});
  EXPECT_FALSE(scheduler.isScheduled(&owner, "once"));
  EXPECT_TRUE(scheduler.isScheduled(&owner, "interval"));
  // Two seconds span four intervals of 0.5 but add a single call.
  scheduler.update(2.f);
  EXPECT_EQ(interval.size(), 3u) << "no catching up";
}

TEST(Scheduler, ChangesDuringAPassApplyFromTheNextOne) {
  Scheduler scheduler;
  int a = 0, b = 0;
  std::vector<std::string> calls;
  // In the first pass "y" is removed before its turn and never runs, while "z" is added but waits
  // for the second pass.
  scheduler.schedule(&a, "x", [&](float) {
    calls.push_back("a.x");
    scheduler.unschedule(&b, "y");
    scheduler.schedule(&b, "z", [&](float) { calls.push_back("b.z"); });
    scheduler.unschedule(&a, "x");  // itself, while running
  });
  scheduler.schedule(&b, "y", [&](float) { calls.push_back("b.y"); });
  scheduler.update(0.1f);
  EXPECT_EQ(calls, std::vector<std::string>{"a.x"});
  scheduler.update(0.1f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a.x", "b.z"}));
  EXPECT_EQ(scheduler.scheduledCount(), 1u);
}

TEST_F(EngineTest, NodeCallBacksWaitForTheStageAndSeeThisTicksActionSteps) {
  Scene* scene = runScene();
  Node* node = Node::create();
  std::vector<float> seen;
  node->schedule([&](float) { seen.push_back(node->getPositionX()); }, "logic");
  node->runAction(Sequence::create({MoveTo::create(0, Vec2(7, 0)), MoveBy::create(1, Vec2(10, 0))}));
  // Keeps the node alive through the tick below while it has no parent; released once the scene
  // holds it.
  node->retain();
  tick(0.5f);
  EXPECT_TRUE(seen.empty()) << "off the stage";
  scene->addChild(node);
  node->release();
  tick(0.5f);
  tick(0.5f);
  // The action did not advance off the stage. On it, the instant move sets 7 and half a second
  // adds 5, giving 12, then 17; the callback sees these because actions step before it.
  EXPECT_EQ(seen, (std::vector<float>{12.f, 17.f}));

  RefPtr<Node> keep(node);  // removal outside a tick destroys at once
  node->removeFromParentAndCleanup(true);
  EXPECT_FALSE(node->isScheduled("logic"));
}

}  // namespace
