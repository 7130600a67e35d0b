// The networks' trainer shares the machine: at most four threads.
#pragma once

#include "tools/cascades/parallel_for.h"

namespace networks {

constexpr int kThreads = 4;

template <typename Body>
void parallelFor(long n, Body body) {
  cascades::parallelForThreads(n, kThreads, body);
}

}  // namespace networks
