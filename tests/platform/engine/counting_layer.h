// A swallowing layer at a touch priority that counts the touches it is
// offered: what lies beneath a dialog, or what takes every touch nobody
// before it claimed.
#pragma once

#include "platform/engine/layer.h"
#include "platform/engine/touch.h"

namespace engine_test {

class CountingLayer : public engine::Layer {
 public:
  static CountingLayer* create(int priority) {
    auto* layer = new CountingLayer();
    layer->init();
    layer->setTouchPriority(priority);
    layer->setTouchEnabled(true);
    layer->autorelease();
    return layer;
  }
  bool onTouchBegan(engine::Touch*) override {
    ++began;
    return true;
  }
  int began = 0;
};

}  // namespace engine_test
