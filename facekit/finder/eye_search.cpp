// Eye search inside the upright face crops: two scans per face, the eye
// cascade as stored (first eye, the larger x of the face) and mirrored
// (second eye), over a rectangle placed from the face cascade's key point.
// Positions are crop pixels (after resizing), x right, y down.
#include <cstdlib>
#include <cstring>

#include "facekit/finder/cascade_search.h"
#include "facekit/finder/recognition_state.h"
#include "facekit/finder/scan_grouping.h"

namespace velmora {

namespace {

constexpr float kEyeRectX = 0.13f;
constexpr float kEyeRectY = 0.216f;
constexpr float kEyeRectWidth = 0.26f;
constexpr float kEyeRectHeight = 0.432f;
constexpr float kEyeWindowFactors[kEyeScales] = {0.6f, 0.5f, 0.4f, 0.3f};
constexpr float kEyeBaseUnits = 18.0f;

// Clips one axis of the search rectangle to the crop.
void clipSpan(int* start, int* length, int limit) {
  if (*start < 0) {
    *length += *start;
    *start = 0;
  }
  if (*start + *length >= limit) *length = limit - 1 - *start;
}

void calcEyeSearchRect(const machineParam* face, const int* faceRect, int eye, int cropW,
                       int cropH, int* out) {
  const float qx = float(face->keyX) - 0.5f;
  const float qy = float(face->keyY) + 5.0f;
  const float px = eye == 0 ? qx + 5.0f : qx - 5.0f;
  const float py = qy;
  const int n = face->winW - 1 > 0 ? face->winW - 1 : 1;
  const float x = float(faceRect[0]);
  const float y = float(faceRect[1]);
  const float w = float(faceRect[2]);
  const float h = float(faceRect[3]);
  out[0] = int(x + w * px / float(n) - w * kEyeRectX);
  out[2] = int(w * kEyeRectWidth);
  out[1] = int(y + h * py / float(n) - w * kEyeRectY);
  out[3] = int(w * kEyeRectHeight);
  clipSpan(&out[0], &out[2], cropW);
  clipSpan(&out[1], &out[3], cropH);
}

// Keeps only the best group: the highest score, the first of equal ones.
void keepBestGroup(scanParam* r) {
  if (r->count <= 0) return;
  groupRects(r, 0.2f, 0.5f, 0);
  int best = 0;
  for (int i = 1; i < r->count; ++i) {
    if (r->score[i] > r->score[best]) best = i;
  }
  if (best != 0) copyScanParamElem(r, 0, best);
  r->count = 1;
}

// Sets up the eye record of one eye and its scale table (window sizes set)
// for a crop of cropW x cropH.
void prepareEye(recognitionState* s, int cropW, int cropH, const int* faceRect, int eye, scanParam* r,
                scaleParam* table) {
  machineParam* eyeCascade = &s->cascades[kCascadeEye];
  calcEyeSearchRect(&s->cascades[kCascadeFace0], faceRect, eye, cropW, cropH, r->searchRect);
  int kx = eyeCascade->keyX;
  const int ky = eyeCascade->keyY;
  if (eye == 1) kx = eyeCascade->winW - kx - 1;
  rectToLeftBottom(kEyeScales, table, r->searchRect, kx, ky, cropW, cropH);
}

void searchEye(recognitionState* s, const faceCrop_st& crop, scanParam* r, const scaleParam* table) {
  const machineParam* eyeCascade = &s->cascades[kCascadeEye];
  const int cropW = crop.image.width;
  const int cropH = crop.image.height;
  const searchImage img = searchImageOf(s, crop.integral, cropW, cropH);
  if (eyeCascade->kind == kCascadeDiscrete) {
    searchByCascadeInherit(&img, r, table, kEyeScales, 0);
  } else {
    searchByCascadeReal(&img, r, table, kEyeScales, 0);
  }
  keepBestGroup(r);
}

// The part of crop i both eye searches read (false: none), with the eye
// records and tables set up.
bool eyeReadArea(recognitionState* s, int i, scanParam* eyes, int area[4]) {
  const st_image& crop = s->crops.crops[i].image;
  bool found = false;
  for (int e = 0; e < 2; ++e) {
    int part[4];
    if (!searchReadArea(crop.width, crop.height, &eyes[e], s->eyeScales[e], kEyeScales, 0, 0, part)) continue;
    for (int k = 0; k < 2; ++k) {
      area[k] = found && area[k] < part[k] ? area[k] : part[k];
      area[k + 2] = found && area[k + 2] > part[k + 2] ? area[k + 2] : part[k + 2];
    }
    found = true;
  }
  return found;
}

// Both eyes of face i of pass p into eyes[0] and eyes[1].
void searchEyes(recognitionState* s, int p, int i, float unitsPerFace, scanParam* eyes) {
  machineParam* list[1] = {&s->cascades[kCascadeEye]};
  for (int e = 0; e < 2; ++e) {
    std::memset(&eyes[e], 0, sizeof eyes[e]);
    setMachine(&eyes[e], list, 0, e, 0);
    eyes[e].treeCount = 0;
  }
  // The default search shapes each crop only when its eyes are searched,
  // and cuts only the part the two searches read.
  const bool plain = s->plainSearch || !s->input;
  if (!plain && rotTextureShapeFace(&s->crops, &s->faces[p], i, p, 0) != 0) return;
  const faceCrop_st& crop = s->crops.crops[i];
  if (plain && !crop.image.pixels) return;
  const int* faceRect = s->crops.work.rect[i];
  const int base = int(float(faceRect[2]) * unitsPerFace);
  for (int j = 0; j < kEyeScales; ++j) {
    std::memset(&s->eyeScales[0][j], 0, sizeof s->eyeScales[0][j]);
    const int size = int(float(base) * kEyeWindowFactors[j]);
    s->eyeScales[0][j].winWidth = size;
    s->eyeScales[0][j].winHeight = size;
  }
  calcScaleParams(kEyeScales, s->eyeScales[0], s->cascades[kCascadeEye].winW, 0, 0.5f);
  std::memcpy(s->eyeScales[1], s->eyeScales[0], sizeof s->eyeScales[0]);
  for (int e = 0; e < 2; ++e) prepareEye(s, crop.image.width, crop.image.height, faceRect, e, &eyes[e], s->eyeScales[e]);
  if (!plain) {
    int area[4];
    // Nothing to read: no window of either eye fits, so neither finds one.
    if (!eyeReadArea(s, i, eyes, area) || rotTextureFillFace(&s->crops, i, s->input, area) != 0) return;
  }
  for (int e = 0; e < 2; ++e) searchEye(s, crop, &eyes[e], s->eyeScales[e]);
  // Only the transform is needed from here on: the next face's crop takes
  // these buffers.
  if (!plain) rotTextureDeleteFace(&s->crops, i);
}

}  // namespace

int detectEyes(recognitionState* s, int p) {
  std::free(s->eyes[p]);
  s->eyes[p] = nullptr;
  const int count = s->faces[p].count;
  if (count <= 0) return 0;
  scanParam* eyes = static_cast<scanParam*>(std::calloc(size_t(2 * count), sizeof(scanParam)));
  if (!eyes) return 1;
  s->eyes[p] = eyes;
  const float unitsPerFace = kEyeBaseUnits / float(s->rootWinW);
  for (int i = 0; i < count; ++i) {
    searchEyes(s, p, i, unitsPerFace, &eyes[2 * i]);
    // Only the first face with both eyes is kept by the caller, so the
    // default search stops there; the later faces' records stay empty.
    if (!s->plainSearch && eyes[2 * i].count > 0 && eyes[2 * i + 1].count > 0) break;
  }
  return 0;
}

}  // namespace velmora
