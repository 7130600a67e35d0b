// Large work buffers kept from one build for the next. A build allocates
// the same few sizes of texture, plane and map buffer every time; fresh
// memory costs the kernel a page fault for every 4 KiB touched, so the
// blocks a build hands back are kept (within kScratchBudget bytes) and the
// next build takes them again.
//
// Blocks are plain malloc'd memory with undefined content: a block taken
// here may be freed with std::free, and any malloc'd block may be handed
// back (one whose room, as the allocator reports it, is short of its
// rounded size is freed instead). Sizes are rounded up to kScratchGrain,
// so one block serves every request that rounds to its size. Thread-safe.
#pragma once

#include <cstddef>

namespace velmora {

// Blocks below this size come from malloc and go back to free directly.
constexpr size_t kScratchMinBytes = size_t(64) << 10;
constexpr size_t kScratchGrain = size_t(64) << 10;
// Most bytes kept at once (a build at 1024 x 1024 fits).
constexpr size_t kScratchBudget = size_t(96) << 20;

// ensures: a block of at least bytes (a kept one when one of its rounded
//          size is there), or null when memory is short. bytes 0 gives a
//          block of one byte.
void* scratchTake(size_t bytes);

// requires: block null or malloc'd (by scratchTake or not), no longer used
//           by the caller; bytes what it was taken for.
// ensures:  the block kept for a later scratchTake of that rounded size, or
//           freed when it is small, its room is short of the rounded size
//           or the budget is full.
void scratchGive(void* block, size_t bytes);

// ensures: every kept block freed.
void releaseScratch();

// Bytes held by kept blocks, for tests and tools.
size_t scratchKeptBytes();

}  // namespace velmora
