// A clean director for each test: a 640 x 960 design area on a frame of the
// same size, no scene, nothing scheduled; everything is dropped afterwards.
#pragma once

#include <gtest/gtest.h>

#include "platform/engine/autorelease_pool.h"
#include "platform/engine/director.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/scene.h"

namespace engine_test {

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    director()->end();
    director()->setFrameSize(engine::Size(640, 960));
    director()->setDesignResolutionSize(engine::Size(640, 960));
  }
  void TearDown() override { director()->end(); }

  static engine::Director* director() { return engine::Director::getInstance(); }

  // Runs a new scene and ticks once so that it is on the stage.
  engine::Scene* runScene() {
    engine::Scene* scene = engine::Scene::create();
    director()->runWithScene(scene);
    director()->mainLoop(0.f);
    return scene;
  }
  void tick(float dt, int times = 1) {
    for (int i = 0; i < times; ++i) director()->mainLoop(dt);
  }
};

}  // namespace engine_test
