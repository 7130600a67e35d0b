// Splitting a per-row image loop over a few threads. The rows of one call
// are cut into contiguous bands; the caller's thread and a few pool threads
// take bands until none is left, and the call returns when every band is
// done. Bodies may read shared inputs but write only their own rows, so the
// result is the same as one pass in order, whatever thread runs a band.
//
// The pool threads are started on first use, as many as the CPUs this
// process may run on allow (at most kMaxRowThreads with the caller's), and
// then wait for the next loop; they hold no data between calls. One loop
// runs on the pool at a time: a call made while another is running (from
// another thread, or from inside a band) runs on its caller's thread alone.
#pragma once

#include <cstdint>
#include <functional>

namespace velmora {

// Largest number of threads one loop uses, the caller's included.
constexpr int kMaxRowThreads = 8;

// requires: rows >= 0; body(begin, end) handles rows begin..end - 1.
// ensures:  body has run over [0, rows) exactly once per row, in bands of
//           at least minRowsPerBand rows; with fewer rows than two bands,
//           while the pool is busy or when no pool thread could be
//           started, on the caller's thread alone.
void parallelRows(int rows, int minRowsPerBand, const std::function<void(int, int)>& body);

// The number of threads a loop may use, the caller's included (1..kMaxRowThreads).
int rowThreads();

}  // namespace velmora
