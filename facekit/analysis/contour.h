// The face contour of the record: the outline of the head with hair from
// the bottom of the picture on one side, over the head, to the bottom on the
// other. Traced from the caller's face mask when there is one, otherwise
// estimated from the mean contour shaped to the face and refined on
// segmentation and colour evidence.
//
// Units: findContour works in the photo's own normalised coordinates
// (x = column / width, y = 1 - row / height); the rest in analysis-square
// units (0..1, y up). Point arrays are n (x, y) floats; side 1 is the first
// half walked from the first point, side 0 the second half walked from the
// last point; index i runs 0 .. h - 1 (h = n / 2), 0 at the array's ends.
#pragma once

#include <cstdint>
#include <vector>

namespace velmora {

struct AnalysisState;

// requires: mask width x height bytes, rows from the top (face >= 65).
// ensures:  0 with *count points in a new malloc'd *points (left side
//           bottom-up every 10 rows, then the right side top-down); 1 when
//           the mask has no face pixel or the array cannot be allocated
//           (perror "malloc"), the outputs then untouched.
int findContour(const unsigned char* mask, int width, int height, int* count, float** points);

// ensures: both coordinates of n points clamped to [1/512, 511/512].
void clampNormPoints(int n, float* points);

// The shaping operations of the contour estimation (mid holds h points).
void scaleContourHeights(int n, float* pts, float s, float y0);
void pullSideTowardMidline(int side, int n, float* pts, float s, const float* mid);
void scaleSideHeights(int side, int n, float* pts, float s);
void pullSideEndTowardMidline(int side, int n, float* pts, float s, const float* mid);
// requires: n >= 2; out room for 2n - 1 points.   ensures: returns 2n - 1.
int doubleContourDensity(int n, const float* pts, float* out);
void clampContourPoints128(float* pts, int n);

// requires: img w x h bytes; (a, b) a unit normal.
// ensures:  the sum of 64 samples inside (against the normal) over the sum
//           of 64 outside plus 8,192.
float edgeRatioScore(float x, float y, float a, float b, const unsigned char* img, int w, int h);

// An image the edge ratio is scored on many times, with the integral sums
// of its values and of their squares: where every sample falls in a box of
// one value the ratio is known without reading them.
// requires: img w x h bytes (w * h below 2^31), unchanged and alive while
//           the EdgeRatioImage is in use.
struct EdgeRatioImage {
  EdgeRatioImage(const unsigned char* img, int w, int h);
  const unsigned char* img;
  int w, h;
  std::vector<int64_t> sums, squares;  // (w + 1) x (h + 1), a zero row and column first
};
// ensures: the bits edgeRatioScore(x, y, a, b, image.img, image.w, image.h) gives.
float edgeRatioScore(const EdgeRatioImage& image, float x, float y, float a, float b);

// requires: head 12 outline points.
// ensures:  the first 3n/8 points inside the (dilated) head outline moved
//           left out of it, the points from 5n/8 on moved right.
void pushContourOutOfHead(int n, float* pts, const float* head);

// The eye-mouth frame of the mean contour: the eye centres' midpoint, the
// unit vector to the first eye's centre and its distance, the unit vector
// to the mouth middle and its distance.
struct EyeMouthFrame {
  float mid[2], e[2], d, m[2], dm;
};
EyeMouthFrame setEyeMouthFrame(const AnalysisState& s);

}  // namespace velmora
