// Work buffers kept from one search to the next: each grows to the largest
// size asked for and is freed only by its release, so a search of the same
// photo size allocates (and faults in) nothing after the first.
#pragma once

namespace velmora {

struct intBuffer {
  int* data;       // owned, or null
  long long size;  // ints held
};

// requires: b zeroed or used before; n >= 0.
// ensures:  b->data holds at least n ints (contents unspecified after a
//           growth) and true is returned; false when memory ran out (b then
//           empty).
bool reserveInts(intBuffer* b, long long n);

// ensures: b's memory freed, b empty.
void releaseInts(intBuffer* b);

}  // namespace velmora
