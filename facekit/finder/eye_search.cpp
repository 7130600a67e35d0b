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

void searchEye(recognitionState* s, const faceCrop_st& crop, const int* faceRect, int eye,
               scanParam* r) {
  machineParam* eyeCascade = &s->cascades[kCascadeEye];
  std::memset(r, 0, sizeof *r);
  machineParam* list[1] = {eyeCascade};
  setMachine(r, list, 0, eye, 0);
  r->treeCount = 0;
  if (!crop.image.pixels) return;
  const int cropW = crop.image.width;
  const int cropH = crop.image.height;
  calcEyeSearchRect(&s->cascades[kCascadeFace0], faceRect, eye, cropW, cropH, r->searchRect);
  int kx = eyeCascade->keyX;
  const int ky = eyeCascade->keyY;
  if (eye == 1) kx = eyeCascade->winW - kx - 1;
  rectToLeftBottom(kEyeScales, s->eyeScales, r->searchRect, kx, ky, cropW, cropH);
  searchImage img{crop.integral, cropW, cropH, nullptr};
  if (!s->plainSearch && reserveBoxSums(s, (long long)cropW * cropH)) img.boxSums = s->boxSums;
  if (eyeCascade->kind == kCascadeDiscrete) {
    searchByCascadeInherit(&img, r, s->eyeScales, kEyeScales, 0);
  } else {
    searchByCascadeReal(&img, r, s->eyeScales, kEyeScales, 0);
  }
  keepBestGroup(r);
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
    // The default search cuts each crop only when its eyes are searched.
    if (!s->plainSearch && s->input) {
      rotTextureSetFace(&s->crops, &s->faces[p], i, s->input, p, 0);
    }
    const int* faceRect = s->crops.work.rect[i];
    const int base = int(float(faceRect[2]) * unitsPerFace);
    for (int j = 0; j < kEyeScales; ++j) {
      std::memset(&s->eyeScales[j], 0, sizeof s->eyeScales[j]);
      const int size = int(float(base) * kEyeWindowFactors[j]);
      s->eyeScales[j].winWidth = size;
      s->eyeScales[j].winHeight = size;
    }
    calcScaleParams(kEyeScales, s->eyeScales, s->cascades[kCascadeEye].winW, 0, 0.5f);
    for (int e = 0; e < 2; ++e) searchEye(s, s->crops.crops[i], faceRect, e, &eyes[2 * i + e]);
    // Only the first face with both eyes is kept by the caller, so the
    // default search stops there; the later faces' records stay empty.
    if (!s->plainSearch && eyes[2 * i].count > 0 && eyes[2 * i + 1].count > 0) break;
  }
  return 0;
}

}  // namespace velmora
