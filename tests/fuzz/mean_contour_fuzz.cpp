// The mean contour text ("meancont_txt"): what the reader takes has a count
// in range and that many finite pairs; a refusal leaves no array.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "facekit/analysis/mean_contour_file.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input::write(data, size);
  if (!path) return 0;
  int count = -1;
  float* points = reinterpret_cast<float*>(&count);
  if (velmora::readMeanContour(path, &count, &points) == velmora::kMeanContourOk) {
    if (count < velmora::kMinMeanContourPoints || count > velmora::kMaxMeanContourPoints || !points) std::abort();
    for (int k = 0; k < 2 * count; ++k) {
      if (!std::isfinite(points[k])) std::abort();
    }
    std::free(points);
  } else if (count != 0 || points) {
    std::abort();
  }
  return 0;
}
