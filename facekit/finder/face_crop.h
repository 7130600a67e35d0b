// Upright crops of the found faces, in which the eyes are searched, and the
// mapping of results from crop pixels back to input pixels.
//
// A face at angle A (degrees, plus 90, 270 or 180 for the passes 1, 2, 3)
// with centre (t, u) in input pixels is cut turned by theta = -A pi / 180
// into an n x a crop whose reference point (E, G) is the face centre, then
// resized so its short side K becomes kCropShortSide: crop point
// q = R(theta) (p - (t, u)) + (E, G), scaled by z = kCropShortSide / K.
#pragma once

#include "facekit/finder/scan_param.h"
#include "facekit/finder/st_image.h"

namespace velmora {

constexpr float kCropShortSide = 288.0f;

// One face's crop and its transform.
struct faceCrop_st {
  float centre[2];  // (t, u): face rectangle centre, input pixels
  int ref[2];       // (E, G): crop reference point, crop pixels before resizing
  float angle;      // crop angle A in degrees
  float cosT;       // cos theta
  float negSinT;    // -sin theta
  float zoom;       // z = kCropShortSide / K
  float unzoom;     // K / kCropShortSide
  resizePlan plan;  // from the n x a crop to the resized one
  st_image image;   // the resized crop (pixels owned)
  int* grey;        // its grey values (owned)
  int* integral;    // its integral image (owned)
  long long held;   // ints in each of the three arrays
};

// The crops of one pass, and the working copy of its face record whose
// rectangles and centres are in (resized) crop pixels.
struct faceCropSet {
  int count;
  faceCrop_st* crops;  // [count], owned
  scanParam work;
  // Kept from one recognition to the next: the unresized crop and the
  // resize's halvings, and the arrays of the last crop released (pixels,
  // grey values, integral image), which the next crop takes when large
  // enough.
  intBuffer cut;
  intBuffer levels;
  intBuffer spare[3];
};

// requires: set zeroed or used before; faces holds faces->count faces.
// ensures:  set->work := copy of faces; set->crops holds faces->count
//           zeroed entries (earlier crops released). Returns 0, or 1 when
//           allocation failed (set then empty).
int rotTextureByFaceRot(faceCropSet* set, const scanParam* faces);

// requires: rotTextureByFaceRot(set, faces) done; input holds its pixels;
//           foundPass 0-3.
// ensures:  each face's crop, grey values, integral image and transform are
//           made, and the working copy's centres and rectangles are in crop
//           pixels. Returns 0, or 1 when a crop was refused (degenerate or
//           too large) or allocation failed; that face then has no crop
//           (image.pixels null). reuse != 0 keeps the stored angles.
int rotTextureSet(faceCropSet* set, const scanParam* faces, const st_image* input, int foundPass,
                  int reuse);

// The same for face i alone (crops are independent of each other).
int rotTextureSetFace(faceCropSet* set, const scanParam* faces, int i, const st_image* input,
                      int foundPass, int reuse);

// rotTextureSetFace in two steps, so that only the part of a crop a search
// reads is cut. First the shape:
// requires: as rotTextureSetFace, without the input.
// ensures:  face i's transform, resize plan and resized size (image width
//           and height, pixels null) and its working-copy centre and
//           rectangle in crop pixels. Returns 0, or 1 when refused (image
//           then 0 x 0).
int rotTextureShapeFace(faceCropSet* set, const scanParam* faces, int i, int foundPass, int reuse);

// Then the pixels:
// requires: rotTextureShapeFace(set, ..., i, ...) returned 0 and no fill
//           since; input holds its pixels; area (first and last column,
//           first and last row of the resized crop, inclusive) inside it,
//           or null for all of it.
// ensures:  the crop's pixels and grey values inside area are those of
//           rotTextureSetFace, and every square inside area sums to the same
//           from its integral image (makeIntegralImageIn); entries outside
//           are not set. Returns 0, or 1 when allocation failed (no crop).
int rotTextureFillFace(faceCropSet* set, int i, const st_image* input, const int area[4]);

// Turns n points (x, y pairs) about (ax, ay) by (c, s), then moves them by
// (bx - ax, by - ay).
void rotTextureSetPts(float* pts, int n, float ax, float ay, float bx, float by, float c, float s);

// requires: results has set->count records per face (two when two != 0),
//           made in the faces' crops.
// ensures:  every candidate's centre, rectangle and the search rectangle
//           are mapped from crop pixels back to input pixels.
void rotTextureSetRev(const faceCropSet* set, scanParam* results, int two);

// Frees every crop's pixels, grey values and integral image (the set may
// keep them for the next crops).
void rotTextureDelete(faceCropSet* set);

// The same for face i alone; its transform stays for rotTextureSetRev.
void rotTextureDeleteFace(faceCropSet* set, int i);

// Releases the crops, the per-face array and every buffer the set keeps.
void releaseFaceCrops(faceCropSet* set);

// requires: eyes holds 2 x faces->count records (first eye, second eye).
// ensures:  only faces whose two eye records both hold a candidate remain,
//           moved forward in their order with their eye records;
//           faces->count := their number.
void afterDetectEyes(scanParam* faces, scanParam* eyes);

}  // namespace velmora
