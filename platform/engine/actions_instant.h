// Instant actions: call-backs, removal of the node, showing and hiding.
// Each takes effect once, on its first step (or when a sequence reaches it).
#pragma once

#include <functional>

#include "platform/engine/action.h"

namespace engine {

class CallFunc : public ActionInstant {
 public:
  static CallFunc* create(std::function<void()> callback);
  void update(float t) override;

 private:
  explicit CallFunc(std::function<void()> callback) : callback_(std::move(callback)) {}
  std::function<void()> callback_;
};

// A call-back handed the node the action runs on.
class CallFuncN : public ActionInstant {
 public:
  static CallFuncN* create(std::function<void(Node*)> callback);
  void update(float t) override;

 private:
  explicit CallFuncN(std::function<void(Node*)> callback) : callback_(std::move(callback)) {}
  std::function<void(Node*)> callback_;
};

// Removes the node from its parent, with clean-up by default. The node stays
// valid until the end of the tick.
class RemoveSelf : public ActionInstant {
 public:
  static RemoveSelf* create(bool cleanup = true);
  void update(float t) override;

 private:
  explicit RemoveSelf(bool cleanup) : cleanup_(cleanup) {}
  bool cleanup_;
};

class Show : public ActionInstant {
 public:
  static Show* create();
  void update(float t) override;

 private:
  Show() = default;
};

class Hide : public ActionInstant {
 public:
  static Hide* create();
  void update(float t) override;

 private:
  Hide() = default;
};

}  // namespace engine
