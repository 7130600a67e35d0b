// Work buffers kept from one search to the next: each grows to the largest
// size asked for and is freed only by its release, so a search of the same
// photo size allocates (and faults in) nothing after the first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>

namespace velmora {

template <typename T>
struct workBuffer {
  T* data;         // owned, or null
  long long size;  // elements held
};

using intBuffer = workBuffer<int>;
using shortBuffer = workBuffer<int16_t>;

// ensures: b's memory freed, b empty.
template <typename T>
void releaseBuffer(workBuffer<T>* b) {
  delete[] b->data;
  b->data = nullptr;
  b->size = 0;
}

// requires: b zeroed or used before; n >= 0.
// ensures:  b->data holds at least n elements (contents unspecified after
//           a growth) and true is returned; false when memory ran out (b
//           then empty).
template <typename T>
bool reserveBuffer(workBuffer<T>* b, long long n) {
  if (n <= b->size && (b->data || n == 0)) return true;
  releaseBuffer(b);
  if (n < 0 || static_cast<unsigned long long>(n) > size_t(-1) / sizeof(T)) return false;
  b->data = new (std::nothrow) T[size_t(n > 0 ? n : 1)];
  if (!b->data) return false;
  b->size = n;
  return true;
}

}  // namespace velmora
