/*
 * Shows a container node through a clipped window and moves it by dragging, gliding and animated
 * actions. The container's position is the scroll offset, and all three write it, so starting a
 * drag or an animated move first stops the others. Releasing a drag leads to a glide or a spring
 * back to the permitted range. Children and content size given to the view are passed on to the
 * container.
 */
#include "platform/engine/scroll_view.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"
#include "platform/engine/renderer.h"
#include "platform/engine/touch.h"

namespace engine {

namespace {
constexpr int kScrollActionTag = 0x5c011;
const char kGlideKey[] = "scroll_view_glide";
constexpr float kGlideDecay = 0.95f;         // per frame of 1/60 s
constexpr float kGlideStopSpeed = 30.f;      // units a second
}  // namespace

ScrollView* ScrollView::create(const Size& viewSize, Node* container) {
  auto* view = new ScrollView();
  return autoreleased(view, view->initWithViewSize(viewSize, container));
}

bool ScrollView::initWithViewSize(const Size& viewSize, Node* container) {
  if (!Layer::init()) return false;
  if (!container) {
    container = Layer::create();
    if (!container) return false;
  }
  container->ignoreAnchorPointForPosition(true);
  container->setPosition(Vec2(0, 0));
  container_ = container;
  // Names the base class because the container belongs to the view itself, not to the scrolled
  // content.
  Layer::addChild(container, 0, container->getTag());
  setViewSize(viewSize);
  setTouchEnabled(true);
  return true;
}

ScrollView::~ScrollView() = default;

void ScrollView::setViewSize(const Size& size) {
  viewSize_ = size;
  // The override of setContentSize() would resize the container instead of the window.
  Layer::setContentSize(size);
}

void ScrollView::setContentSize(const Size& size) {
  if (!container_) {
    Layer::setContentSize(size);
    return;
  }
  container_->setContentSize(size);
}

const Size& ScrollView::getContentSize() const { return container_ ? container_->getContentSize() : viewSize_; }

void ScrollView::addChild(Node* child, int zOrder, int tag) {
  // Everything after the container scrolls inside it.
  if (container_ && child != container_) {
    container_->addChild(child, zOrder, tag);
  } else {
    Layer::addChild(child, zOrder, tag);
  }
}

Vec2 ScrollView::minContainerOffset() const {
  Size content = getContentSize();
  // The offset at which the content's far edge meets the window's: a window of 100 over content of
  // 300 gives -200, or -50 at scale 0.5.
  return Vec2(viewSize_.width - content.width * container_->getScaleX(),
              viewSize_.height - content.height * container_->getScaleY());
}

Vec2 ScrollView::maxContainerOffset() const { return Vec2(0, 0); }

Vec2 ScrollView::clamped(const Vec2& offset) const {
  Vec2 lo = minContainerOffset(), hi = maxContainerOffset();
  // The lower bound is applied last and wins when the content is smaller than the window: content
  // of 60 in a window of 100 has lo = 40 and hi = 0, and is held at 40.
  return Vec2(std::max(lo.x, std::min(hi.x, offset.x)), std::max(lo.y, std::min(hi.y, offset.y)));
}

Vec2 ScrollView::getContentOffset() const { return container_->getPosition(); }

void ScrollView::setContentOffset(const Vec2& offset, bool animated) {
  if (animated) {
    setContentOffsetInDuration(offset, kScrollAnimationSeconds);
    return;
  }
  // A move still running would overwrite the position set here.
  container_->stopActionByTag(kScrollActionTag);
  container_->setPosition(bounceable_ ? offset : clamped(offset));
}

void ScrollView::setContentOffsetInDuration(const Vec2& offset, float seconds) {
  stopGlide();
  container_->stopActionByTag(kScrollActionTag);
  Action* move = MoveTo::create(seconds, bounceable_ ? offset : clamped(offset));
  move->setTag(kScrollActionTag);
  container_->runAction(move);
}

Rect ScrollView::getViewRect() const {
  Mat4 world = nodeToWorldTransform();
  return world.transformRect(Rect(0, 0, viewSize_.width, viewSize_.height));
}

bool ScrollView::onTouchBegan(Touch* touch) {
  // A hidden ancestor hides this view too, so the whole chain must be visible.
  for (const Node* n = this; n; n = n->getParent()) {
    if (!n->isVisible()) return false;
  }
  // Only one touch drags at a time; a second one is refused until the first ends.
  if (dragging_ || !getViewRect().containsPoint(touch->getLocation())) return false;
  stopGlide();
  container_->stopActionByTag(kScrollActionTag);
  dragging_ = true;
  touchMoved_ = false;
  velocity_ = Vec2();
  return true;
}

void ScrollView::onTouchMoved(Touch* touch) {
  if (!dragging_) return;
  Vec2 delta = touch->getDelta();
  if (direction_ == Direction::Vertical) delta.x = 0;
  if (direction_ == Direction::Horizontal) delta.y = 0;
  // Tested after the axis filter, so a sideways movement in a vertical view does not count as a
  // move and cannot start a glide.
  if (delta.x == 0 && delta.y == 0) return;
  touchMoved_ = true;
  Vec2 target = getContentOffset() + delta;
  container_->setPosition(bounceable_ ? target : clamped(target));
  float dt = Director::getInstance()->getDeltaTime();
  // Units per second, from the latest move alone: 5 units in a 1/60 s frame give 300. A frame time
  // of 0 is taken as 1/60 s to avoid dividing by zero.
  velocity_ = delta * (1.f / (dt > 0.f ? dt : 1.f / 60.f));
}

void ScrollView::onTouchEnded(Touch*) {
  if (!dragging_) return;
  dragging_ = false;
  if (touchMoved_ && std::hypot(velocity_.x, velocity_.y) > kGlideStopSpeed) {
    gliding_ = true;
    schedule([this](float dt) { glide(dt); }, kGlideKey);
  } else {
    springBack();
  }
}

void ScrollView::onTouchCancelled(Touch*) {
  if (!dragging_) return;
  dragging_ = false;
  springBack();
}

void ScrollView::glide(float dt) {
  Vec2 before = getContentOffset();
  Vec2 target = before + velocity_ * dt;
  Vec2 inside = clamped(target);
  container_->setPosition(inside);
  // Raising the decay to the number of 1/60 s frames makes the slowdown independent of frame rate:
  // a 1/30 s tick multiplies by 0.95 squared, 0.9025. From 300 units a second the glide falls
  // below 30 after about 45 frames of 1/60 s.
  velocity_ = velocity_ * std::pow(kGlideDecay, dt * 60.f);
  // If clamping changed the target, an edge has been reached and the glide ends there.
  if (inside != target || std::hypot(velocity_.x, velocity_.y) < kGlideStopSpeed) stopGlide();
}

void ScrollView::stopGlide() {
  if (!gliding_) return;
  gliding_ = false;
  unschedule(kGlideKey);
}

void ScrollView::springBack() {
  Vec2 inside = clamped(getContentOffset());
  if (inside != getContentOffset()) setContentOffsetInDuration(inside, kScrollAnimationSeconds);
}

void ScrollView::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
  // With no renderer or nothing visible there is no clip to push, and the base class handles the
  // call alone.
  if (!renderer || !isVisible()) {
    Layer::visit(renderer, parentTransform, parentFlags);
    return;
  }
  Mat4 world = parentTransform * nodeToParentTransform();
  // The push and pop must stay paired around the base visit, so that the clip covers this view's
  // subtree and not what is drawn after it.
  renderer->pushClip(world.transformRect(Rect(0, 0, viewSize_.width, viewSize_.height)));
  Layer::visit(renderer, parentTransform, parentFlags);
  renderer->popClip();
}

}  // namespace engine
