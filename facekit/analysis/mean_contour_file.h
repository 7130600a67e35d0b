// The mean contour text "meancont_txt": an integer count n, then n pairs of
// decimal floats (x, y), all separated by white space. A point stands for
// mid + x d e + y dm m in the eye-mouth frame of the contour estimation.
#pragma once

namespace velmora {

constexpr const char* kMeanContourName = "meancont_txt";
// The contour estimation indexes up to 24 points in from the middle of the
// (possibly extended) contour: fewer points than this cannot be used.
constexpr int kMinMeanContourPoints = 50;
constexpr int kMaxMeanContourPoints = 4096;

enum MeanContourResult {
  kMeanContourOk = 0,
  kMeanContourMissing = -1,    // cannot be opened
  kMeanContourMalformed = -2,  // count out of range, fewer pairs than stated, a value
                               // not a finite number, or trailing content
  kMeanContourNoMemory = -5,
};

// requires: path, count and points not null.
// ensures:  kMeanContourOk with *count in kMinMeanContourPoints ..
//           kMaxMeanContourPoints and *points a new malloc'd array of count
//           pairs (the caller frees it); otherwise *count 0 and *points null.
int readMeanContour(const char* path, int* count, float** points);

// requires: count in kMinMeanContourPoints .. kMaxMeanContourPoints.
// ensures:  kMeanContourOk with the file written in the reader's format
//           (through a temporary file renamed into place), else
//           kMeanContourMissing (nothing left behind).
int writeMeanContour(const char* path, int count, const float* points);

}  // namespace velmora
