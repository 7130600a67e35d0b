// Reference counting for engine objects (nodes, actions, requests, frames).
//
// A new object has a count of 1, owned by its creator. create() factories
// hand that reference to the autorelease pool, which the director drains at
// the end of every tick. Containers (children, running actions, the next
// scene) retain what they hold.
//
// Deferred destruction: while a DestructionDeferral is alive (the director
// holds one for each tick, the touch and key dispatchers for each dispatch),
// an object whose count drops to zero is not destroyed but parked; the pool
// destroys parked objects when it drains, once the tick is over. So a node
// that removes itself, or stops the action whose call-back is running, stays
// valid until that call-back has returned. An object retained again while
// parked is simply kept. Main thread only.
#pragma once

#include <cstdint>
#include <utility>

namespace engine {

class Ref {
 public:
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  virtual ~Ref();

  void retain();
  void release();
  // Hands one reference to the autorelease pool; returns this.
  Ref* autorelease();
  unsigned getReferenceCount() const { return referenceCount_; }

 protected:
  Ref() = default;

 private:
  friend class AutoreleasePool;
  unsigned referenceCount_ = 1;
  bool parked_ = false;
};

// The end of a create() factory: the new object handed to the autorelease
// pool, or, when its initialisation failed, deleted and null.
template <typename T>
T* autoreleased(T* object, bool initialised = true) {
  if (!object) return nullptr;
  if (!initialised) {
    delete object;
    return nullptr;
  }
  object->autorelease();
  return object;
}

// Holds off destruction of objects released to zero while it lives; nests.
class DestructionDeferral {
 public:
  DestructionDeferral();
  ~DestructionDeferral();
  DestructionDeferral(const DestructionDeferral&) = delete;
  DestructionDeferral& operator=(const DestructionDeferral&) = delete;
  static bool active();
};

// An owning pointer that retains what it holds and releases it when reset.
template <typename T>
class RefPtr {
 public:
  RefPtr() = default;
  RefPtr(T* p) : p_(p) { if (p_) p_->retain(); }  // NOLINT: implicit on purpose
  RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
  RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
  ~RefPtr() { reset(); }
  RefPtr& operator=(const RefPtr& o) { RefPtr(o).swap(*this); return *this; }
  RefPtr& operator=(RefPtr&& o) noexcept { RefPtr(std::move(o)).swap(*this); return *this; }
  RefPtr& operator=(T* p) { RefPtr(p).swap(*this); return *this; }

  void reset() {
    T* old = p_;
    p_ = nullptr;
    if (old) old->release();
  }
  void swap(RefPtr& o) noexcept { std::swap(p_, o.p_); }
  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  bool operator==(const T* p) const { return p_ == p; }
  bool operator!=(const T* p) const { return p_ != p; }

 private:
  T* p_ = nullptr;
};

}  // namespace engine
