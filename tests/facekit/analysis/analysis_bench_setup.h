// What the whole-analysis benchmarks run on: a resource directory with the
// kit's cascades and stand-in networks (zero weights: the cost of a forward
// pass does not depend on the weight values), and the committed test photo
// scaled to 640 columns and cut to its top 480 rows (640 x 480).
#pragma once

#include <lodepng.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "facekit/analysis/cal/cal_sample.h"
#include "tests/facekit/analysis/analysis_fixtures.h"

namespace analysis_bench {

inline std::string sourceDir() {
  const char* dir = std::getenv("QD_SOURCE_DIR");
  return dir ? dir : ".";
}

// A new directory under /tmp with every resource of the analysis; empty on
// failure. The caller removes it.
inline std::string makeKitDir() {
  char pattern[] = "/tmp/qd-bench-XXXXXX";
  if (!mkdtemp(pattern)) return "";
  const std::string dir = pattern;
  if (!analysis_fixtures::writeAnalysisResources(dir)) return "";
  for (const char* name : {"pbface020machineparam", "pbface0machineparam", "pbface20machineparam", "pbeyemachineparam"}) {
    std::ifstream in(sourceDir() + "/assets/kit/" + name, std::ios::binary);
    std::ofstream out(dir + "/" + name, std::ios::binary);
    out << in.rdbuf();
    if (!in || !out) return "";
  }
  return dir;
}

inline void removeDir(const std::string& dir) {
  if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
}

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
