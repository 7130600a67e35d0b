// Grow-only work buffers of ints (see int_buffer.h).
#include "facekit/finder/int_buffer.h"

#include <cstddef>
#include <new>

namespace velmora {

// Holds one int array per buffer, replaced only when a request outgrows it; the old array is freed
// before the new one is allocated, so contents are not carried over.
bool reserveInts(intBuffer* b, long long n) {
  if (n <= b->size && (b->data || n == 0)) return true;
  releaseInts(b);
  if (n < 0 || static_cast<unsigned long long>(n) > size_t(-1) / sizeof(int)) return false;
  b->data = new (std::nothrow) int[size_t(n > 0 ? n : 1)];
  if (!b->data) return false;
  b->size = n;
  return true;
}

void releaseInts(intBuffer* b) {
  delete[] b->data;
  b->data = nullptr;
  b->size = 0;
}

}  // namespace velmora
