// Image operations of the make-over on vlmimg_st (vlm_types.h): initialisers,
// grey, mask intersection, affine resampling, overlay and the bilinear
// sampler they share with the warp. Positions handed to the sampler are in
// source pixels, taken at the pixel's corner (j / width, not its centre).
#pragma once

#include "facekit/limits.h"
#include "facekit/synth/mat3f.h"
#include "facekit/synth/vlm_sample.h"
#include "facekit/synth/vlm_types.h"

namespace velmora {

// The initialisers refuse images of more than kMaxImagePixels
// (facekit/limits.h).

// requires: width, height >= 1; source null or width x height words; image
//           holds no pixels (no initialiser frees what it overwrites).
// ensures:  1 and image holds a new width x height buffer (a copy of source
//           when given, undefined content otherwise); 0 on a refused size or
//           a failed allocation, the image then left without pixels.
int VLMImgInit(vlmimg_st* image, int width, int height, const uint32_t* source);

// ensures: the pixels are freed and data is null; an image without pixels is
//          left alone.
void VLMImgFree(vlmimg_st* image);

// requires: red, green, blue planes of width x height bytes; alpha such a
//           plane or null (alpha 255).
// ensures:  1 and the planes packed into words; 0 as for VLMImgInit.
int VLMImgInitRGBA(vlmimg_st* image, int width, int height, const uint8_t* red,
                   const uint8_t* green, const uint8_t* blue, const uint8_t* alpha);

// requires: source has pixels; ltrb = {left, top, right, bottom} normalised,
//           y upwards.
// ensures:  1 and image := width x height bilinear samples of the rectangle;
//           0 as for VLMImgInit, or when memory is short.
int VLMImgInitCrop(vlmimg_st* image, int width, int height, const vlmimg_st* source,
                   const float ltrb[4]);

// ensures: bytes 0-2 of every pixel := their integer mean; byte 3 kept.
vlmimg_st* VLMImgGrayscale(vlmimg_st* image);

// requires: b at least as large as a.
// ensures:  every word of a := a AND b over a's size.
void VLMImgADD(vlmimg_st* a, const vlmimg_st* b);

// requires: both images have pixels, no aliasing.
// ensures:  destination (j, i) := the bilinear sample of source at
//           M (j / dest width, i / dest height) scaled by the source size:
//           M maps destination positions to source positions.
void VLMImgTransform(vlmimg_st* destination, const vlmimg_st* source, Mat3f M);

// requires: top and alpha at least as large as destination; 0 <= shift <= 24.
// ensures:  with c = (alpha word >> shift) & 255, bytes 0-2 of destination :=
//           (top c + destination (255 - c)) / 255, byte 3 := 0.
void VLMOverlay(vlmimg_st* destination, const vlmimg_st* top, const vlmimg_st* alpha, int shift);

}  // namespace velmora
