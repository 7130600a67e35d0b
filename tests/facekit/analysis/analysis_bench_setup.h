// What the whole-analysis benchmarks run on: the kit's committed resources
// and the committed test photo scaled to 640 columns and cut to its top 480
// rows (640 x 480).
#pragma once

#include <lodepng.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "facekit/analysis/cal/cal_sample.h"
#include "tests/facekit/analysis/analysis_fixtures.h"

namespace analysis_bench {

inline std::string sourceDir() {
  const char* dir = std::getenv("QD_SOURCE_DIR");
  return dir ? dir : ".";
}

// The kit's committed resource directory (cascades, trained networks and
// tables), which the analysis reads as the product does.
inline std::string kitDir() { return sourceDir() + "/assets/kit"; }

// The test photo at 640 x 480 (RGB24, rows from the top); empty on failure.
inline analysis_fixtures::FacePhoto photo640x480() {
  analysis_fixtures::FacePhoto p;
  unsigned char* src = nullptr;
  unsigned w = 0, h = 0;
  if (lodepng_decode24_file(&src, &w, &h, (sourceDir() + "/tests/fixtures/faces/astronaut.png").c_str()) != 0) return p;
  p.width = 640;
  p.height = 480;
  p.rgb.assign(640 * 480 * 3, 0);
  const float f = static_cast<float>(w) / 640.0f;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      unsigned char px[3];
      cal_getInterpoRGB(src, x * f, y * f, static_cast<int>(w), static_cast<int>(h), px);
      for (int k = 0; k < 3; ++k) p.rgb[3 * (y * 640 + x) + k] = px[k];
    }
  }
  std::free(src);
  return p;
}

}  // namespace analysis_bench
