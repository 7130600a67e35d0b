// Bands of rows on std::thread (parallel_rows.h).
#include "facekit/synth/parallel_rows.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

namespace velmora {

void parallelRows(int rows, int minRowsPerBand, const std::function<void(int, int)>& body) {
  const int hardware = int(std::thread::hardware_concurrency());
  const int bands = std::clamp(std::min(hardware, rows / std::max(minRowsPerBand, 1)), 1,
                               kMaxRowThreads);
  if (bands <= 1) {
    body(0, rows);
    return;
  }
  std::vector<std::thread> workers;
  workers.reserve(size_t(bands - 1));
  int started = 1;
  try {
    for (; started < bands; ++started)
      workers.emplace_back(body, int(int64_t(rows) * started / bands),
                           int(int64_t(rows) * (started + 1) / bands));
  } catch (const std::system_error&) {
    // No further thread: the caller's thread takes the rest.
  }
  body(0, int(int64_t(rows) / bands));
  if (started < bands) body(int(int64_t(rows) * started / bands), rows);
  for (std::thread& t : workers) t.join();
}

}  // namespace velmora
