/*
 * Checks when counted objects are destroyed: on the last release, when the autorelease pool is
 * cleared, or later if a DestructionDeferral is in force. The pool is one shared instance, so each
 * test that uses it clears it before ending.
 */
#include "platform/engine/ref.h"

#include <gtest/gtest.h>

#include "platform/engine/autorelease_pool.h"

namespace {

using engine::AutoreleasePool;
using engine::DestructionDeferral;
using engine::Ref;
using engine::RefPtr;

// Adds one to the caller's counter on destruction, so the counter must outlive the probe.
class Probe : public Ref {
 public:
  explicit Probe(int* destroyed) : destroyed_(destroyed) {}
  ~Probe() override { ++*destroyed_; }

 private:
  int* destroyed_;
};

TEST(Ref, PoolReleasesItsReferenceWhenCleared) {
  int destroyed = 0;
  auto* kept = new Probe(&destroyed);
  kept->autorelease();
  // The count goes from 1 to 2; clearing the pool takes one back. The other probe has only the
  // pool's reference and goes from 1 to 0.
  kept->retain();
  auto* dropped = new Probe(&destroyed);
  dropped->autorelease();
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(destroyed, 1);
  EXPECT_EQ(kept->getReferenceCount(), 1u);
  kept->release();
  EXPECT_EQ(destroyed, 2);
}

TEST(Ref, ReleaseToZeroDuringDeferralWaitsForThePool) {
  int destroyed = 0;
  {
    DestructionDeferral deferral;
    auto* probe = new Probe(&destroyed);
    probe->release();
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(AutoreleasePool::getInstance()->parkedCount(), 1u);
  }
  EXPECT_EQ(destroyed, 0) << "the end of the deferral does not destroy";
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, ParkedObjectRetainedAgainSurvivesTheDrain) {
  int destroyed = 0;
  Probe* probe = new Probe(&destroyed);
  {
    DestructionDeferral deferral;
    probe->release();
    probe->retain();
    probe->release();  // parked once only
    // The count runs 1, 0, 1, 0, 1, so the drain finds a parked object in use and must leave it.
    probe->retain();
  }
  AutoreleasePool::getInstance()->clear();
  EXPECT_EQ(destroyed, 0);
  probe->release();
  EXPECT_EQ(destroyed, 1);
}

TEST(Ref, RefPtrRetainsAndReleases) {
  int destroyed = 0;
  auto* probe = new Probe(&destroyed);
  {
    RefPtr<Probe> a(probe);
    RefPtr<Probe> b = a;
    EXPECT_EQ(probe->getReferenceCount(), 3u);
    // Gives up the creation reference; the remaining two belong to a and b.
    probe->release();
  }
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
