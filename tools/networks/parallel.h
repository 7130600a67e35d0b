// The networks' trainer shares the machine: two threads (run it pinned to
// two CPUs). The results do not depend on the count.
#pragma once

#include "tools/cascades/parallel_for.h"

namespace networks {

constexpr int kThreads = 2;

template <typename Body>
void parallelFor(long n, Body body) {
  cascades::parallelForThreads(n, kThreads, body);
}

}  // namespace networks
