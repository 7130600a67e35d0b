// One director tick of 2,000 nodes, each running for ever a sequence of
// moves, fades and call-backs; and one visit of the same tree (transforms
// composed, nothing drawn).
#include <benchmark/benchmark.h>

#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"
#include "platform/engine/node.h"
#include "platform/engine/scene.h"

namespace {

using namespace engine;

constexpr int kNodes = 2000;

Scene* buildScene(long* calls) {
  Director* director = Director::getInstance();
  // Drops whatever scene an earlier benchmark left, so that each run starts from a tree of its
  // own.
  director->end();
  Scene* scene = Scene::create();
  for (int i = 0; i < kNodes; ++i) {
    Node* node = Node::create();
    // Integer division lays the nodes out in rows of 640, ten units apart: node 1999 stands at x
    // 79, y 30.
    node->setPosition(static_cast<float>(i % 640), static_cast<float>(i / 640 * 10));
    node->setContentSize(Size(32, 32));
    // One round lasts 0.5 + 0.25 + 0.5 + 0.25 = 1.5 s, about 90 ticks, and adds two to the counter
    // for each node. The counter must outlive the scene, since the actions keep its address.
    node->runAction(RepeatForever::create(Sequence::create(
        {MoveBy::create(0.5f, Vec2(10, 5)), FadeTo::create(0.25f, 128),
         CallFuncN::create([calls](Node*) { ++*calls; }), MoveTo::create(0.5f, Vec2(0, 0)),
         FadeIn::create(0.25f), CallFunc::create([calls] { ++*calls; })})));
    // Seven interleaved z orders make the drawing order differ from the order of adding.
    scene->addChild(node, i % 7);
  }
  director->runWithScene(scene);
  // Puts the scene on the stage before timing starts.
  director->mainLoop(0.f);
  return scene;
}

void BM_TickOf2000ActionNodes(benchmark::State& state) {
  long calls = 0;
  buildScene(&calls);
  for (auto _ : state) Director::getInstance()->mainLoop(1.f / 60.f);
  state.counters["callbacks"] = static_cast<double>(calls);
  Director::getInstance()->end();
}
BENCHMARK(BM_TickOf2000ActionNodes)->Unit(benchmark::kMicrosecond);

void BM_VisitOf2000MovingNodes(benchmark::State& state) {
  long calls = 0;
  Scene* scene = buildScene(&calls);
  for (auto _ : state) {
    // This tick is timed too, so the visit alone costs roughly this figure less that of the tick
    // benchmark.
    Director::getInstance()->mainLoop(1.f / 60.f);  // moves every node
    scene->visit(nullptr, Mat4::identity(), 0);
  }
  Director::getInstance()->end();
}
BENCHMARK(BM_VisitOf2000MovingNodes)->Unit(benchmark::kMicrosecond);

}  // namespace
