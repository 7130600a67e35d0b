// Drawing into grey masks: lines, closed and open Catmull-Rom curves and the
// scan-line flood fill. Point lists are floats x, y starting every stride
// floats, normalised (0..1 across the image) unless a member says
// otherwise. Every plotted pixel is clamped to the image: nothing is ever
// written outside it.
#pragma once

// requires: img holds width * height bytes, width >= 1, height >= 1.
// ensures:  the line (x0, y0)-(x1, y1) plotted with both ends, each pixel
//           clamped to the image. Note the height-before-width order.
void cal_drawLine(unsigned char* img, int x0, int y0, int x1, int y1, int height, int width,
                  unsigned char value);

// requires: img width * height bytes; pts n points at stride 2, n >= 0.
// ensures:  the closed polygon through the points (scaled by the size).
void cal_drawLines(unsigned char* img, unsigned char value, const float* pts, int n, int width,
                   int height);

// requires: img width * height bytes; lastRow the last row the fill may
//           enter (callers pass height - 1).
// ensures:  the zero region around the seed set to value. The fill stops,
//           leaving a partial fill, when its 4,096-entry seed stack would
//           overflow or more than 4,088 seeds are pending, or when more than
//           1,048,576 pixels were set. A seed outside the image does nothing.
void cal_fill(int seedX, int seedY, unsigned char value, unsigned char* img, int lastRow, int width,
              int height);

// requires: img width * height bytes; pts n points at the given stride (>= 2).
// ensures:  the closed curve through the n points plotted with value.
void cal_drawSpline(int n, int stride, const float* pts, unsigned char value, unsigned char* img,
                    int width, int height);

// As cal_drawSpline, then every column of the drawn box filled between its
// first and last pixel of the value.
void cal_drawSplineAndFill(int n, int stride, const float* pts, unsigned char value,
                           unsigned char* img, int width, int height);

// As cal_drawSpline for the open curve (no segment back to the first point).
void cal_drawSplineNL(int n, int stride, const float* pts, unsigned char value, unsigned char* img,
                      int width, int height);

// requires: pts n >= 2 points at stride (caller's units); out room for
//           (n - 1) * k (x, y) pairs; k >= 1.
// ensures:  returns (n - 1) * k and writes the open curve's samples, t = j / k
//           per segment, so out[0] = P(0) and P(n - 1) itself is not produced.
int cal_getSplineNL(int n, int stride, const float* pts, float* out, int k);
