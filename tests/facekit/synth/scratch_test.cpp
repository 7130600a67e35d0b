// Kept work blocks: a block handed back serves the next request of its
// rounded size; small blocks, blocks short of their rounded room and blocks
// past the budget are freed.
#include "facekit/synth/scratch.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

using namespace velmora;

TEST(Scratch, BlocksHandedBackServeTheNextRequestOfTheirSize) {
  releaseScratch();
  void* a = scratchTake(100000);
  ASSERT_NE(a, nullptr);
  scratchGive(a, 100000);
  EXPECT_EQ(scratchKeptBytes(), 2 * kScratchGrain);
  EXPECT_EQ(scratchTake(110000), a);  // the same rounded size
  EXPECT_EQ(scratchKeptBytes(), 0u);
  void* other = scratchTake(100000);  // none kept: a new block
  EXPECT_NE(other, a);
  std::free(other);  // a block taken may go to free
  scratchGive(a, 100000);

  void* small = scratchTake(1000);
  scratchGive(small, 1000);
  void* shortRoom = std::malloc(kScratchMinBytes + 1);
  scratchGive(shortRoom, kScratchMinBytes + 1);
  scratchGive(nullptr, kScratchBudget);
  EXPECT_EQ(scratchKeptBytes(), 2 * kScratchGrain);

  // The budget: what does not fit is freed.
  void* whole = scratchTake(kScratchBudget - 2 * kScratchGrain);
  void* extra = scratchTake(kScratchMinBytes);
  scratchGive(whole, kScratchBudget - 2 * kScratchGrain);
  scratchGive(extra, kScratchMinBytes);
  EXPECT_EQ(scratchKeptBytes(), kScratchBudget);
  releaseScratch();
  EXPECT_EQ(scratchKeptBytes(), 0u);
}

}  // namespace
