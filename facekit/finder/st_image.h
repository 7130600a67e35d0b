// The finder's image record and the pixel helpers that work on it.
//
// An st_image holds width x height words, row by row with row 0 first. A
// colour word packs channel 0 in bits 0-7, channel 1 in bits 8-15, channel 2
// in bits 16-23 and alpha in bits 24-31; photos carry red, green, blue in
// channels 0, 1, 2. Every helper that writes a pixel writes alpha 255. The
// record does not own its pixels: whoever allocates them (with new[]) frees
// them (releaseImagePixels does it for the helpers' own allocations).
#pragma once

#include "facekit/contract.h"
#include "facekit/finder/work_buffer.h"
#include "facekit/limits.h"

namespace velmora {

// The helpers allocate at most kMaxImagePixels (facekit/limits.h).

struct st_image {
  int width;
  int height;
  int* pixels;
};

// out[0..2] := channels 0, 1, 2 of c.
void getrgb(int c, int* out);
// acc[0..2] += channels 0, 1, 2 of c.
void plusrgb(int c, int* acc);
// Packs v[0..2] (each masked to 8 bits) with alpha 255.
int setrgb(const int* v);

// Frees img's pixels (allocated with new[]) and clears the pointer.
void releaseImagePixels(st_image* img);

// requires: img->pixels holds width x height words, width and height >= 1.
// ensures:  img becomes (width >> 1) x (height >> 1), each pixel the mean of
//           its 2 x 2 source block (sum >> 2), written in place; an odd last
//           column or row is dropped.
void contract_2_image(st_image* img);

// requires: img->pixels holds width x height words; out has 3 ints.
// ensures:  out := bilinear sample of channels 0-2 at (x, y), each in 0..255.
//           A point up to 2 pixels before the first column or row, or up to
//           1 pixel past the last, is clamped onto the image; a point further
//           out (x or y <= -2, x >= width, y >= height) gives (0, 0, 0).
void interporgb(int* out, float x, float y, const st_image* img);

// requires: src and dst hold their pixels; dst->width and dst->height >= 2
//           (a side of 1 samples column or row 0).
// ensures:  dst's pixels := src resampled bilinearly corner to corner.
void interporate_image(const st_image* src, st_image* dst);

// requires: src holds its pixels; keep != 0: dst holds dst->width x
//           dst->height words and src is at least that large.
// ensures:  keep == 0: dst takes src's size and a new[] pixel array owned by
//           the caller; then dst's width x height words are copied, both
//           arrays indexed with dst's width. Returns 0, or 1 when keep == 0
//           and the allocation fails (dst then unchanged).
int copyImage(const st_image* src, st_image* dst, int keep);

// requires: src holds its pixels; factor > 0 with (int)(width / factor) and
//           (int)(height / factor) both >= 2.
// ensures:  dst := src resized by 1 / factor into a new[] array owned by the
//           caller (halvings while the width allows, then bilinear). Returns
//           0, or 1 on a refused size or failed allocation (dst unchanged).
int contractImage_if_ac(const st_image* src, st_image* dst, float factor);

// How contractImage_if_ac resizes a srcW x srcH image by 1 / factor: the
// result's size, the halvings before sampling and whether the halved image
// already is the result.
struct resizePlan {
  int srcW, srcH;
  int dstW, dstH;
  int halvings;
  int halvedW, halvedH;  // srcW >> halvings, srcH >> halvings
  int copy;              // 1: halved size = result size, no sampling
};

// ensures:  *plan for the resize. Returns 0, or 1 for the sizes and factors
//           contractImage_if_ac refuses (plan then unset).
int planResize(int srcW, int srcH, float factor, resizePlan* plan);

// requires: plan from planResize; area = first and last column, first and
//           last row (inclusive) of result pixels, inside the result.
// ensures:  srcArea := the source pixels those result pixels are made of.
void resizeSourceArea(const resizePlan* plan, const int area[4], int srcArea[4]);

// requires: src of the plan's source size holding at least the pixels of
//           resizeSourceArea(plan, area); dst of the plan's result size with
//           its pixels allocated; no aliasing.
// ensures:  dst's pixels inside area := those contractImage_if_ac makes,
//           others unchanged. Returns 0, or 1 when scratch could not be had.
//           The halvings work in scratch (grown as needed, kept for the
//           next call), or in memory of their own when scratch is null.
int resizeArea(const st_image* src, const resizePlan* plan, const int area[4], st_image* dst, intBuffer* scratch);

// requires: as interporate_image; area inside dst as in resizeArea.
// ensures:  interporate_image's pixels inside area; others unchanged.
void interporate_image_area(const st_image* src, st_image* dst, const int area[4]);

// requires: img holds its pixels; out has width x height ints; no aliasing.
// ensures:  out := (int)(ch1 * 0.587 + ch0 * 0.299 + ch2 * 0.114), single
//           precision in that order of terms, 0..255.
void getBrightness(const st_image* img, int* out);

// requires: as getBrightness; area inside img as in resizeArea.
// ensures:  getBrightness's values inside area; other entries unchanged.
void getBrightnessArea(const st_image* img, const int area[4], int* out);

// requires: pts has 2n floats (x, y pairs).
// ensures:  each point turned about (cx, cy) by the rotation (c, s):
//           x' = cx + (x - cx) c - (y - cy) s, y' = cy + (x - cx) s + (y - cy) c.
// (Inline: the face crops turn every pixel's point.)
inline void rotpts(float* pts, int n, float c, float s, float cx, float cy) {
  VL_REQUIRE(n >= 0 && (n == 0 || pts), "n %d", n);
  for (int i = 0; i < n; ++i) {
    const float dx = pts[2 * i] - cx;
    const float dy = pts[2 * i + 1] - cy;
    pts[2 * i] = cx + dx * c - dy * s;
    pts[2 * i + 1] = cy + dx * s + dy * c;
  }
}

// requires: v has n >= 1 floats; out has 2.
// ensures:  out[0] := minimum, out[1] := maximum of v.
void getMinMax(const float* v, int n, float* out);

// Rounds half down away from the truncation: (int)x + 1 when x - (int)x > 0.5,
// else (int)x (so 2.5 gives 2, 2.51 gives 3, -2.7 gives -2).
int cal4s5n(float x);

// requires: v and idx have n entries each.
// ensures:  v sorted into descending order by insertion, idx moved along;
//           equal values keep their order.
void simpleSort_des(int n, float* v, int* idx);

}  // namespace velmora
