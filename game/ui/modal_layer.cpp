/*
 * Runs the life of a modal dialog: init() builds the dimmed layer and the subclass's view, show()
 * attaches it at the root of a node tree, and close() tells the listener and removes it. The
 * dialogs share onStage_, which onEnter() fills and onExit() empties; its last entry is the one
 * that answers the back key.
 */
#include "game/ui/modal_layer.h"

#include <algorithm>

#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"

bool ModalLayer::visibled_ = false;
std::vector<const ModalLayer*> ModalLayer::onStage_;

ModalLayer::ModalLayer() = default;

ModalLayer::~ModalLayer() {
  // Finds nothing when onExit() has already run; otherwise it keeps a pointer to a destroyed
  // dialog out of the shared list.
  onStage_.erase(std::remove(onStage_.begin(), onStage_.end(), this), onStage_.end());
}

bool ModalLayer::init() {
  if (!initWithColor(engine::Color4B(0, 0, 0, kDimOpacity))) return false;
  setTouchPriority(kLayerTouchPriority);
  setTouchEnabled(true);
  engine::Node* view = createView();
  if (!view) return false;
  // The view must already be in its final place here, as the default enter action takes its target
  // from the current position.
  if (engine::Action* enter = createEnterAction(view)) view->runAction(enter);
  setTouchPriorityRecursive(view, kViewTouchPriority);
  addChild(view);
  return true;
}

engine::Action* ModalLayer::createEnterAction(engine::Node* view) {
  // Read before the view is moved, or the action would end where it starts. A view laid out at
  // height 480 in a visible area 960 high jumps to 960 and comes back to 480 in half a second.
  const engine::Vec2 laidOut = view->getPosition();
  view->setPositionY(engine::Director::getInstance()->getVisibleSize().height);
  return engine::EaseBackOut::create(engine::MoveTo::create(kEnterSeconds, laidOut));
}

engine::Vec2 ModalLayer::visibleCentre() {
  engine::Director* director = engine::Director::getInstance();
  const engine::Size visible = director->getVisibleSize();
  const engine::Vec2 origin = director->getVisibleOrigin();
  return engine::Vec2(origin.x + visible.width / 2, origin.y + visible.height / 2);
}

void ModalLayer::placeCloseButton(engine::Node* button, const engine::Size& panel) {
  button->setAnchorPoint(engine::Vec2(1, 0.5f));
  button->setPosition(panel.width, panel.height);
}

// Depth counts plain nodes as well: a panel sprite as the view takes no priority itself, but the
// menu inside it gets -142. init() runs this once, so a layer added to the view later keeps its
// own priority.
void ModalLayer::setTouchPriorityRecursive(engine::Node* node, int priority) {
  if (auto* layer = dynamic_cast<engine::Layer*>(node)) layer->setTouchPriority(priority);
  for (engine::Node* child : node->getChildren()) setTouchPriorityRecursive(child, priority - 1);
}

void ModalLayer::show(engine::Node* node) {
  engine::Node* top = node;
  while (top->getParent()) top = top->getParent();
  top->addChild(this);
}

void ModalLayer::close() {
  // The listener runs before the removal, so it finds the dialog still in the tree and can read
  // its result, such as cancelled.
  if (closeListener_) {
    auto listener = closeListener_;  // the listener may replace itself
    listener(this);
  }
  removeFromParentAndCleanup(true);
  visibled_ = false;
}

bool ModalLayer::isVisibled() { return visibled_; }

bool ModalLayer::onTouchBegan(engine::Touch*) { return true; }

void ModalLayer::onEnter() {
  LayerColor::onEnter();
  setKeypadEnabled(true);
  onStage_.push_back(this);
  visibled_ = true;
}

// A dialog can also leave without close(), with the scene that holds it:
// once no dialog is left on the stage the flag comes down too.
void ModalLayer::onExit() {
  onStage_.erase(std::remove(onStage_.begin(), onStage_.end(), this), onStage_.end());
  if (onStage_.empty()) visibled_ = false;
  LayerColor::onExit();
}

bool ModalLayer::isTopDialog() const { return !onStage_.empty() && onStage_.back() == this; }

void ModalLayer::keyBackClicked() {
  if (!isTopDialog()) return;
  close();
  // Runs after close() has removed the dialog, so it relies on released nodes living until the end
  // of the tick.
  setKeypadEnabled(false);
}
