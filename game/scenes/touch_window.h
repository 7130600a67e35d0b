// Whether a tap can land on a node: the node and every ancestor are shown,
// and the touch lies inside the visible window of the tab (world
// coordinates): the window given, else that of the scroll view the tab is
// in; without either nothing is clipped. The gate and the cat take only
// taps they can be seen under.
#pragma once

#include "platform/engine/geometry.h"
#include "platform/engine/director.h"
#include "platform/engine/node.h"
#include "platform/engine/scroll_view.h"
#include "platform/engine/touch_dispatcher.h"

namespace touch_window {

inline bool isShownOnStage(const engine::Node* node) {
  if (!node || !node->isRunning()) return false;
  for (const engine::Node* n = node; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
  }
  return true;
}

// The window of the nearest scroll view holding the node (world
// coordinates), or none.
inline engine::Rect scrollWindow(const engine::Node* node) {
  for (const engine::Node* n = node ? node->getParent() : nullptr; n; n = n->getParent()) {
    if (const auto* view = dynamic_cast<const engine::ScrollView*>(n)) {
      engine::Vec2 corner = view->convertToWorldSpace(engine::Vec2(0.f, 0.f));
      return engine::Rect(corner.x, corner.y, view->getViewSize().width, view->getViewSize().height);
    }
  }
  return engine::Rect();
}

// The window given, else the window of the scroll view the node is in.
inline bool canTake(const engine::Node* node, const engine::Rect& window, const engine::Vec2& worldPoint) {
  if (!isShownOnStage(node)) return false;
  engine::Rect shown = (window.size.width > 0.f && window.size.height > 0.f) ? window : scrollWindow(node);
  if (shown.size.width <= 0.f || shown.size.height <= 0.f) return true;
  return shown.containsPoint(worldPoint);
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
