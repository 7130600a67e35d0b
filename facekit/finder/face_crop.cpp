// Upright face crops and the mapping back to input pixels (see face_crop.h
// for the transform). Images are row by row from row 0, x to the right.
#include "facekit/finder/face_crop.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "facekit/contract.h"
#include "facekit/finder/bilinear_wide.h"
#include "facekit/finder/integral_image.h"
#include "facekit/finder/scan_grouping.h"

namespace velmora {

namespace {

// Turns each found face upright in a resized crop for the eye search and carries the results back.
// rotTextureByFaceRot makes an empty entry per face, shaping fixes a face's transform and sizes,
// filling runs cut, resize, grey values and integral image, and rotTextureSetRev undoes the
// transform on the records found. Released pixel arrays go to one spare per kind, so faces handled
// one after another can reuse them. A transform outlives its pixels but not the next
// rotTextureByFaceRot, so results must be mapped back before that call.
constexpr float kPi = 3.1415927f;

int passAngle(int foundPass) {
  switch (foundPass) {
    case 1: return 90;
    case 2: return 270;
    case 3: return 180;
    default: return 0;
  }
}

// Crop size from the turned rectangle's bounding box (steps 3 and 4).
void cropSize(const int* rect, float t, float u, float cosT, float sinT, int* n, int* a) {
  const float x = float(rect[0]);
  const float y = float(rect[1]);
  const float w = float(rect[2]);
  const float h = float(rect[3]);
  float corners[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
  rotpts(corners, 4, cosT, sinT, t, u);
  float xs[4], ys[4], mm[2];
  for (int i = 0; i < 4; ++i) {
    xs[i] = corners[2 * i];
    ys[i] = corners[2 * i + 1];
  }
  getMinMax(xs, 4, mm);
  *n = int(mm[1] - mm[0]);
  getMinMax(ys, 4, mm);
  *a = int(mm[1] - mm[0]);
  // In effect a side below 2.2 w is raised to 2.2 w and a larger one is kept. With w = 100 and h =
  // 300, an upright box is 100 wide and n becomes 220; turned by 90 degrees it is about 300 wide,
  // the difference 200 is not below 120, and n stays.
  if (std::fabs(float(*n) - w) < 1.2f * w) *n = int(w * 2.2f);
  if (std::fabs(float(*a) - h) < 1.4f * h) *a = int(h * 2.4f);
}

// Cuts the crop turned back by -theta about the reference point, inside
// area (first and last column, first and last row) only.
void cutCrop(const st_image* input, const faceCrop_st& f, st_image* crop, const int area[4]) {
  const float e = float(f.ref[0]);
  const float g = float(f.ref[1]);
  // Pieces of rows: the turned points first, then their samples.
  constexpr int kPiece = 64;
  float xs[kPiece];
  float ys[kPiece];
  for (int l = area[1]; l <= area[3]; ++l) {
    for (int m0 = area[0]; m0 <= area[2]; m0 += kPiece) {
      const int n = area[2] - m0 + 1 < kPiece ? area[2] - m0 + 1 : kPiece;
      // Goes from crop pixel to input point, the inverse of the turn in cropSize, so each crop
      // pixel in the area gets a sample and the turn leaves no holes.
      for (int k = 0; k < n; ++k) {
        float p[2] = {float(m0 + k), float(l)};
        rotpts(p, 1, f.cosT, f.negSinT, e, g);
        xs[k] = p[0] - e + f.centre[0];
        ys[k] = p[1] - g + f.centre[1];
      }
      sampleRow(input, xs, ys, n, crop->pixels + l * crop->width + m0);
    }
  }
}

// Steps 1 to 4 and the sizes of step 6 for one face; false when refused.
bool shapeCrop(faceCrop_st& f, const int* rect, float faceAngle, int foundPass, int reuse) {
  f.centre[0] = float(rect[0]) + float(rect[2]) / 2.0f;
  f.centre[1] = float(rect[1]) + float(rect[3]) / 2.0f;
  // With reuse the angle, cosine and sine come from an earlier call for this face. Entries start
  // zeroed, so the first shaping after rotTextureByFaceRot needs reuse = 0.
  if (!reuse) {
    f.angle = faceAngle + float(passAngle(foundPass));
    const float theta = -f.angle * kPi / 180.0f;
    f.cosT = std::cos(theta);
    f.negSinT = -std::sin(theta);
  }
  if (rect[2] < 1 || rect[3] < 1) return false;
  int n = 0;
  int a = 0;
  cropSize(rect, f.centre[0], f.centre[1], f.cosT, -f.negSinT, &n, &a);
  // Sides of at least 2 keep k, and so both zoom divisions below, away from zero. The product is
  // taken in 64 bits because two int sides can overflow an int.
  if (n < 2 || a < 2 || int64_t(n) * a > kMaxImagePixels) return false;
  f.ref[0] = n / 2;
  // Both divisions truncate: a = 240 gives 120 - 20 = 100, so the face centre sits nearer row 0
  // than the middle and more of the crop lies past it.
  f.ref[1] = a / 2 + a / -12;
  const int k = n < a ? n : a;
  if (planResize(n, a, float(k) / kCropShortSide, &f.plan) != 0) return false;
  // A long narrow crop can pass the first limit and still grow too large here: 2 x 1000 would
  // become about 288 x 144000. The limit keeps the integral image's sums within an int.
  if (int64_t(f.plan.dstW) * f.plan.dstH > kMaxIntegralPixels) return false;
  f.zoom = kCropShortSide / float(k);
  f.unzoom = float(k) / kCropShortSide;
  f.image = st_image{f.plan.dstW, f.plan.dstH, nullptr};
  return true;
}

// The array k (0 pixels, 1 grey values, 2 integral image) of a crop of n
// ints: the set's spare one when large enough, else a new one.
int* takeArray(faceCropSet* set, int k, long long n) {
  intBuffer& spare = set->spare[k];
  // The spare slot is emptied when its array is taken, so an array has one owner at a time.
  if (spare.data && spare.size >= n) {
    int* out = spare.data;
    spare = intBuffer{nullptr, 0};
    return out;
  }
  return new (std::nothrow) int[size_t(n)];
}

// Hands a crop's array of n ints back: kept as the spare when larger than
// the one there, else freed.
void giveArray(faceCropSet* set, int k, int* a, long long n) {
  if (!a) return;
  // The size recorded is what the crop asked for, not what the array was allocated with, so a
  // spare's size is a lower bound of its real length.
  intBuffer& spare = set->spare[k];
  if (spare.data && spare.size >= n) {
    delete[] a;
    return;
  }
  releaseBuffer(&spare);
  spare = intBuffer{a, n};
}

// Clears only the arrays. Size, plan and transform stay, so the face can still be mapped back, or
// filled again without a new shaping.
void releaseCrop(faceCropSet* set, faceCrop_st& f) {
  giveArray(set, 0, f.image.pixels, f.held);
  giveArray(set, 1, f.grey, f.held);
  giveArray(set, 2, f.integral, f.held);
  f.image.pixels = nullptr;
  f.grey = nullptr;
  f.integral = nullptr;
  f.held = 0;
}

// Steps 5 to 7 inside area of the resized crop (null: all of it).
bool fillCrop(faceCropSet* set, faceCrop_st& f, const st_image* input, const int* area) {
  const int all[4] = {0, 0, f.plan.dstW - 1, f.plan.dstH - 1};
  const int* want = area ? area : all;
  int source[4];
  // Finds which part of the unresized crop the wanted area depends on; only that part is cut, and
  // the rest of the shared cut buffer keeps old values.
  resizeSourceArea(&f.plan, want, source);
  const int64_t cropPixels = int64_t(f.plan.srcW) * f.plan.srcH;
  const int64_t pixels = int64_t(f.plan.dstW) * f.plan.dstH;
  if (!reserveBuffer(&set->cut, cropPixels)) return false;
  st_image crop{f.plan.srcW, f.plan.srcH, set->cut.data};
  // Set before the arrays are taken, so that after a failure part way releaseCrop hands back those
  // already taken with their right size.
  f.held = pixels;
  f.image.pixels = takeArray(set, 0, pixels);
  f.grey = takeArray(set, 1, pixels);
  f.integral = takeArray(set, 2, pixels);
  if (!f.image.pixels || !f.grey || !f.integral) return false;
  cutCrop(input, f, &crop, source);
  if (resizeArea(&crop, &f.plan, want, &f.image, &set->levels) != 0) return false;
  getBrightnessArea(&f.image, want, f.grey);
  if (area) {
    makeIntegralImageIn(f.grey, f.integral, &f.image, area);
  } else {
    makeIntegralImage_np(f.grey, f.integral, &f.image);
  }
  return true;
}

// The crops and the per-face array; the kept buffers stay.
void dropCrops(faceCropSet* set) {
  if (set->crops) {
    // Must run before the free: it walks the entries to recover their arrays.
    rotTextureDelete(set);
    std::free(set->crops);
  }
  set->crops = nullptr;
  set->count = 0;
}

}  // namespace

int rotTextureByFaceRot(faceCropSet* set, const scanParam* faces) {
  dropCrops(set);
  std::memcpy(&set->work, faces, sizeof set->work);
  if (faces->count <= 0) return 0;
  set->crops = static_cast<faceCrop_st*>(std::calloc(size_t(faces->count), sizeof(faceCrop_st)));
  if (!set->crops) return 1;
  // Set only once the array exists, so loops over count never meet a null crops pointer.
  set->count = faces->count;
  return 0;
}

int rotTextureShapeFace(faceCropSet* set, const scanParam* faces, int i, int foundPass, int reuse) {
  VL_REQUIRE(set && faces && i >= 0 && i < set->count && set->count <= faces->count, "face %d crops %d faces %d", i,
             set ? set->count : -1, faces ? faces->count : -1);
  faceCrop_st& f = set->crops[i];
  // shapeCrop overwrites the image record with a null pixel pointer, so the old arrays must be
  // handed back first or they would leak.
  releaseCrop(set, f);
  if (!shapeCrop(f, faces->rect[i], float(faces->angle[i]), foundPass, reuse)) {
    f.image = st_image{0, 0, nullptr};
    return 1;
  }
  // Step 8: the working copy in resized crop pixels.
  const float t = f.centre[0];
  const float u = f.centre[1];
  const float e = float(f.ref[0]);
  const float g = float(f.ref[1]);
  // Changes the working copy in place, so this face's entry must still be in input pixels, as
  // rotTextureByFaceRot left it.
  float* c = set->work.centre[i];
  rotTextureSetPts(c, 1, t, u, e, g, f.cosT, -f.negSinT);
  c[0] *= f.zoom;
  c[1] *= f.zoom;
  int* r = set->work.rect[i];
  // The rectangle is moved and scaled but not turned. For the rectangle (100, 100, 100, 100) the
  // centre is (150, 150), the crop 220 x 240 and the reference point (110, 100): the corner moves
  // to (60, 50), and the zoom 288 / 220 gives (78, 65, 130, 130).
  r[0] += int(e - t);
  r[1] += int(g - u);
  for (int k = 0; k < 4; ++k) r[k] = int(float(r[k]) * f.zoom);
  return 0;
}

int rotTextureFillFace(faceCropSet* set, int i, const st_image* input, const int area[4]) {
  VL_REQUIRE(set && input && input->pixels && i >= 0 && i < set->count, "face %d crops %d", i, set ? set->count : -1);
  faceCrop_st& f = set->crops[i];
  VL_REQUIRE(f.image.width >= 1 && !f.image.pixels && (!area || (area[0] >= 0 && area[1] >= 0 && area[0] <= area[2] &&
                                                              area[1] <= area[3] && area[2] < f.image.width &&
                                                              area[3] < f.image.height)),
             "crop %dx%d not shaped, or area outside", f.image.width, f.image.height);
  if (!fillCrop(set, f, input, area)) {
    releaseCrop(set, f);
    return 1;
  }
  return 0;
}

int rotTextureSetFace(faceCropSet* set, const scanParam* faces, int i, const st_image* input,
                      int foundPass, int reuse) {
  VL_REQUIRE(input && input->pixels, "input missing");
  if (rotTextureShapeFace(set, faces, i, foundPass, reuse) != 0) return 1;
  return rotTextureFillFace(set, i, input, nullptr);
}

int rotTextureSet(faceCropSet* set, const scanParam* faces, const st_image* input, int foundPass,
                  int reuse) {
  int result = 0;
  for (int i = 0; i < set->count; ++i) {
    // A refused face does not stop the others; the result only tells that at least one failed.
    if (rotTextureSetFace(set, faces, i, input, foundPass, reuse) != 0) result = 1;
  }
  return result;
}

void rotTextureSetPts(float* pts, int n, float ax, float ay, float bx, float by, float c, float s) {
  // The point (ax, ay) lands exactly on (bx, by). Swapping the two points and negating s gives the
  // inverse, which is how rotTextureSetRev uses it.
  rotpts(pts, n, c, s, ax, ay);
  for (int i = 0; i < n; ++i) {
    pts[2 * i] += bx - ax;
    pts[2 * i + 1] += by - ay;
  }
}

void rotTextureSetRev(const faceCropSet* set, scanParam* results, int two) {
  const int perFace = two ? 2 : 1;
  for (int i = 0; i < set->count; ++i) {
    const faceCrop_st& f = set->crops[i];
    const float e = float(f.ref[0]);
    const float g = float(f.ref[1]);
    const float t = f.centre[0];
    const float u = f.centre[1];
    for (int k = 0; k < perFace; ++k) {
      scanParam& r = results[i * perFace + k];
      for (int j = 0; j < r.count; ++j) {
        float* c = r.centre[j];
        // Undoes the steps in reverse order: scale first, since the reference point is in
        // unresized crop pixels, then turn and move.
        c[0] *= f.unzoom;
        c[1] *= f.unzoom;
        for (int q = 0; q < 4; ++q) r.rect[j][q] = int(float(r.rect[j][q]) * f.unzoom);
        rotTextureSetPts(c, 1, e, g, t, u, f.cosT, f.negSinT);
        // Truncation can cost a pixel on the way back: the x of 78 from the shaping example
        // becomes 59, then 59 + 40 = 99 instead of 100.
        r.rect[j][0] += int(t - e);
        r.rect[j][1] += int(u - g);
      }
      for (int q = 0; q < 4; ++q) r.searchRect[q] = int(float(r.searchRect[q]) * f.unzoom);
      r.searchRect[0] += int(t - e);
      r.searchRect[1] += int(u - g);
    }
  }
}

void rotTextureDeleteFace(faceCropSet* set, int i) {
  VL_REQUIRE(set && i >= 0 && i < set->count, "face %d crops %d", i, set ? set->count : -1);
  releaseCrop(set, set->crops[i]);
}

void rotTextureDelete(faceCropSet* set) {
  for (int i = 0; i < set->count; ++i) rotTextureDeleteFace(set, i);
}

void releaseFaceCrops(faceCropSet* set) {
  // Comes first because it may put the crops' arrays into the spare slots, which the loop below
  // then frees.
  dropCrops(set);
  releaseBuffer(&set->cut);
  releaseBuffer(&set->levels);
  for (intBuffer& b : set->spare) releaseBuffer(&b);
}

void afterDetectEyes(scanParam* faces, scanParam* eyes) {
  int kept = 0;
  for (int i = 0; i < faces->count; ++i) {
    if (eyes[2 * i].count <= 0 || eyes[2 * i + 1].count <= 0) continue;
    // Survivors move forward over dropped faces. If face 1 of three lacks an eye, face 2 moves to
    // place 1, its eye records 4 and 5 move to 2 and 3, and the count becomes 2. Since kept < i
    // when copying, the eye records never overlap.
    if (kept != i) {
      copyScanParamElemEachOtherTree(faces, faces, kept, i);
      std::memcpy(&eyes[2 * kept], &eyes[2 * i], 2 * sizeof(scanParam));
    }
    ++kept;
  }
  faces->count = kept;
}

}  // namespace velmora
