/*
 * Keeps the tree linked, ordered and placed, and passes lifecycle, opacity and drawing down it. A
 * parent retains its children while parent_ is a plain back pointer, so ownership runs downwards
 * only. Attaching fills in the child's fields, inserts it by z-order and then brings its opacity
 * and running state up to date; detaching makes the exit calls while the child is still linked and
 * releases it last. Geometry setters only mark flags, which nodeToParentTransform() and visit()
 * clear separately. Actions and timed call-backs live in the director's managers under the node as
 * target, paused and resumed as it leaves and enters.
 */
#include "platform/engine/node.h"

#include <algorithm>
#include <cmath>

#include "platform/android/log.h"
#include "platform/engine/action.h"
#include "platform/engine/action_manager.h"
#include "platform/engine/director.h"
#include "platform/engine/scheduler.h"
#include "platform/engine/touch.h"

namespace engine {

namespace {
ActionManager* actions() { return Director::getInstance()->getActionManager(); }
Scheduler* scheduler() { return Director::getInstance()->getScheduler(); }
}  // namespace

Node::Node() = default;

Node* Node::create() {
  auto* node = new Node();
  return autoreleased(node, node->init());
}

bool Node::init() { return true; }

Node::~Node() {
  actions()->removeAllActionsFromTarget(this);
  scheduler()->unscheduleAllForTarget(this);
  // The list is emptied before the first release, so this node no longer lists a child that is
  // being destroyed. Clearing parent_ matters for a child that someone else retains, since it
  // outlives this node.
  std::vector<Node*> children;
  children.swap(children_);
  for (Node* child : children) {
    child->parent_ = nullptr;
    child->release();
  }
}

// Children ------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->zOrder_ : 0); }

void Node::addChild(Node* child, int zOrder) { addChild(child, zOrder, child ? child->tag_ : kInvalidTag); }

void Node::addChild(Node* child, int zOrder, int tag) {
  if (!child || child == this || child->parent_) {
    android_log_print(ANDROID_LOG_ERROR, "engine", "addChild refused: %s",
                      !child ? "no child" : child == this ? "a node cannot hold itself"
                                                          : "the child has a parent already");
    return;
  }
  child->retain();
  child->zOrder_ = zOrder;
  child->tag_ = tag;
  child->parent_ = this;
  // The child's world transform was composed under another parent or not at all, so the next visit
  // has to compose it even if its own geometry is unchanged.
  child->markTransformDirty();
  insertChild(child);
  // This needs parent_ to be set already, because updateDisplayedOpacity() reads the parent's
  // cascade flag.
  child->updateDisplayedOpacity(displayedOpacity_);
  // These calls come last so that onEnter() finds the child fully linked. Under a parent that is
  // not running they wait until the parent itself enters.
  if (running_) {
    child->onEnter();
    child->onEnterTransitionDidFinish();
  }
}

// upper_bound() finds the place after children of equal z: a new child of z 0 among -1, 0, 0, 2
// goes to index 3. The search relies on the list being sorted already.
void Node::insertChild(Node* child) {
  auto at = std::upper_bound(children_.begin(), children_.end(), child->zOrder_,
                             [](int z, const Node* other) { return z < other->zOrder_; });
  children_.insert(at, child);
}

// The exit calls and the clean-up run while the child still has its parent, so overrides can reach
// it. The release may destroy the child, so it has to be the last step.
void Node::detachChild(size_t index, bool cleanup) {
  Node* child = children_[index];
  if (running_) {
    child->onExitTransitionDidStart();
    child->onExit();
  }
  if (cleanup) child->cleanup();
  // The callbacks above may have changed the list; find the child again.
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it != children_.end()) children_.erase(it);
  child->parent_ = nullptr;
  child->release();
}

void Node::removeChild(Node* child, bool cleanup) {
  if (!child || child->parent_ != this) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  detachChild(static_cast<size_t>(it - children_.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup) {
  if (Node* child = getChildByTag(tag)) removeChild(child, cleanup);
}

// Children are taken from the back and the list is tested anew each round, so a child that a
// call-back adds meanwhile is removed as well.
void Node::removeAllChildrenWithCleanup(bool cleanup) {
  while (!children_.empty()) detachChild(children_.size() - 1, cleanup);
}

void Node::removeFromParentAndCleanup(bool cleanup) {
  if (parent_) parent_->removeChild(this, cleanup);
}

Node* Node::getChildByTag(int tag) const {
  // Untagged nodes carry kInvalidTag, so a search for it would return an arbitrary one of them.
  if (tag == kInvalidTag) return nullptr;
  for (Node* child : children_)
    if (child->tag_ == tag) return child;
  return nullptr;
}

// The child moves within the list without exit or enter calls, and the parent's reference to it
// carries over unchanged.
void Node::reorderChild(Node* child, int zOrder) {
  if (!child || child->parent_ != this || child->zOrder_ == zOrder) return;
  auto it = std::find(children_.begin(), children_.end(), child);
  if (it == children_.end()) return;
  children_.erase(it);
  // The z changes while the child is out of the list, because insertChild() needs the remaining
  // children to be in order.
  child->zOrder_ = zOrder;
  insertChild(child);
}

void Node::setZOrder(int zOrder) {
  if (parent_)
    parent_->reorderChild(this, zOrder);
  else
    zOrder_ = zOrder;
}

// Geometry --------------------------------------------------------------------

void Node::setPosition(const Vec2& position) {
  if (position_ == position) return;
  position_ = position;
  markTransformDirty();
}

void Node::setAnchorPoint(const Vec2& anchor) {
  if (anchorPoint_ == anchor) return;
  anchorPoint_ = anchor;
  markTransformDirty();
}

// A content size of 100 by 40 with the anchor (0.5, 0.5) gives (50, 20).
Vec2 Node::getAnchorPointInPoints() const {
  return Vec2(anchorPoint_.x * contentSize_.width, anchorPoint_.y * contentSize_.height);
}

void Node::setContentSize(const Size& size) {
  if (contentSize_ == size) return;
  contentSize_ = size;
  markTransformDirty();
}

void Node::setScale(float scale) {
  scaleX_ = scaleY_ = scale;
  markTransformDirty();
}

void Node::setScaleX(float scaleX) {
  scaleX_ = scaleX;
  markTransformDirty();
}

void Node::setScaleY(float scaleY) {
  scaleY_ = scaleY;
  markTransformDirty();
}

void Node::setRotation(float degrees) {
  rotation_ = degrees;
  markTransformDirty();
}

void Node::ignoreAnchorPointForPosition(bool ignore) {
  if (ignoreAnchorPointForPosition_ == ignore) return;
  ignoreAnchorPointForPosition_ = ignore;
  markTransformDirty();
}

void Node::coverVisibleArea() {
  ignoreAnchorPointForPosition(true);
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setContentSize(Director::getInstance()->getVisibleSize());
}

void Node::setVisible(bool visible) {
  // A hidden subtree is not visited; recompose it when it shows again.
  if (visible && !visible_) transformDirty_ = true;
  visible_ = visible;
}

// Opacity and colour ----------------------------------------------------------

void Node::setOpacity(uint8_t opacity) {
  opacity_ = opacity;
  updateDisplayedOpacity(parent_ ? parent_->displayedOpacity_ : 255);
}

// The product is computed as int and the division rounds down: 128 under a parent showing 128
// gives 16384 / 255 = 64. A parent with cascading off counts as 255. The whole subtree is updated
// at once, so drawing just reads the stored value.
void Node::updateDisplayedOpacity(uint8_t parentOpacity) {
  uint8_t inherited = (parent_ && !parent_->cascadeOpacity_) ? 255 : parentOpacity;
  displayedOpacity_ = static_cast<uint8_t>(opacity_ * inherited / 255);
  for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

// The flag governs what this node hands to its children, not what it takes from its own parent, so
// only the children are recomputed.
void Node::setCascadeOpacityEnabled(bool enabled) {
  cascadeOpacity_ = enabled;
  for (Node* child : children_) child->updateDisplayedOpacity(displayedOpacity_);
}

void Node::setColor(const Color3B& color) { color_ = color; }

void Node::setDisplayFrame(SpriteFrame* frame) { displayFrame_ = frame; }

// Transforms ------------------------------------------------------------------

const Mat4& Node::nodeToParentTransform() const {
  if (!localDirty_) return localTransform_;
  // Clockwise rotation in a y-up space: x' = x cos + y sin, y' = -x sin + y cos.
  float radians = rotation_ * 0.017453292519943295f;
  float c = std::cos(radians), s = std::sin(radians);
  // (a, b) is where the node's x axis goes and (cc, d) where its y axis goes. At 90 degrees and
  // scale 1 they are about (0, -1) and (1, 0): the x axis points down, which is a clockwise turn.
  float a = c * scaleX_, b = -s * scaleX_, cc = s * scaleY_, d = c * scaleY_;
  Vec2 anchor = getAnchorPointInPoints();
  // When the anchor is ignored for placing, it still serves as the pivot. With position (10, 10),
  // anchor (50, 20) and no rotation or scale, origin is (60, 30) and the translation comes back to
  // (10, 10), the lower-left corner.
  Vec2 origin = ignoreAnchorPointForPosition_ ? position_ + anchor : position_;
  // Rotate and scale about the anchor, then put the anchor at origin.
  float tx = origin.x - (a * anchor.x + cc * anchor.y);
  float ty = origin.y - (b * anchor.x + d * anchor.y);
  localTransform_ = Mat4::affine(a, b, cc, d, tx, ty);
  localDirty_ = false;
  return localTransform_;
}

// Each parent is multiplied on the left, so the node's own transform applies first. The result
// comes from the local transforms, so it is current even between visits, whereas worldTransform_
// dates from the last one.
Mat4 Node::nodeToWorldTransform() const {
  Mat4 t = nodeToParentTransform();
  for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
  return t;
}

Mat4 Node::worldToNodeTransform() const { return nodeToWorldTransform().inverseAffine(); }

Rect Node::boundingBox() const {
  return nodeToParentTransform().transformRect(Rect(0, 0, contentSize_.width, contentSize_.height));
}

Vec2 Node::convertToNodeSpace(const Vec2& worldPoint) const {
  return worldToNodeTransform().transformPoint(worldPoint);
}

Vec2 Node::convertToWorldSpace(const Vec2& nodePoint) const {
  return nodeToWorldTransform().transformPoint(nodePoint);
}

Vec2 Node::convertToNodeSpaceAR(const Vec2& worldPoint) const {
  return convertToNodeSpace(worldPoint) - getAnchorPointInPoints();
}

Vec2 Node::convertToWorldSpaceAR(const Vec2& nodePoint) const {
  return convertToWorldSpace(nodePoint + getAnchorPointInPoints());
}

Vec2 Node::convertTouchToNodeSpace(const Touch* touch) const {
  return convertToNodeSpace(touch->getLocation());
}

Vec2 Node::convertTouchToNodeSpaceAR(const Touch* touch) const {
  return convertToNodeSpaceAR(touch->getLocation());
}

// Lifecycle ---------------------------------------------------------------------

void Node::onEnter() {
  // Set before the children are walked, so that a child added during the walk is entered by
  // addChild(). The walk goes over a copy of the list and does not enter that child a second time.
  running_ = true;
  resumeSchedulerAndActions();
  std::vector<Node*> children = children_;
  for (Node* child : children)
    if (child->parent_ == this) child->onEnter();
}

void Node::onEnterTransitionDidFinish() {
  std::vector<Node*> children = children_;
  for (Node* child : children)
    if (child->parent_ == this) child->onEnterTransitionDidFinish();
}

void Node::onExitTransitionDidStart() {
  std::vector<Node*> children = children_;
  for (Node* child : children)
    if (child->parent_ == this) child->onExitTransitionDidStart();
}

void Node::onExit() {
  pauseSchedulerAndActions();
  // Cleared before the children leave, so a child added from one of their exit calls is not
  // entered.
  running_ = false;
  std::vector<Node*> children = children_;
  for (Node* child : children)
    if (child->parent_ == this) child->onExit();
}

// The children stay attached; only the actions and call-backs of the subtree go.
void Node::cleanup() {
  stopAllActions();
  unscheduleAllCallbacks();
  for (Node* child : children_) child->cleanup();
}

// Actions and call-backs --------------------------------------------------------

Action* Node::runAction(Action* action) {
  if (!action) return nullptr;
  // On a node that is not running the action is added paused, and onEnter() resumes it.
  actions()->addAction(action, this, !running_);
  return action;
}

void Node::stopAllActions() { actions()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { actions()->removeAction(action); }
void Node::stopActionByTag(int tag) { actions()->removeActionByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return actions()->getActionByTag(tag, this); }
size_t Node::getNumberOfRunningActions() const {
  return actions()->getNumberOfRunningActionsInTarget(this);
}

void Node::schedule(const UpdateCallback& callback, const std::string& key, float interval) {
  scheduler()->schedule(this, key, callback, interval, Scheduler::kRepeatForever, 0.f, !running_);
}

void Node::scheduleOnce(const UpdateCallback& callback, const std::string& key, float delay) {
  // Unlike schedule(), this passes a repeat count of 0, and the wait goes in as the delay instead
  // of the interval.
  scheduler()->schedule(this, key, callback, 0.f, 0, delay, !running_);
}

void Node::unschedule(const std::string& key) { scheduler()->unschedule(this, key); }
void Node::unscheduleAllCallbacks() { scheduler()->unscheduleAllForTarget(this); }
bool Node::isScheduled(const std::string& key) const { return scheduler()->isScheduled(this, key); }

void Node::pauseSchedulerAndActions() {
  scheduler()->pauseTarget(this);
  actions()->pauseTarget(this);
}

void Node::resumeSchedulerAndActions() {
  scheduler()->resumeTarget(this);
  actions()->resumeTarget(this);
}

// Drawing -----------------------------------------------------------------------

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  if (!visible_) return;
  uint32_t flags = parentFlags;
  // transformDirty_ is kept apart from localDirty_ because a space conversion between visits can
  // refresh the local transform and clear localDirty_, while the world transform still has to be
  // composed here. The flag travels down in flags, so moving one node recomposes the visible nodes
  // below it, and unchanged branches reuse their stored transform.
  if (transformDirty_) flags |= kVisitTransformDirty;
  if (flags & kVisitTransformDirty) worldTransform_ = parentTransform * nodeToParentTransform();
  transformDirty_ = false;
  // The list is sorted by z, so the children of negative z come first. i carries over to the
  // second loop, which goes on from the first child of z 0 or more.
  size_t i = 0;
  for (; i < children_.size() && children_[i]->zOrder_ < 0; ++i)
    children_[i]->visit(renderer, worldTransform_, flags);
  draw(renderer, worldTransform_, flags);
  for (; i < children_.size(); ++i) children_[i]->visit(renderer, worldTransform_, flags);
}

void Node::draw(Renderer*, const Mat4&, uint32_t) {}

}  // namespace engine
