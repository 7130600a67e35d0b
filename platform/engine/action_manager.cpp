/*
 * Keeps one Element per target, holding its actions in the order they were added, and steps them
 * on each update(). The elements_ vector gives the stepping order, while byTarget_ finds the same
 * Element by node. Removal only empties a slot; compact() later erases empty slots and deletes
 * Elements left with none. While stepping_ is set, compaction waits until the pass is over, so the
 * indexes and Element pointers used by update() stay valid.
 */
#include "platform/engine/action_manager.h"

#include <algorithm>

#include "platform/android/log.h"
#include "platform/engine/action.h"
#include "platform/engine/ref.h"

namespace engine {

// Elements are owned through raw pointers and deleted in compact(), which this reaches through
// removeAllActions().
ActionManager::~ActionManager() { removeAllActions(); }

ActionManager::Element* ActionManager::find(const Node* target) const {
  auto it = byTarget_.find(target);
  return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(Action* action, Node* target, bool paused) {
  if (!action || !target) return;
  // A target is set from startWithTarget() until stop(), so it marks an action as running, also
  // one that runs as a part of a composite.
  if (action->getTarget()) {
    android_log_print(ANDROID_LOG_ERROR, "engine", "an action can run on one node at a time");
    return;
  }
  Element* element = find(target);
  if (!element) {
    // The paused argument counts only for a new Element; a target that already has one keeps its
    // current state.
    element = new Element{target, {}, paused};
    elements_.push_back(element);
    byTarget_[target] = element;
  }
  action->retain();
  // An entry added during a pass is marked fresh, so update() passes over it until the marks are
  // cleared at the end.
  element->entries.push_back(Entry{action, stepping_});
  action->startWithTarget(target);
}

void ActionManager::removeEntry(Element* element, size_t index) {
  Action* action = element->entries[index].action;
  if (!action) return;
  // The slot is emptied before stop() and release(), so code they run finds the action gone and a
  // second removal of this slot returns early. The release comes last because it may give up the
  // last reference.
  element->entries[index].action = nullptr;
  needsCompact_ = true;
  action->stop();
  action->release();
}

void ActionManager::removeAction(Action* action) {
  if (!action || !action->getTarget()) return;
  Element* element = find(action->getTarget());
  if (!element) return;
  for (size_t i = 0; i < element->entries.size(); ++i) {
    if (element->entries[i].action == action) {
      removeEntry(element, i);
      // During a pass, update() compacts at its end instead.
      if (!stepping_) compact();
      return;
    }
  }
}

void ActionManager::removeActionByTag(int tag, Node* target) {
  Element* element = find(target);
  if (!element) return;
  for (size_t i = 0; i < element->entries.size(); ++i) {
    Action* action = element->entries[i].action;
    if (action && action->getTag() == tag) {
      removeEntry(element, i);
      if (!stepping_) compact();
      return;
    }
  }
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
  Element* element = find(target);
  if (!element) return;
  for (size_t i = 0; i < element->entries.size(); ++i) removeEntry(element, i);
  if (!stepping_) compact();
}

void ActionManager::removeAllActions() {
  for (size_t e = 0; e < elements_.size(); ++e) {
    Element* element = elements_[e];
    for (size_t i = 0; i < element->entries.size(); ++i) removeEntry(element, i);
  }
  if (!stepping_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
  Element* element = find(target);
  if (!element) return nullptr;
  for (const Entry& entry : element->entries)
    if (entry.action && entry.action->getTag() == tag) return entry.action;
  return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
  Element* element = find(target);
  if (!element) return 0;
  size_t count = 0;
  for (const Entry& entry : element->entries)
    if (entry.action) ++count;
  return count;
}

void ActionManager::pauseTarget(Node* target) {
  // Without an Element there is nowhere to keep the flag, so pausing a target that has no actions
  // does nothing.
  if (Element* element = find(target)) element->paused = true;
}

void ActionManager::resumeTarget(Node* target) {
  if (Element* element = find(target)) element->paused = false;
}

bool ActionManager::isTargetPaused(const Node* target) const {
  Element* element = find(target);
  return element && element->paused;
}

void ActionManager::update(float dt) {
  // A nested call from an action's call-back is ignored.
  if (stepping_) return;
  // Declared before the pass, so it lives until after compact() at the end.
  DestructionDeferral deferral;
  stepping_ = true;
  // Elements and entries added during the pass are appended and skipped.
  for (size_t e = 0; e < elements_.size(); ++e) {
    Element* element = elements_[e];
    for (size_t i = 0; i < element->entries.size(); ++i) {
      // Tested before every entry, so an action that pauses its own target also holds back the
      // entries after it in this pass.
      if (element->paused) break;
      // A copy, because a step may add an action to this target and make the vector reallocate.
      Entry entry = element->entries[i];
      if (!entry.action || entry.fresh) continue;
      entry.action->step(dt);
      // The step may have removed the action (or all of the target's).
      if (element->entries[i].action == entry.action && entry.action->isDone())
        removeEntry(element, i);
    }
  }
  stepping_ = false;
  for (Element* element : elements_)
    for (Entry& entry : element->entries) entry.fresh = false;
  compact();
}

void ActionManager::compact() {
  if (!needsCompact_) return;
  needsCompact_ = false;
  size_t kept = 0;
  // Kept Elements move to the front in their old order, so the stepping order holds. A target that
  // lost all its actions during the pass but gained a new one is not empty here and keeps its
  // place and paused flag.
  for (Element* element : elements_) {
    auto& entries = element->entries;
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const Entry& entry) { return entry.action == nullptr; }),
                  entries.end());
    if (entries.empty()) {
      byTarget_.erase(element->target);
      delete element;
    } else {
      elements_[kept++] = element;
    }
  }
  elements_.resize(kept);
}

}  // namespace engine
