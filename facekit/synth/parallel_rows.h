// Splitting a per-row image loop over a few threads. The rows of one call
// are cut into contiguous bands, each run once on its own thread (the
// caller's thread takes the first); the call returns when every band is
// done. Bodies may read shared inputs but write only their own rows, so the
// result is the same as one pass in order. Nothing is kept between calls:
// the synthesis stays one call at a time on the caller's thread.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

// Largest number of threads one loop uses.
constexpr int kMaxRowThreads = 8;

// requires: rows >= 0; body(begin, end) handles rows begin..end - 1.
// ensures:  body has run over [0, rows) exactly once per row; with fewer
//           than minRowsPerBand rows a band, or when threads cannot be
//           started, on the caller's thread alone.
void parallelRows(int rows, int minRowsPerBand, const std::function<void(int, int)>& body);

}  // namespace velmora
