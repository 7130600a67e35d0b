// The node tree: geometry, visibility, z-order, tags, children, opacity and
// colour, space conversion, lifecycle, and the entry points of actions and
// per-frame call-backs.
//
// Rules of the tree:
// - Transform: position, then rotation (degrees, clockwise) and scale about
//   the anchor point. The anchor is a fraction of the content size; the
//   position places the anchor in the parent, except for nodes that ignore
//   the anchor for their position (layers and scenes), whose position is
//   their lower-left corner. The local transform is cached behind a dirty
//   flag; visit() composes it parent to child.
// - Children are kept in drawing order: ascending z-order, insertion order
//   among equal z. reorderChild() with a new z puts the child after the
//   others of that z (drawn over them); with its current z it changes
//   nothing. visit() draws
//   children of negative z, then the node itself, then the others. An
//   invisible node is skipped with its children.
// - Opacity cascades: a node shows its own opacity times its parent's shown
//   opacity / 255 unless cascading is switched off for it (colour layers
//   switch it off: their opacity is their rectangle's alpha). Colour does
//   not cascade.
// - Lifecycle: a node is running while it is in the running scene's tree.
//   Adding a child to a running parent runs the child's onEnter() and
//   onEnterTransitionDidFinish(); removing it runs onExitTransitionDidStart()
//   and onExit(). Overrides call the base. Entering resumes a node's actions
//   and call-backs, leaving pauses them, so what was started on a node off
//   the stage waits for its entry. Removal with clean-up also stops every
//   action and call-back of the removed subtree for good.
// - A destroyed node drops its actions and call-backs; the engine does not
//   keep nodes alive for them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"
#include "platform/engine/sprite_frame.h"

namespace engine {

class Action;
class Renderer;
class Touch;

// Flags handed down visit(): what changed above this node since last frame.
enum VisitFlags : uint32_t {
  kVisitTransformDirty = 1u << 0,
};

class Node : public Ref {
 public:
  static constexpr int kInvalidTag = -1;

  // A new autoreleased node; null when init() fails.
  static Node* create();
  virtual bool init();
  ~Node() override;

  // Children. A null child, the node itself or a child that has a parent
  // already is refused with an error in the log.
  virtual void addChild(Node* child);
  virtual void addChild(Node* child, int zOrder);
  virtual void addChild(Node* child, int zOrder, int tag);
  // With clean-up the child's actions and call-backs stop as well.
  virtual void removeChild(Node* child, bool cleanup = true);
  void removeChildByTag(int tag, bool cleanup = true);
  virtual void removeAllChildrenWithCleanup(bool cleanup);
  void removeAllChildren() { removeAllChildrenWithCleanup(true); }
  void removeFromParent() { removeFromParentAndCleanup(true); }
  void removeFromParentAndCleanup(bool cleanup);
  // The first child with the tag, in drawing order; null when none has it.
  Node* getChildByTag(int tag) const;
  const std::vector<Node*>& getChildren() const { return children_; }
  size_t getChildrenCount() const { return children_.size(); }
  Node* getParent() const { return parent_; }
  virtual void reorderChild(Node* child, int zOrder);
  // Sets the z-order, reordering within the parent when there is one.
  void setZOrder(int zOrder);
  int getZOrder() const { return zOrder_; }

  int getTag() const { return tag_; }
  void setTag(int tag) { tag_ = tag; }

  // Geometry.
  virtual void setPosition(const Vec2& position);
  void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
  const Vec2& getPosition() const { return position_; }
  float getPositionX() const { return position_.x; }
  float getPositionY() const { return position_.y; }
  void setPositionX(float x) { setPosition(Vec2(x, position_.y)); }
  void setPositionY(float y) { setPosition(Vec2(position_.x, y)); }
  virtual void setAnchorPoint(const Vec2& anchor);
  const Vec2& getAnchorPoint() const { return anchorPoint_; }
  Vec2 getAnchorPointInPoints() const;
  virtual void setContentSize(const Size& size);
  const Size& getContentSize() const { return contentSize_; }
  virtual void setScale(float scale);
  virtual void setScaleX(float scaleX);
  virtual void setScaleY(float scaleY);
  // The x scale; the two scales are asked for separately where they differ.
  float getScale() const { return scaleX_; }
  float getScaleX() const { return scaleX_; }
  float getScaleY() const { return scaleY_; }
  virtual void setRotation(float degrees);
  float getRotation() const { return rotation_; }
  void ignoreAnchorPointForPosition(bool ignore);
  bool isIgnoreAnchorPointForPosition() const { return ignoreAnchorPointForPosition_; }

  virtual void setVisible(bool visible);
  virtual bool isVisible() const { return visible_; }

  // Opacity (0-255) and colour.
  virtual void setOpacity(uint8_t opacity);
  uint8_t getOpacity() const { return opacity_; }
  // What the node shows: its opacity with the parents' cascaded in.
  uint8_t getDisplayedOpacity() const { return displayedOpacity_; }
  void setCascadeOpacityEnabled(bool enabled);
  bool isCascadeOpacityEnabled() const { return cascadeOpacity_; }
  virtual void setColor(const Color3B& color);
  const Color3B& getColor() const { return color_; }

  // The frame the node shows. The base keeps it; pictures override to show it.
  virtual void setDisplayFrame(SpriteFrame* frame);
  virtual SpriteFrame* getDisplayFrame() const { return displayFrame_.get(); }

  // Transforms and space conversion.
  const Mat4& nodeToParentTransform() const;
  Mat4 nodeToWorldTransform() const;
  Mat4 worldToNodeTransform() const;
  // The content rectangle (0, 0, content size) in the parent's coordinates.
  Rect boundingBox() const;
  Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
  // The same, with node points measured from the anchor point.
  Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
  Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
  Vec2 convertTouchToNodeSpace(const Touch* touch) const;
  Vec2 convertTouchToNodeSpaceAR(const Touch* touch) const;

  // Lifecycle.
  virtual void onEnter();
  virtual void onEnterTransitionDidFinish();
  virtual void onExitTransitionDidStart();
  virtual void onExit();
  // Stops every action and call-back of the node and its subtree.
  virtual void cleanup();
  bool isRunning() const { return running_; }

  // Actions (see action_manager.h for the order of steps).
  Action* runAction(Action* action);
  void stopAllActions();
  void stopAction(Action* action);
  void stopActionByTag(int tag);
  Action* getActionByTag(int tag) const;
  size_t getNumberOfRunningActions() const;

  // Call-backs under a key (see scheduler.h). Scheduling a key again only
  // changes its interval.
  using UpdateCallback = std::function<void(float)>;
  void schedule(const UpdateCallback& callback, const std::string& key, float interval = 0.f);
  void scheduleOnce(const UpdateCallback& callback, const std::string& key, float delay);
  void unschedule(const std::string& key);
  void unscheduleAllCallbacks();
  bool isScheduled(const std::string& key) const;

  void pauseSchedulerAndActions();
  void resumeSchedulerAndActions();

  // Drawing. visit() skips invisible nodes, composes the transform and walks
  // the children around draw(); the base draw() draws nothing.
  virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
  virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
  // The world transform of the last visit.
  const Mat4& getVisitTransform() const { return worldTransform_; }

 protected:
  Node();
  void markTransformDirty() { transformDirty_ = true; localDirty_ = true; }
  // Scenes and layers: the size of the visible area, placed by their
  // lower-left corner, turning and scaling about their centre.
  void coverVisibleArea();
  void updateDisplayedOpacity(uint8_t parentOpacity);

 private:
  void insertChild(Node* child);
  void detachChild(size_t index, bool cleanup);

  Node* parent_ = nullptr;
  std::vector<Node*> children_;
  int tag_ = kInvalidTag;
  int zOrder_ = 0;
  Vec2 position_;
  Vec2 anchorPoint_;
  Size contentSize_;
  float scaleX_ = 1.f;
  float scaleY_ = 1.f;
  float rotation_ = 0.f;
  bool visible_ = true;
  bool ignoreAnchorPointForPosition_ = false;
  bool running_ = false;
  uint8_t opacity_ = 255;
  uint8_t displayedOpacity_ = 255;
  bool cascadeOpacity_ = true;
  Color3B color_;
  RefPtr<SpriteFrame> displayFrame_;

  mutable Mat4 localTransform_;
  mutable bool localDirty_ = true;
  bool transformDirty_ = true;  // since the last visit
  Mat4 worldTransform_;
};

}  // namespace engine
