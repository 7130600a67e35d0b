/*
 * Calls the back-key handlers one after another for each key press. Adds and removes made while a
 * delivery runs go to a queue, which dispatchBackKey replays through apply afterwards, so
 * delegates_ stays as it was until the loop is over.
 */
#include "platform/engine/keypad_dispatcher.h"

#include <algorithm>

#include "platform/engine/ref.h"

namespace engine {

void KeypadDispatcher::addDelegate(KeypadDelegate* delegate) {
  if (!delegate) return;
  if (dispatching_)
    pending_.push_back({true, delegate});
  else
    apply({true, delegate});
}

void KeypadDispatcher::removeDelegate(KeypadDelegate* delegate) {
  if (dispatching_)
    pending_.push_back({false, delegate});
  else
    apply({false, delegate});
}

bool KeypadDispatcher::isRegistered(const KeypadDelegate* delegate) const {
  return std::find(delegates_.begin(), delegates_.end(), delegate) != delegates_.end();
}

void KeypadDispatcher::apply(const PendingChange& change) {
  auto it = std::find(delegates_.begin(), delegates_.end(), change.delegate);
  if (change.add && it == delegates_.end()) delegates_.push_back(change.delegate);
  if (!change.add && it != delegates_.end()) delegates_.erase(it);
}

void KeypadDispatcher::dispatchBackKey() {
  // A back key raised from inside a handler is dropped, not queued.
  if (dispatching_) return;
  {
    DestructionDeferral deferral;
    dispatching_ = true;
    std::vector<KeypadDelegate*> delegates = delegates_;
    for (KeypadDelegate* delegate : delegates) delegate->keyBackClicked();
    dispatching_ = false;
  }
  // Replayed in call order: with A and B registered, an A that removes and re-adds itself during
  // the delivery ends up behind B.
  std::vector<PendingChange> pending;
  pending.swap(pending_);
  for (const PendingChange& change : pending) apply(change);
}

}  // namespace engine
