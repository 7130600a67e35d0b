// Reader and writer of the mean contour text (format in mean_contour_file.h).
// The count is checked against its bounds before anything is allocated.
#include "facekit/analysis/mean_contour_file.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace velmora {

namespace {

bool readFinite(FILE* f, float* v) {
  double d = 0;
  // The scan accepts "nan" and "inf", so these need their own test. On failure v is left as it
  // was.
  if (std::fscanf(f, "%lf", &d) != 1 || !std::isfinite(d) || std::fabs(d) > 1.0e6) return false;
  *v = static_cast<float>(d);
  return true;
}

}  // namespace

int readMeanContour(const char* path, int* count, float** points) {
  *count = 0;
  *points = nullptr;
  FILE* f = std::fopen(path, "r");
  if (!f) return kMeanContourMissing;
  long n = 0;
  int result = kMeanContourOk;
  if (std::fscanf(f, "%ld", &n) != 1 || n < kMinMeanContourPoints || n > kMaxMeanContourPoints) {
    result = kMeanContourMalformed;
  }
  float* pts = nullptr;
  if (result == kMeanContourOk) {
    pts = static_cast<float*>(std::malloc(sizeof(float) * 2 * static_cast<size_t>(n)));
    if (!pts) result = kMeanContourNoMemory;
  }
  // The result in the loop condition stops reading at the first bad value and also skips the loop
  // when the allocation failed.
  for (long i = 0; result == kMeanContourOk && i < 2 * n; ++i)
    if (!readFinite(f, &pts[i])) result = kMeanContourMalformed;
  if (result == kMeanContourOk) {
    char extra = 0;
    // The blank in the format skips white space, so a final newline passes while any other
    // character makes the file malformed.
    if (std::fscanf(f, " %c", &extra) == 1) result = kMeanContourMalformed;
  }
  std::fclose(f);
  if (result != kMeanContourOk) {
    std::free(pts);
    return result;
  }
  *count = static_cast<int>(n);
  *points = pts;
  return kMeanContourOk;
}

int writeMeanContour(const char* path, int count, const float* points) {
  if (count < kMinMeanContourPoints || count > kMaxMeanContourPoints) return kMeanContourMalformed;
  const std::string temp = std::string(path) + ".tmp";
  FILE* f = std::fopen(temp.c_str(), "w");
  if (!f) return kMeanContourMissing;
  bool ok = std::fprintf(f, "%d\n", count) > 0;
  // Nine significant digits bring a float back exactly when read again.
  for (int i = 0; ok && i < count; ++i)
    ok = std::fprintf(f, "%.9g %.9g\n", points[2 * i], points[2 * i + 1]) > 0;
  // Closing comes first in the expression so that it happens even after a failed write; it can
  // also report errors of buffered output.
  ok = std::fclose(f) == 0 && ok;
  // The old file is replaced only by a completely written one, since a failed write skips the
  // rename.
  if (!ok || std::rename(temp.c_str(), path) != 0) {
    std::remove(temp.c_str());
    return kMeanContourMissing;
  }
  return kMeanContourOk;
}

}  // namespace velmora
