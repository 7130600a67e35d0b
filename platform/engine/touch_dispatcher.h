// Routes one touch at a time to targeted handlers.
//
// - Handlers are offered a beginning touch in ascending priority (lower
//   numbers first); among equal priorities the handler registered last is
//   offered first. A handler claims the touch by returning true from
//   onTouchBegan; a swallowing claimer ends the offer, a non-swallowing one
//   lets it go on to the next handlers.
// - Only the claimers get the touch's moves, end and cancel, in the order
//   they claimed it. A touch nobody claimed goes nowhere.
// - One touch at a time: while a touch is down, other touch ids are ignored.
// - Changes during a dispatch (adding, removing, re-prioritising handlers)
//   take effect when the dispatch is over; a handler removed during a
//   dispatch is still offered that touch, and gets nothing after it.
// - While dispatching is switched off (the director does so during scene
//   transitions) every event is dropped; switching it off cancels the touch
//   that is down for its claimers.
// Handlers are not retained; a handler removes itself before it goes.
#pragma once

#include <memory>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/touch.h"

namespace engine {

// The priority of ordinary menus (after the scroll view's -129).
constexpr int kMenuHandlerPriority = -128;

class TouchDelegate {
 public:
  virtual ~TouchDelegate() = default;
  virtual bool onTouchBegan(Touch* touch) = 0;
  virtual void onTouchMoved(Touch*) {}
  virtual void onTouchEnded(Touch*) {}
  virtual void onTouchCancelled(Touch*) {}
};

class TouchDispatcher {
 public:
  TouchDispatcher() = default;
  ~TouchDispatcher();
  TouchDispatcher(const TouchDispatcher&) = delete;
  TouchDispatcher& operator=(const TouchDispatcher&) = delete;

  // Registering a handler that is registered already only changes its
  // priority and swallowing.
  void addTargetedDelegate(TouchDelegate* delegate, int priority, bool swallowsTouches);
  void removeDelegate(TouchDelegate* delegate);
  void removeAllDelegates();
  void setPriority(TouchDelegate* delegate, int priority);
  bool isRegistered(const TouchDelegate* delegate) const;

  void setDispatchEvents(bool dispatch);
  bool isDispatchEvents() const { return dispatchEvents_; }

  // Events in design units, origin bottom left. viewHeight is the design
  // height, for view coordinates.
  void touchBegan(int id, const Vec2& location, float viewHeight);
  void touchMoved(int id, const Vec2& location);
  void touchEnded(int id, const Vec2& location);
  void touchCancelled(int id, const Vec2& location);
  bool hasActiveTouch() const { return touch_ != nullptr; }

 private:
  struct Handler {
    TouchDelegate* delegate;
    int priority;
    bool swallows;
    unsigned long order;  // registration order
  };
  enum class Change { Add, Remove, Priority, RemoveAll };
  struct PendingChange {
    Change change;
    TouchDelegate* delegate;
    int priority;
    bool swallows;
  };
  enum class Phase { Moved, Ended, Cancelled };

  void apply(const PendingChange& change);
  void sortHandlers();
  void finishDispatch();
  void deliver(Phase phase, const Vec2& location);
  bool isClaimerRegistered(const TouchDelegate* delegate) const;

  std::vector<Handler> handlers_;
  std::vector<PendingChange> pending_;
  std::vector<TouchDelegate*> claimers_;
  std::unique_ptr<Touch> touch_;
  unsigned long nextOrder_ = 1;
  int dispatching_ = 0;
  bool dispatchEvents_ = true;
};

}  // namespace engine
