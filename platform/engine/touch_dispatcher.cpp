/*
 * Keeps a sorted list of handlers and leads one touch from its beginning to its end or cancel. The
 * beginning touch is offered down the list and those who accept become claimers; later events go
 * through deliver to the claimers alone. While dispatching_ is above zero, changes to the list
 * wait in pending_ and nested touch events are dropped. Both dispatch paths end in finishDispatch,
 * which applies the waiting changes and then cancels the touch if dispatching was switched off
 * meanwhile.
 */
#include "platform/engine/touch_dispatcher.h"

#include <algorithm>

#include "platform/engine/ref.h"
#include "platform/engine/touch.h"

namespace engine {

TouchDispatcher::~TouchDispatcher() = default;

void TouchDispatcher::addTargetedDelegate(TouchDelegate* delegate, int priority,
                                          bool swallowsTouches) {
  if (!delegate) return;
  PendingChange change{Change::Add, delegate, priority, swallowsTouches};
  if (dispatching_ > 0)
    pending_.push_back(change);
  else
    apply(change);
}

void TouchDispatcher::removeDelegate(TouchDelegate* delegate) {
  if (!delegate) return;
  PendingChange change{Change::Remove, delegate, 0, false};
  if (dispatching_ > 0)
    pending_.push_back(change);
  else
    apply(change);
}

void TouchDispatcher::removeAllDelegates() {
  PendingChange change{Change::RemoveAll, nullptr, 0, false};
  if (dispatching_ > 0)
    pending_.push_back(change);
  else
    apply(change);
}

void TouchDispatcher::setPriority(TouchDelegate* delegate, int priority) {
  PendingChange change{Change::Priority, delegate, priority, false};
  if (dispatching_ > 0)
    pending_.push_back(change);
  else
    apply(change);
}

bool TouchDispatcher::isRegistered(const TouchDelegate* delegate) const {
  for (const Handler& handler : handlers_)
    if (handler.delegate == delegate) return true;
  return false;
}

// Must run only outside a dispatch. A delegate that isn't registered leaves the list as it was,
// since only Add creates an entry.
void TouchDispatcher::apply(const PendingChange& change) {
  auto it = std::find_if(handlers_.begin(), handlers_.end(),
                         [&](const Handler& h) { return h.delegate == change.delegate; });
  switch (change.change) {
    case Change::Add:
      if (it != handlers_.end()) {
        // The entry keeps its registration order, so adding again doesn't move it ahead of later
        // handlers of equal priority.
        it->priority = change.priority;
        it->swallows = change.swallows;
      } else {
        handlers_.push_back(Handler{change.delegate, change.priority, change.swallows, nextOrder_++});
      }
      break;
    case Change::Priority:
      if (it != handlers_.end()) it->priority = change.priority;
      break;
    case Change::Remove:
      if (it != handlers_.end()) handlers_.erase(it);
      // Dropping the claim as well keeps a handler removed in the middle of a touch from getting
      // its later events.
      claimers_.erase(std::remove(claimers_.begin(), claimers_.end(), change.delegate),
                      claimers_.end());
      break;
    case Change::RemoveAll:
      handlers_.clear();
      claimers_.clear();
      break;
  }
  sortHandlers();
}

// With A then B registered at priority 0 and C at -128, the order becomes C, B, A.
void TouchDispatcher::sortHandlers() {
  std::stable_sort(handlers_.begin(), handlers_.end(), [](const Handler& a, const Handler& b) {
    if (a.priority != b.priority) return a.priority < b.priority;
    return a.order > b.order;
  });
}

void TouchDispatcher::finishDispatch() {
  if (dispatching_ > 0) return;
  std::vector<PendingChange> pending;
  pending.swap(pending_);
  // Changes go in before the cancel below, so a handler removed during the dispatch doesn't
  // receive it. The cancel comes back here through deliver, but touch_ is empty by then and the
  // recursion stops.
  for (const PendingChange& change : pending) apply(change);
  if (!dispatchEvents_ && touch_) deliver(Phase::Cancelled, touch_->getLocation());
}

void TouchDispatcher::setDispatchEvents(bool dispatch) {
  dispatchEvents_ = dispatch;
  // Inside a dispatch only the flag changes; finishDispatch sends the cancel afterwards. Passing
  // the touch's own location gives the cancel a zero delta.
  if (!dispatch && touch_ && dispatching_ == 0) deliver(Phase::Cancelled, touch_->getLocation());
}

void TouchDispatcher::touchBegan(int id, const Vec2& location, float viewHeight) {
  if (!dispatchEvents_ || touch_ || dispatching_ > 0) return;
  // The touch stays current even if nobody claims it, so other ids are ignored until this one ends
  // or is cancelled.
  touch_ = std::make_unique<Touch>(id, location, viewHeight);
  claimers_.clear();
  {
    DestructionDeferral deferral;
    ++dispatching_;
    std::vector<Handler> offer = handlers_;
    for (const Handler& handler : offer) {
      if (!handler.delegate->onTouchBegan(touch_.get())) continue;
      claimers_.push_back(handler.delegate);
      if (handler.swallows) break;
    }
    --dispatching_;
  }
  finishDispatch();
}

void TouchDispatcher::touchMoved(int id, const Vec2& location) {
  if (!dispatchEvents_ || !touch_ || touch_->getId() != id) return;
  deliver(Phase::Moved, location);
}

void TouchDispatcher::touchEnded(int id, const Vec2& location) {
  if (!dispatchEvents_ || !touch_ || touch_->getId() != id) return;
  deliver(Phase::Ended, location);
}

void TouchDispatcher::touchCancelled(int id, const Vec2& location) {
  if (!dispatchEvents_ || !touch_ || touch_->getId() != id) return;
  deliver(Phase::Cancelled, location);
}

// Needs a current touch. For an end or cancel the local pointer owns the touch, which is destroyed
// on return, so handlers must not keep the pointer.
void TouchDispatcher::deliver(Phase phase, const Vec2& location) {
  if (dispatching_ > 0) return;
  std::unique_ptr<Touch> touch;
  if (phase == Phase::Moved) {
    touch_->moveTo(location);
  } else {
    // The touch is over: later events start afresh even if a handler
    // reacts by touching the dispatcher again.
    touch = std::move(touch_);
    touch->moveTo(location);
  }
  Touch* current = touch ? touch.get() : touch_.get();
  // Copied before the clear below, so the last event still reaches the claimers while the
  // dispatcher already counts as idle.
  std::vector<TouchDelegate*> claimers = claimers_;
  if (touch) claimers_.clear();
  {
    DestructionDeferral deferral;
    ++dispatching_;
    for (TouchDelegate* delegate : claimers) {
      switch (phase) {
        case Phase::Moved: delegate->onTouchMoved(current); break;
        case Phase::Ended: delegate->onTouchEnded(current); break;
        case Phase::Cancelled: delegate->onTouchCancelled(current); break;
      }
    }
    --dispatching_;
  }
  finishDispatch();
}

}  // namespace engine
