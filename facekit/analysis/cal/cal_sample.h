// Samplers of the cal_ image library: bilinear reads of grey, RGB24 and
// packed images at pixel coordinates. Images are caller-owned, row by row
// from the top of the buffer, no padding; nothing is kept after a call.
#pragma once

#include <cstdint>

// requires: img holds width * height * 3 bytes, width >= 1, height >= 1; out
//           has room for 3 bytes.
// ensures:  out[c] = 8-bit bilinear sample of channel c at (x, y), the 2x2
//           cell kept inside the image (a uniform 255 reads 253).
void cal_getInterpoRGB(const unsigned char* img, float x, float y, int width, int height,
                       unsigned char* out);

// requires: img holds width * height words, width >= 1, height >= 1.
// ensures:  returns a word whose four bytes are each sampled as above.
uint32_t cal_getInterpoUI(const uint32_t* img, float x, float y, int width, int height);

// Whole grids of the two samplers above at the points (xs[j], ys[i]): each
// axis's cell is worked out once, every sample is the one the single-point
// sampler gives.
// requires: img as above; xs nx and ys ny coordinates; out room for row i at
//           out + i * rowStride (words, rowStride may be negative), nx words
//           a row.
// ensures:  out[i * rowStride + j] = 0xFF000000 | blue << 16 | green << 8 |
//           red of cal_getInterpoRGB(img, xs[j], ys[i]) for the RGB grid,
//           cal_getInterpoUI(img, xs[j], ys[i]) for the word grid.
void cal_getInterpoRGBGrid(const unsigned char* img, int width, int height, const float* xs, int nx, const float* ys,
                           int ny, uint32_t* out, long rowStride);
void cal_getInterpoUIGrid(const uint32_t* img, int width, int height, const float* xs, int nx, const float* ys, int ny,
                          uint32_t* out, long rowStride);

// requires: img holds width * height bytes, width >= 1, height >= 1.
// ensures:  returns the float bilinear sample, neighbours clamped to the image.
float cal_interpo(const unsigned char* img, float x, float y, int width, int height);

// requires: img as cal_interpo; points n (x, y) pairs; out room for n floats.
// ensures:  out[i] = cal_interpo(img, scale * x_i, scale * y_i, width,
//           height), the same float (four points a step where SSE2 runs).
void cal_interpoPoints(const unsigned char* img, int width, int height, const float* points, int n, float scale,
                       float* out);

// The bilinear cells of an image, for many samples of one image: cell
// (c, r) packs the four pixels a sample in that cell reads, byte 0 (c, r),
// byte 1 (c + 1, r), byte 2 (c, r + 1), byte 3 (c + 1, r + 1), the last
// column and row standing in for their missing neighbours.
// requires: img holds width * height bytes, width >= 1, height >= 1; cells
//           room for width * height words.
// ensures:  cells written from img.
void cal_bilinearCells(const unsigned char* img, int width, int height, uint32_t* cells);

// requires: cells from cal_bilinearCells of a width x height image img;
//           points n (x, y) pairs; out room for n floats.
// ensures:  out[i] = cal_interpoPoints(img, ...)'s out[i], the same float
//           (one read per point where AVX2 runs).
void cal_interpoCellPoints(const uint32_t* cells, int width, int height, const float* points, int n, float scale,
                           float* out);

// requires: img holds width * height bytes, width >= 1, height >= 1; x, y in
//           sixteenths of a pixel.
// ensures:  returns the 1/16 bilinear sample 0..255; a coordinate past the
//           image lands on its last column or row.
int ccal_interpo4(const unsigned char* img, unsigned x, unsigned y, int width, int height);
