// The networks' trainer shares the machine: two threads by default (run it
// pinned to two CPUs), or NETWORKS_THREADS (1 to 16). The results do not
// depend on the count.
#pragma once

#include <cstdlib>

#include "tools/cascades/parallel_for.h"

namespace networks {

inline int threadCount() {
  const char* v = std::getenv("NETWORKS_THREADS");
  const int n = v ? std::atoi(v) : 2;
  return n >= 1 && n <= 16 ? n : 2;
}

template <typename Body>
void parallelFor(long n, Body body) {
  cascades::parallelForThreads(n, threadCount(), body);
}

}  // namespace networks
