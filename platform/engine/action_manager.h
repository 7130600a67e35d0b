// Runs the actions of every node.
//
// Order: targets are stepped in the order in which they first got an action
// (while they keep at least one), and each target's actions in the order
// they were run. Within a tick the director steps all actions before the
// per-frame call-backs of the scheduler (see director.h), so a call-back
// sees the positions, opacities and frames of the current tick.
//
// An action run while the manager is stepping (from another action's
// call-back) takes its first step in the next tick. An action that is done
// is stopped and dropped in the step that finished it. Removing actions
// (stopAllActions, stopActionByTag, removal with clean-up) from inside a
// call-back is safe: the removed actions take no further step and are
// released after the tick.
//
// Paused targets keep their actions without stepping them. The manager does
// not retain targets; a node drops its actions when it is destroyed.
#pragma once

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace engine {

class Action;
class Node;

class ActionManager {
 public:
  ActionManager() = default;
  ~ActionManager();
  ActionManager(const ActionManager&) = delete;
  ActionManager& operator=(const ActionManager&) = delete;

  // Starts the action on the target (retaining it). An action can run on one
  // target at a time; a second addAction of a running action is refused.
  void addAction(Action* action, Node* target, bool paused);
  void removeAction(Action* action);
  // Removes the first action of the target with the tag.
  void removeActionByTag(int tag, Node* target);
  void removeAllActionsFromTarget(Node* target);
  void removeAllActions();
  Action* getActionByTag(int tag, const Node* target) const;
  size_t getNumberOfRunningActionsInTarget(const Node* target) const;
  void pauseTarget(Node* target);
  void resumeTarget(Node* target);
  bool isTargetPaused(const Node* target) const;

  void update(float dt);

 private:
  struct Entry {
    Action* action;  // null once removed
    bool fresh;      // run during the current step
  };
  struct Element {
    Node* target;
    std::vector<Entry> entries;
    bool paused;
  };
  Element* find(const Node* target) const;
  void removeEntry(Element* element, size_t index);
  void compact();

  std::vector<Element*> elements_;
  std::unordered_map<const Node*, Element*> byTarget_;
  bool stepping_ = false;
  bool needsCompact_ = false;
};

}  // namespace engine
