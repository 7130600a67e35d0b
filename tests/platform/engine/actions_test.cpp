/*
 * Runs engine actions on nodes in a live scene and steps time by hand with tick, so that every
 * result depends on known durations. Interval actions are compared with formulas written
 * independently here; the other tests cover the order of call-backs, time left over from long
 * ticks, pausing and stopping. Several tests change or remove a node from inside its own
 * call-back, which pins down when actions start and when nodes are destroyed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "platform/android/log.h"
#include "platform/engine/action.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/node.h"

namespace {

using namespace engine;
using engine_test::EngineTest;

constexpr float kPi = 3.14159265358979323846f;

class ActionsTest : public EngineTest {
 protected:
  // The base set-up has to run first, because the scene is started on what it prepares. Tests use
  // node as a ready target already attached to that scene.
  void SetUp() override {
    EngineTest::SetUp();
    scene = runScene();
    node = Node::create();
    scene->addChild(node);
  }
  Scene* scene = nullptr;
  Node* node = nullptr;
  int destroyed = 0;  // outlives the nodes, which go when the fixture ends the director
};

// One row of the table below: prepare sets the starting state, make builds the action, read picks
// the one number to compare, and closedForm gives its expected value.
struct IntervalCase {
  const char* name;
  std::function<void(Node*)> prepare;
  std::function<Action*()> make;
  std::function<float(Node*)> read;
  std::function<float(float)> closedForm;  // t in [0, 1] -> value
};

// Closed forms written out here, apart from the engine's code.
float bounceOut(float t) {
  // Four parabolas that meet at 1. At t = 1/2.75 the first gives 7.5625 / 7.5625 = 1 and the
  // second 0.25 + 0.75 = 1; the later pieces dip less each time, to 0.9375 and 0.984375.
  if (t < 1 / 2.75f) return 7.5625f * t * t;
  if (t < 2 / 2.75f) return 7.5625f * (t - 1.5f / 2.75f) * (t - 1.5f / 2.75f) + 0.75f;
  if (t < 2.5f / 2.75f) return 7.5625f * (t - 2.25f / 2.75f) * (t - 2.25f / 2.75f) + 0.9375f;
  return 7.5625f * (t - 2.625f / 2.75f) * (t - 2.625f / 2.75f) + 0.984375f;
}
float elasticOut(float t, float p) {
  // The ends are pinned because the decaying sine has not quite died out at t = 1: its factor is
  // still 2^-10, about 0.001.
  if (t == 0 || t == 1) return t;
  return std::pow(2.f, -10 * t) * std::sin((t - p / 4) * 2 * kPi / p) + 1;
}
// Overshoots before it settles: at t = 0.5, u is -0.5 and the result is about 1.088. At t = 1, u
// is 0 and the result is exactly 1.
float backOut(float t) {
  float u = t - 1, o = 1.70158f;
  return u * u * ((o + 1) * u + o) + 1;
}
// The second half mirrors the first, and both give 0.5 at the middle. With r = 1.5, t = 0.25 gives
// 0.5 * 0.5^1.5, about 0.177.
float inOut(float t, float r) {
  return t < 0.5f ? 0.5f * std::pow(2 * t, r) : 1 - 0.5f * std::pow(2 - 2 * t, r);
}

// Every ease wraps the same one-second move of 100 along x, so the x position reads as 100 times
// the curve. The wrapper is captured by copy because the returned factory is called later.
std::function<Action*()> eased(std::function<ActionInterval*(ActionInterval*)> wrap) {
  return [wrap] { return wrap(MoveBy::create(1.f, Vec2(100, 0))); };
}

TEST_F(ActionsTest, IntervalActionsFollowTheirClosedForms) {
  auto x = [](Node* n) { return n->getPositionX(); };
  auto y = [](Node* n) { return n->getPositionY(); };
  auto none = [](Node*) {};
  // Every action here lasts one second, so elapsed time equals t. Opacity and colour are whole
  // numbers and are cut, not rounded: FadeIn at t = 0.125 gives 31.875 and reads 31. RotateTo from
  // 350 to 10 goes forward 20 degrees and ends at 370, without wrapping.
  const IntervalCase cases[] = {
      {"MoveBy", none, [] { return MoveBy::create(1, Vec2(30, -20)); }, y,
       [](float t) { return -20 * t; }},
      {"MoveTo", [](Node* n) { n->setPosition(10, 10); }, [] { return MoveTo::create(1, Vec2(50, 0)); },
       x, [](float t) { return 10 + 40 * t; }},
      {"JumpBy height", none, [] { return JumpBy::create(1, Vec2(100, 20), 40, 2); }, y,
       [](float t) {
         // Two jumps of height 40, each the arc 4 * 40 * f * (1 - f) on top of the steady rise. At
         // t = 0.25, f is 0.5 and y is 5 + 40 = 45; at t = 1, f is back at 0 and y is 20.
         float f = std::fmod(2 * t, 1.f);
         return 20 * t + 160 * f * (1 - f);
       }},
      {"JumpTo x", [](Node* n) { n->setPosition(10, 0); },
       [] { return JumpTo::create(1, Vec2(90, 0), 10, 1); }, x, [](float t) { return 10 + 80 * t; }},
      {"ScaleTo y", none, [] { return ScaleTo::create(1, 2, 3); },
       [](Node* n) { return n->getScaleY(); }, [](float t) { return 1 + 2 * t; }},
      {"ScaleBy x", [](Node* n) { n->setScale(2); }, [] { return ScaleBy::create(1, 0.5f); },
       [](Node* n) { return n->getScaleX(); }, [](float t) { return 2 - t; }},
      {"RotateBy", none, [] { return RotateBy::create(1, 360); },
       [](Node* n) { return n->getRotation(); }, [](float t) { return 360 * t; }},
      {"RotateTo the short way", [](Node* n) { n->setRotation(350); },
       [] { return RotateTo::create(1, 10); }, [](Node* n) { return n->getRotation(); },
       [](float t) { return 350 + 20 * t; }},
      {"FadeTo", none, [] { return FadeTo::create(1, 55); },
       [](Node* n) { return float(n->getOpacity()); }, [](float t) { return std::trunc(255 - 200 * t); }},
      {"FadeIn", [](Node* n) { n->setOpacity(0); }, [] { return FadeIn::create(1); },
       [](Node* n) { return float(n->getOpacity()); }, [](float t) { return std::trunc(255 * t); }},
      {"FadeOut", none, [] { return FadeOut::create(1); },
       [](Node* n) { return float(n->getOpacity()); }, [](float t) { return std::trunc(255 - 255 * t); }},
      {"TintTo green", none, [] { return TintTo::create(1, 255, 0, 0); },
       [](Node* n) { return float(n->getColor().g); }, [](float t) { return std::trunc(255 - 255 * t); }},
      {"TintBy blue", none, [] { return TintBy::create(1, 0, 0, -100); },
       [](Node* n) { return float(n->getColor().b); }, [](float t) { return std::trunc(255 - 100 * t); }},
      {"Blink twice", none, [] { return Blink::create(1, 2); },
       [](Node* n) { return n->isVisible() ? 1.f : 0.f; },
       [](float t) { return (t < 1 && std::fmod(2 * t, 1.f) >= 0.5f) ? 0.f : 1.f; }},
      {"EaseIn 2", none, eased([](ActionInterval* a) { return EaseIn::create(a, 2); }), x,
       [](float t) { return 100 * t * t; }},
      {"EaseOut 2", none, eased([](ActionInterval* a) { return EaseOut::create(a, 2); }), x,
       [](float t) { return 100 * std::sqrt(t); }},
      {"EaseInOut 1.5", none, eased([](ActionInterval* a) { return EaseInOut::create(a, 1.5f); }), x,
       [](float t) { return 100 * inOut(t, 1.5f); }},
      {"EaseElasticOut 0.3", none, eased([](ActionInterval* a) { return EaseElasticOut::create(a); }), x,
       [](float t) { return 100 * elasticOut(t, 0.3f); }},
      {"EaseElasticOut 1.5", none,
       eased([](ActionInterval* a) { return EaseElasticOut::create(a, 1.5f); }), x,
       [](float t) { return 100 * elasticOut(t, 1.5f); }},
      {"EaseBounceOut", none, eased([](ActionInterval* a) { return EaseBounceOut::create(a); }), x,
       [](float t) { return 100 * bounceOut(t); }},
      {"EaseBackOut", none, eased([](ActionInterval* a) { return EaseBackOut::create(a); }), x,
       [](float t) { return 100 * backOut(t); }},
  };
  for (const IntervalCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh node for each case keeps one action's final position, scale or colour out of the
    // next.
    Node* target = Node::create();
    scene->addChild(target);
    c.prepare(target);
    float before = c.read(target);
    target->runAction(c.make());
    EXPECT_EQ(c.read(target), before) << "starting never steps";
    // An eighth is exact in binary, so eight ticks add up to exactly 1 and the last one must
    // finish the action.
    for (int step = 1; step <= 8; ++step) {
      tick(0.125f);
      float t = step * 0.125f;
      // The allowance grows with the value, since float error does: at 360 degrees it is 0.001 +
      // 0.0036.
      EXPECT_NEAR(c.read(target), c.closedForm(t), 1e-3f + std::fabs(c.closedForm(t)) * 1e-5f)
          << "at t = " << t;
    }
    EXPECT_EQ(target->getNumberOfRunningActions(), 0u) << "done at its duration";
    target->removeFromParent();
  }
}

TEST_F(ActionsTest, ZeroLengthCallBacksFireExactlyOnceOnTheFirstTick) {
  std::vector<std::string> calls;
  node->runAction(CallFunc::create([&] { calls.push_back("alone"); }));
  node->runAction(Sequence::create({MoveTo::create(0, Vec2(5, 5)),
                                    CallFunc::create([&] { calls.push_back("after move"); }),
                                    DelayTime::create(0),
                                    CallFuncN::create([&](Node* n) {
                                      calls.push_back(n == node ? "with node" : "wrong node");
                                    })}));
  EXPECT_TRUE(calls.empty());
  tick(0.f);  // even a tick of no time finishes them
  EXPECT_EQ(calls, (std::vector<std::string>{"alone", "after move", "with node"}));
  EXPECT_EQ(node->getPosition(), Vec2(5, 5));
  // Further ticks must not fire the finished call-backs again.
  tick(0.1f, 3);
  EXPECT_EQ(calls.size(), 3u);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

TEST_F(ActionsTest, OneLongTickRunsEveryPassedPartOnceInOrder) {
  std::vector<std::string> calls;
  // The text pointer is captured by value, as the parameter is gone when the action runs; only
  // calls is shared by reference.
  auto call = [&](const char* what) { return CallFunc::create([&calls, what] { calls.push_back(what); }); };
  node->runAction(Sequence::create({DelayTime::create(0.1f), call("a"), MoveBy::create(0.2f, Vec2(10, 0)),
                                    call("b"), DelayTime::create(5), call("late")}));
  node->runAction(Spawn::create({FadeTo::create(0.1f, 10), call("spawned"),
                                 DelayTime::create(0.3f)}));
  node->runAction(Repeat::create(Sequence::create({DelayTime::create(0.1f), call("r")}), 3));
  // One second passes "a" at 0.1 and "b" at 0.3, then stops 0.7 into the five-second delay. The
  // three actions are stepped in the order they were run, so the spawned call and the three
  // repeats come after the whole first sequence.
  tick(1.f);
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "b", "spawned", "r", "r", "r"}));
  EXPECT_EQ(node->getPosition(), Vec2(10, 0));
  EXPECT_EQ(node->getOpacity(), 10);
  // Total time is now 5.5, past the 5.3 at which "late" is due, and nothing else fires again.
  tick(4.5f);
  EXPECT_EQ(calls.back(), "late");
  EXPECT_EQ(calls.size(), 7u);
}

TEST_F(ActionsTest, RepeatForeverCarriesOverrunIntoTheNextPass) {
  int calls = 0;
  node->runAction(RepeatForever::create(
      Sequence::create({DelayTime::create(0.25f), CallFunc::create([&] { ++calls; })})));
  // Two whole passes of 0.25 fit into this tick, and both call-backs must fire within it.
  tick(0.5f);
  EXPECT_EQ(calls, 2);
  // The total is 0.625, half way through the third pass, which ends only with the next tick at
  // 0.75.
  tick(0.125f);
  EXPECT_EQ(calls, 2);
  tick(0.125f);
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

TEST_F(ActionsTest, AnimationShowsFramesPerDelayLoopsAndRestoresTheFirstFrame) {
  SpriteFrame* original = SpriteFrame::create("standing.png");
  node->setDisplayFrame(original);
  std::vector<SpriteFrame*> frames = {SpriteFrame::create("walk_1.png"), SpriteFrame::create("walk_2.png")};
  // The animation is used again further down, after several ticks, so the test holds its own
  // reference.
  RefPtr<Animation> animation = Animation::create(frames, 0.25f, 2);  // outlives the ticks
  animation->setRestoreOriginalFrame(true);
  auto* animate = Animate::create(animation.get());
  // Two frames of 0.25 played twice make one second.
  EXPECT_FLOAT_EQ(animate->getDuration(), 1.f);
  node->runAction(animate);
  EXPECT_EQ(node->getDisplayFrame(), original);
  const char* expected[] = {"walk_1.png", "walk_2.png", "walk_1.png", "walk_2.png"};
  for (int i = 0; i < 4; ++i) {
    // Samples fall at 0.125, 0.375, 0.625 and 0.875, away from the frame changes, where rounding
    // could pick either neighbour.
    tick(i == 0 ? 0.125f : 0.25f);  // the middle of each frame's time
    EXPECT_EQ(node->getDisplayFrame()->getName(), expected[i]);
  }
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  // Brings the total to exactly 1, which ends the action and puts the first frame back.
  tick(0.125f);
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(node->getDisplayFrame(), original) << "restored at the end";

  // Without restoring the last frame stays; an empty animation changes nothing.
  animation->setRestoreOriginalFrame(false);
  node->runAction(Animate::create(animation.get()));
  tick(1.f);
  EXPECT_EQ(node->getDisplayFrame()->getName(), "walk_2.png");
  node->runAction(Animate::create(Animation::create({}, 0.1f)));
  tick(0.1f);
  EXPECT_EQ(node->getDisplayFrame()->getName(), "walk_2.png");
}

TEST_F(ActionsTest, TagsStopOneActionAndPauseHoldsThemAll) {
  // The repeating action never ends by itself, so only the stop by tag can remove it.
  Action* bounce = node->runAction(RepeatForever::create(ScaleTo::create(1, 2)));
  bounce->setTag(10000);
  node->runAction(MoveBy::create(1, Vec2(100, 0)));
  EXPECT_EQ(node->getActionByTag(10000), bounce);
  EXPECT_EQ(node->getActionByTag(1), nullptr);
  node->stopActionByTag(10000);
  EXPECT_EQ(node->getActionByTag(10000), nullptr);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);

  // Paused time is lost, not caught up: after half a second paused and half a second running, the
  // move stands at 50 of 100.
  node->pauseSchedulerAndActions();
  tick(0.5f);
  EXPECT_EQ(node->getPositionX(), 0.f);
  node->resumeSchedulerAndActions();
  tick(0.5f);
  EXPECT_FLOAT_EQ(node->getPositionX(), 50.f);
  node->stopAllActions();
  EXPECT_EQ(node->getNumberOfRunningActions(), 0u);
}

// A node whose destruction is counted.
class CountedNode : public Node {
 public:
  // The constructor is private, so nodes come from here with their first reference handed to the
  // autorelease pool. From then on the scene keeps the node alive, and the counter shows when it
  // is let go.
  static CountedNode* create(int* destroyed) {
    auto* node = new CountedNode(destroyed);
    node->init();
    node->autorelease();
    return node;
  }
  ~CountedNode() override { ++*destroyed_; }

 private:
  explicit CountedNode(int* destroyed) : destroyed_(destroyed) {}
  int* destroyed_;
};

TEST_F(ActionsTest, RemovingOrStoppingFromInsideOwnCallBackIsSafe) {
  int after = 0;
  CountedNode* removesItself = CountedNode::create(&destroyed);
  CountedNode* stopsItself = CountedNode::create(&destroyed);
  CountedNode* removedBySequence = CountedNode::create(&destroyed);
  scene->addChild(removesItself);
  scene->addChild(stopsItself);
  scene->addChild(removedBySequence);

  // Removing the node also cleans up its actions, so the rest of this sequence must not run, even
  // though the tick has time left for it.
  removesItself->runAction(Sequence::create(
      {DelayTime::create(0.1f), CallFuncN::create([&](Node* n) {
         n->removeFromParent();
         n->setPosition(1, 1);  // still valid inside its call-back
         EXPECT_EQ(destroyed, 0);
       }),
       CallFunc::create([&] { ++after; })}));
  // The call-back stops the very spawn that is being stepped, and the sibling listed after it must
  // then be skipped.
  stopsItself->runAction(Spawn::create(
      {MoveBy::create(0.1f, Vec2(5, 0)), CallFuncN::create([](Node* n) { n->stopAllActions(); }),
       CallFunc::create([&] { ++after; })}));
  removedBySequence->runAction(Sequence::create(
      {FadeOut::create(0.1f), RemoveSelf::create(), CallFunc::create([&] { ++after; })}));

  // A single tick covers all three cases, so the removals happen while the engine is still going
  // through its running actions.
  tick(0.2f);
  EXPECT_EQ(after, 0) << "nothing runs after the node was cleaned up or stopped";
  EXPECT_EQ(destroyed, 2) << "removed nodes go at the end of the tick";
  EXPECT_EQ(stopsItself->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(scene->getChildrenCount(), 2u);  // node and stopsItself
}

// The creatures' pattern: each action ends in a call-back that stops
// everything on the node and starts the next action.
TEST_F(ActionsTest, ACompletionThatStopsAllAndStartsTheNextActionAlternates) {
  std::vector<std::string> states;
  // A std::function held by name lets the call-back start the next state through it. Each
  // call-back keeps a reference to next, so none may fire after this test returns.
  std::function<void(bool)> next = [&](bool walk) {
    node->stopAllActions();
    states.push_back(walk ? "walk" : "wait");
    FiniteTimeAction* body = walk ? static_cast<FiniteTimeAction*>(MoveBy::create(0.5f, Vec2(10, 0)))
                                  : DelayTime::create(0.25f);
    node->runAction(Sequence::create({body, CallFunc::create([&next, walk] { next(!walk); })}));
  };
  next(true);
  tick(0.25f, 6);  // walk ends in tick 2, wait in 3, walk in 5, wait in 6
  EXPECT_EQ(states, (std::vector<std::string>{"walk", "wait", "walk", "wait", "walk"}));
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
  // Two finished walks of 10 each. The third starts in the call-back of the sixth tick and has not
  // moved yet.
  EXPECT_FLOAT_EQ(node->getPositionX(), 20.f);
  // The running sequence still refers to the local next and has to go before it does.
  node->stopAllActions();
}

TEST_F(ActionsTest, ActionRunFromACallBackStartsInTheNextTick) {
  node->runAction(CallFuncN::create([](Node* n) { n->runAction(MoveBy::create(1, Vec2(100, 0))); }));
  tick(0.5f);
  // The new move gets none of the time of the tick that started it, otherwise x would already be
  // 50.
  EXPECT_EQ(node->getPositionX(), 0.f);
  tick(0.5f);
  EXPECT_FLOAT_EQ(node->getPositionX(), 50.f);
}

TEST_F(ActionsTest, AnActionRunsOnOneNodeAtATime) {
  android_log_set_quiet(1);
  Action* move = MoveBy::create(1, Vec2(10, 0));
  Node* other = Node::create();
  scene->addChild(other);
  node->runAction(move);
  // The action already belongs to node, so this run is refused: other gets nothing and node keeps
  // its single action.
  other->runAction(move);
  android_log_set_quiet(0);
  EXPECT_EQ(other->getNumberOfRunningActions(), 0u);
  EXPECT_EQ(node->getNumberOfRunningActions(), 1u);
}

}  // namespace
