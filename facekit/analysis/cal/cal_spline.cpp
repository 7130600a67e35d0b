// Catmull-Rom curves through point lists: closed and open curves plotted
// into grey masks, the column fill of a closed curve, and open-curve
// sampling into a point list.
#include <cmath>

#include "facekit/analysis/cal/cal_draw.h"
#include "facekit/analysis/cal/catmull_rom.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/contract.h"

namespace {

using Point = velmora::CurvePoint;

// stride counts floats, not points: with stride 3, point 2 starts at float 6. Only the first two
// floats of a point are read, so extra values may follow them.
Point pointAt(const float* pts, int stride, int i) { return {pts[static_cast<long>(i) * stride], pts[static_cast<long>(i) * stride + 1]}; }

// Samples of a segment when plotting: int(0.5 + 8 width L), at least 1,
// limited so that a far-off point cannot make the count overflow.
int plotSamples(Point a, Point b, int width) {
  // The differences are multiplied as doubles, so far-apart points do not overflow the squares as
  // floats could.
  const double len = std::sqrt(static_cast<double>(b.x - a.x) * (b.x - a.x) + static_cast<double>(b.y - a.y) * (b.y - a.y));
  const double k = 0.5 + 8.0 * width * len;
  // Written as a negated test so that a NaN length also takes the limit instead of reaching the
  // int conversion.
  if (!(k < 1.0e6)) return 1000000;
  // For width 64 and a chord of 0.1, k is 0.5 + 51.2 = 51.7 and the segment gets 51 samples. Two
  // equal points give 0.5, which truncates to 0 and is raised to 1, so a repeated point still
  // marks its pixel.
  const int count = static_cast<int>(k);
  return count == 0 ? 1 : count;
}

using velmora::clampIndex;

int toPixel(float v, int size) { return velmora::truncatedPixel(v * static_cast<float>(size)); }

// The box of the plotted pixels, kept for the column fill.
struct Box {
  // Both ends are inclusive, and a box with min above max is empty.
  int minX, minY, maxX, maxY;
};

// Plots p1 up to but not including p2: j / k stays below 1, so p2 is left to the segment that
// starts there.
void plotSegment(Point p0, Point p1, Point p2, Point p3, unsigned char value, unsigned char* img,
                 int width, int height, Box* box) {
  const int k = plotSamples(p1, p2, width);
  for (int j = 0; j < k; ++j) {
    const Point q = velmora::catmullRom(p0, p1, p2, p3, static_cast<float>(j) / static_cast<float>(k));
    // Points outside the image are moved to its border rather than dropped, which keeps the write
    // in range and also keeps the box inside the image for fillColumns.
    const int x = clampIndex(toPixel(q.x, width), width), y = clampIndex(toPixel(q.y, height), height);
    img[static_cast<long>(y) * width + x] = value;
    if (x < box->minX) box->minX = x;
    if (x > box->maxX) box->maxX = x;
    if (y < box->minY) box->minY = y;
    if (y > box->maxY) box->maxY = y;
  }
}

Box drawClosed(int n, int stride, const float* pts, unsigned char value, unsigned char* img, int width,
               int height) {
  // Starts inverted, so the first plotted pixel replaces all four bounds.
  Box box{width, height, -1, -1};
  for (int i = 1; i <= n; ++i) {
    // Adding n before the second remainder keeps the index from going negative. With n = 4, i = 1
    // uses points 3, 0, 1, 2 and i = 4 uses 2, 3, 0, 1, which closes the curve.
    const Point p0 = pointAt(pts, stride, ((i - 2) % n + n) % n);
    const Point p1 = pointAt(pts, stride, i - 1);
    const Point p2 = pointAt(pts, stride, i % n);
    const Point p3 = pointAt(pts, stride, (i + 1) % n);
    plotSegment(p0, p1, p2, p3, value, img, width, height, &box);
  }
  return box;
}

// The four points of open segment i: outer neighbours repeat the ends.
void openSegment(int n, int stride, const float* pts, int i, Point out[4]) {
  // Needs i + 1 < n. With n = 2 the only segment gets points 0, 0, 1, 1.
  out[0] = pointAt(pts, stride, i > 0 ? i - 1 : 0);
  out[1] = pointAt(pts, stride, i);
  out[2] = pointAt(pts, stride, i + 1);
  out[3] = pointAt(pts, stride, i + 2 < n ? i + 2 : n - 1);
}

// Fills one span per column, from the first to the last pixel equal to value, so hollows between
// them are filled too. Matches at rows 3 and 9 set rows 4 to 8.
void fillColumns(const Box& box, unsigned char value, unsigned char* img, int width) {
  for (int x = box.minX; x <= box.maxX; ++x) {
    int open = -1, close = -1;
    for (int y = box.minY; y <= box.maxY; ++y) {
      if (img[static_cast<long>(y) * width + x] != value) continue;
      if (open < 0) open = y;
      else close = y;
    }
    // A column with a single matching pixel has no close and is left as it is.
    if (open < 0 || close < 0) continue;
    for (int y = open + 1; y < close; ++y) img[static_cast<long>(y) * width + x] = value;
  }
}

}  // namespace

void cal_drawSpline(int n, int stride, const float* pts, unsigned char value, unsigned char* img,
                    int width, int height) {
  VL_REQUIRE(img && (pts || n <= 0) && stride >= 2 && width >= 1 && height >= 1,
             "img %p pts %p n %d stride %d size %dx%d", (void*)img, (const void*)pts, n, stride, width, height);
  if (n <= 0) return;
  drawClosed(n, stride, pts, value, img, width, height);
}

void cal_drawSplineAndFill(int n, int stride, const float* pts, unsigned char value,
                           unsigned char* img, int width, int height) {
  VL_REQUIRE(img && (pts || n <= 0) && stride >= 2 && width >= 1 && height >= 1,
             "img %p pts %p n %d stride %d size %dx%d", (void*)img, (const void*)pts, n, stride, width, height);
  if (n <= 0) return;
  // The box returned by drawClosed limits the fill to rows and columns the curve touched.
  fillColumns(drawClosed(n, stride, pts, value, img, width, height), value, img, width);
}

void cal_drawSplineNL(int n, int stride, const float* pts, unsigned char value, unsigned char* img,
                      int width, int height) {
  VL_REQUIRE(img && (pts || n <= 0) && stride >= 2 && width >= 1 && height >= 1,
             "img %p pts %p n %d stride %d size %dx%d", (void*)img, (const void*)pts, n, stride, width, height);
  // plotSegment needs a box to update; an open curve is not filled, so its result is not used.
  Box box{width, height, -1, -1};
  // Fewer than two points draw nothing.
  for (int i = 0; i + 1 < n; ++i) {
    Point p[4];
    openSegment(n, stride, pts, i, p);
    plotSegment(p[0], p[1], p[2], p[3], value, img, width, height, &box);
  }
}

// Writes k points for each of the n - 1 segments and returns (n - 1) * k, so out needs twice that
// many floats. The last input point is not among the samples, because the parameter stops short of
// 1.
int cal_getSplineNL(int n, int stride, const float* pts, float* out, int k) {
  VL_REQUIRE((pts || n <= 1) && (out || n <= 1) && stride >= 2 && k >= 1, "pts %p out %p n %d stride %d k %d",
             (const void*)pts, (void*)out, n, stride, k);
  int written = 0;
  for (int i = 0; i + 1 < n; ++i) {
    Point p[4];
    openSegment(n, stride, pts, i, p);
    for (int j = 0; j < k; ++j) {
      const Point q = velmora::catmullRom(p[0], p[1], p[2], p[3], static_cast<float>(j) / static_cast<float>(k));
      out[2 * written] = q.x;
      out[2 * written + 1] = q.y;
      ++written;
    }
  }
  return written;
}
