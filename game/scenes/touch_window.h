// Whether a tap can land on a node: the node and every ancestor are shown,
// and the touch lies inside the visible window of the tab (world
// coordinates; a window of no size clips nothing). The gate and the cat
// take only taps they can be seen under.
#pragma once

#include "platform/engine/geometry.h"
#include "platform/engine/director.h"
#include "platform/engine/node.h"
#include "platform/engine/touch_dispatcher.h"

namespace touch_window {

inline bool isShownOnStage(const engine::Node* node) {
  if (!node || !node->isRunning()) return false;
  for (const engine::Node* n = node; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
  }
  return true;
}

inline bool canTake(const engine::Node* node, const engine::Rect& window, const engine::Vec2& worldPoint) {
  if (!isShownOnStage(node)) return false;
  if (window.size.width <= 0.f || window.size.height <= 0.f) return true;
  return window.containsPoint(worldPoint);
}

// A node that takes its own touches registers while it is on the stage.
inline void registerOnStage(engine::TouchDelegate* delegate, int priority, bool* registered) {
  engine::Director::getInstance()->getTouchDispatcher()->addTargetedDelegate(delegate, priority, true);
  *registered = true;
}

inline void unregisterOffStage(engine::TouchDelegate* delegate, bool* registered) {
  if (*registered) engine::Director::getInstance()->getTouchDispatcher()->removeDelegate(delegate);
  *registered = false;
}

}  // namespace touch_window
