/*
 * Destroys a counted object when its last reference goes, or parks it in the pool while a
 * DestructionDeferral lives. AutoreleasePool::clear gives back the references handed over by
 * autorelease, then destroys what is parked and still unreferenced. One deferral depth and one
 * pool serve all objects.
 */
#include "platform/engine/ref.h"

#include <cassert>

#include "platform/engine/autorelease_pool.h"

namespace engine {

namespace {
int g_deferralDepth = 0;
}  // namespace

Ref::~Ref() = default;

void Ref::retain() {
  assert(referenceCount_ > 0 || parked_);
  ++referenceCount_;
}

void Ref::release() {
  assert(referenceCount_ > 0);
  if (--referenceCount_ > 0) return;
  if (DestructionDeferral::active()) {
    // An object retained and released again while parked is already listed; a second entry would
    // delete it twice.
    if (!parked_) {
      parked_ = true;
      AutoreleasePool::getInstance()->park(this);
    }
    return;
  }
  if (parked_) return;  // the pool destroys it when it drains
  delete this;
}

Ref* Ref::autorelease() {
  AutoreleasePool::getInstance()->addObject(this);
  return this;
}

DestructionDeferral::DestructionDeferral() { ++g_deferralDepth; }
DestructionDeferral::~DestructionDeferral() { --g_deferralDepth; }
bool DestructionDeferral::active() { return g_deferralDepth > 0; }

AutoreleasePool* AutoreleasePool::getInstance() {
  static AutoreleasePool* instance = new AutoreleasePool();
  return instance;
}

void AutoreleasePool::addObject(Ref* object) { objects_.push_back(object); }

bool AutoreleasePool::contains(const Ref* object) const {
  for (const Ref* o : objects_)
    if (o == object) return true;
  return false;
}

void AutoreleasePool::park(Ref* object) { parked_.push_back(object); }

void AutoreleasePool::clear() {
  std::vector<Ref*> batch;
  // Swapped out first, so an object autoreleased during the loop waits for the next clear.
  batch.swap(objects_);
  for (Ref* object : batch) object->release();
  // Destroying a parked object may park or release others; keep going until
  // nothing is left, destroying only what is still unreferenced.
  while (!parked_.empty()) {
    std::vector<Ref*> parked;
    parked.swap(parked_);
    for (Ref* object : parked) {
      // Lowered before the count is checked, so an object that is kept can be parked or deleted by
      // a later release.
      object->parked_ = false;
      if (object->referenceCount_ == 0) delete object;
    }
  }
}

}  // namespace engine
