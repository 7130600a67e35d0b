// Whether a tap can land on a node: the node and every ancestor are shown,
// and the touch lies inside the visible window of the tab (world
// coordinates; a window of no size clips nothing). The gate and the cat
// take only taps they can be seen under.
#pragma once

#include "platform/engine/geometry.h"
#include "platform/engine/node.h"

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

}  // namespace touch_window
