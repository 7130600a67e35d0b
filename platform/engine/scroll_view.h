// A scroll view: a window of viewSize onto a larger container, scrolled by
// dragging, drawn clipped to the window.
//
// The content offset is the container's position in the view. It is kept
// within [viewSize - contentSize * scale, 0] on each scrolling axis (the
// lower bound wins when the content is smaller than the view, so the
// content's top edge sits at the view's top); a bounceable view may be
// dragged past the bounds and springs back when the touch ends. A touch is
// claimed when it begins inside the visible window of a visible view; moves
// scroll by the finger's travel along the view's direction; when the touch
// ends the view glides on with the last move's speed, slowing down each
// frame. Registration is as a layer's, at the view's touch priority.
#pragma once

#include "platform/engine/layer.h"

namespace engine {

class ScrollView : public Layer {
 public:
  enum class Direction { Horizontal, Vertical, Both };

  static ScrollView* create(const Size& viewSize = Size(200, 200), Node* container = nullptr);
  virtual bool initWithViewSize(const Size& viewSize, Node* container);
  ~ScrollView() override;

  void setViewSize(const Size& size);
  const Size& getViewSize() const { return viewSize_; }
  Node* getContainer() const { return container_; }
  // The container's size (what scrolls). The view node's own size, as a
  // Node sees it, stays the view size.
  void setContentSize(const Size& size) override;
  const Size& getContentSize() const;
  void setDirection(Direction direction) { direction_ = direction; }
  Direction getDirection() const { return direction_; }
  void setBounceable(bool bounceable) { bounceable_ = bounceable; }
  bool isBounceable() const { return bounceable_; }

  // Animated: a move of kScrollAnimationSeconds.
  void setContentOffset(const Vec2& offset, bool animated = false);
  void setContentOffsetInDuration(const Vec2& offset, float seconds);
  Vec2 getContentOffset() const;
  Vec2 minContainerOffset() const;
  Vec2 maxContainerOffset() const;
  bool isDragging() const { return dragging_; }
  bool isTouchMoved() const { return touchMoved_; }
  // The window in world coordinates.
  Rect getViewRect() const;

  bool onTouchBegan(Touch* touch) override;
  void onTouchMoved(Touch* touch) override;
  void onTouchEnded(Touch* touch) override;
  void onTouchCancelled(Touch* touch) override;

  void addChild(Node* child, int zOrder, int tag) override;
  using Layer::addChild;
  void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

  static constexpr float kScrollAnimationSeconds = 0.15f;

 protected:
  ScrollView() = default;

 private:
  Vec2 clamped(const Vec2& offset) const;
  void glide(float dt);
  void stopGlide();
  void springBack();

  Node* container_ = nullptr;  // first child
  Size viewSize_;
  Direction direction_ = Direction::Both;
  bool bounceable_ = true;
  bool dragging_ = false;
  bool touchMoved_ = false;
  Vec2 velocity_;  // design units a second
  bool gliding_ = false;
};

}  // namespace engine
