// The recognition pipeline: shrink the image so its short side is 200,
// search faces with the cascade tree over up to four orientation passes,
// group them, cut an upright crop per face, search both eyes in it and keep
// the best face with two eyes. Positions are pixels, x right, y down the
// rows of the caller's image.
#include "facekit/finder/test_recognition.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "facekit/finder/cascade_search.h"
#include "facekit/finder/integral_image.h"
#include "facekit/finder/machine_param_reader.h"
#include "facekit/finder/recognition_state.h"
#include "facekit/finder/scan_grouping.h"
#include "facekit/log_tags.h"
#include "platform/android/log.h"

namespace velmora {

namespace {

// The shrink factor is the input's short side divided by this: a 600 x 800 photo gives 3 and a 200
// x 266 search image. A short side under 200 gives a factor below 1, so the image is enlarged.
constexpr float kSearchShortSide = 200.0f;
// Fractions of the shrunken image: entries 0 and 2 scale its width, 1 and 3 its height. For 200 x
// 266 the region is 4, 13, 192, 239.
constexpr float kRegion[4] = {0.02f, 0.05f, 0.96f, 0.90f};
// Must stay in descending order, because calcFaceWindowSizes stops at the first factor whose
// window is too small.
constexpr float kFaceWindowFactors[kFaceScales] = {0.8f, 0.7f,  0.6f, 0.5f, 0.4f, 0.35f,
                                                   0.3f, 0.25f, 0.2f, 0.15f, 0.1f, 0.075f};
constexpr float kRootUnits = 20.0f;
// Entry c belongs to child c of the tree array in preparePassRecords, so the two orders must
// change together.
constexpr int kChildAngles[3] = {0, 20, -20};

// Entry i is loaded into cascades[i], so this order has to follow the kCascade indices.
const char* const kCascadeFiles[kCascadeCount] = {
    "pbface020machineparam", "pbface0machineparam", "pbface20machineparam",
    "pbface20machineparam", "pbeyemachineparam"};

// Also runs on records still zeroed by the constructor, since initMachine calls it before its
// first load.
void releaseCascades(recognitionState* s) {
  for (machineParam& m : s->cascades) deleteCascadeMachineParamInherit(&m);
}

// The four face cascades are evaluated as one tree: one kind, one window.
const char* checkFaceTree(const recognitionState* s) {
  const machineParam& root = s->cascades[kCascadeFace0];
  // Relies on the child cascades having consecutive indices from the tree parent to the minus 20
  // one.
  for (int i = kCascadeTreeParent; i <= kCascadeFaceMinus20; ++i) {
    const machineParam& m = s->cascades[i];
    if (m.kind != root.kind) return "face cascades of different kinds";
    if (m.winW != root.winW || m.winH != root.winH) return "face cascades of different window sizes";
  }
  return nullptr;
}

// Steps 1 and 2: shrunken copy, grey values, integral image, in the work
// memory kept from the call before.
bool prepareImage(recognitionState* s, const st_image* image) {
  // Emptied first, so that a refused image does not leave the previous call's picture in place.
  s->small = st_image{0, 0, nullptr};
  if (!image || !image->pixels || image->width < 1 || image->height < 1) return false;
  const int m = image->width < image->height ? image->width : image->height;
  const float f = float(m) / kSearchShortSide;
  resizePlan plan;
  if (planResize(image->width, image->height, f, &plan) != 0) return false;
  const long long pixels = (long long)plan.dstW * plan.dstH;
  if (pixels > kMaxIntegralPixels) return false;
  if (!reserveBuffer(&s->smallPixels, pixels) || !reserveBuffer(&s->greyBuffer, pixels) ||
      !reserveBuffer(&s->integralBuffer, pixels)) {
    return false;
  }
  // Borrows the work buffer's memory, so this record must not go to releaseImagePixels.
  st_image small{plan.dstW, plan.dstH, s->smallPixels.data};
  const int all[4] = {0, 0, plan.dstW - 1, plan.dstH - 1};
  if (resizeArea(image, &plan, all, &small, &s->shrinkLevels) != 0) return false;
  s->small = small;
  s->grey = s->greyBuffer.data;
  s->integral = s->integralBuffer.data;
  getBrightness(&s->small, s->grey);
  makeIntegralImage_np(s->grey, s->integral, &s->small);
  return true;
}

// Runs before runPasses fills in searchRect, as the memset wipes each record whole. The root goes
// first in tree, followed by its three children.
void preparePassRecords(recognitionState* s) {
  machineParam* tree[4] = {&s->cascades[kCascadeFace0], &s->cascades[kCascadeTreeParent],
                           &s->cascades[kCascadeFacePlus20], &s->cascades[kCascadeFaceMinus20]};
  for (int p = 0; p < kPasses; ++p) {
    scanParam& r = s->faces[p];
    std::memset(&r, 0, sizeof r);
    setMachine(&r, tree, p, 0, 3);
    r.treeCount = 3;
    for (int c = 0; c < 3; ++c) r.childAngle[c] = kChildAngles[c];
    r.count = 0;
  }
}

// Centres keep their fraction while rectangle entries are truncated: 31 at a factor of 1.5 becomes
// 46.
void toInputPixels(scanParam* r, float f) {
  for (int i = 0; i < r->count; ++i) {
    r->centre[i][0] *= f;
    r->centre[i][1] *= f;
    for (int k = 0; k < 4; ++k) r->rect[i][k] = int(float(r->rect[i][k]) * f);
  }
}

// Step 6.4 to 6.7 for a pass with candidates: group, crops, eyes. Returns
// true when a face with both eyes remains.
bool facesWithEyes(recognitionState* s, int p, float f) {
  // Grouping and sorting work in shrunken pixels; only then are the results scaled, because the
  // crops are cut from the full input image. On a failed step count goes to 0, so the getters
  // report no face for this pass.
  scanParam& r = s->faces[p];
  groupRectsTree(&r, 0.2f, 0.5f);
  groupDoubleDetectionTree(&r, 0.5f, 1.0f);
  sortScanParam(&r);
  toInputPixels(&r, f);
  if (rotTextureByFaceRot(&s->crops, &r) != 0) {
    r.count = 0;
    return false;
  }
  if (s->plainSearch) rotTextureSet(&s->crops, &r, s->input, p, 0);
  if (detectEyes(s, p) != 0) {
    rotTextureDelete(&s->crops);
    r.count = 0;
    return false;
  }
  // Needs the crops, so it has to come before they are deleted.
  rotTextureSetRev(&s->crops, s->eyes[p], 1);
  rotTextureDelete(&s->crops);
  afterDetectEyes(&r, s->eyes[p]);
  if (r.count <= 0) return false;
  // Keeps just entry 0 of the sorted faces; its eyes are records 0 and 1 of the pass.
  r.count = 1;
  return true;
}

// stopRule 0 ends after the first pass whatever it finds, 1 ends at the first pass that yields a
// face with both eyes, and 2 runs all the passes.
void runPasses(recognitionState* s, float f, int* region) {
  for (int p = 0; p < s->passes; ++p) {
    scanParam& r = s->faces[p];
    for (int k = 0; k < 4; ++k) r.searchRect[k] = region[k];
    const searchImage img = searchImageOf(s, s->integral, s->small.width, s->small.height);
    if (s->cascades[kCascadeFace0].kind == kCascadeDiscrete) {
      searchByCascadeTree(&img, &r, s->faceScales, s->faceScaleCount, 0);
    } else {
      searchByCascadeRealTree(&img, &r, s->faceScales, s->faceScaleCount, 0);
    }
    if (r.count == 0) {
      if (s->stopRule == 0) return;
      continue;
    }
    // Set before the eyes are checked, so foundPass can name a pass while found is still 0. Under
    // stopRule 2 a later pass with candidates overwrites it.
    s->foundPass = p;
    if (facesWithEyes(s, p, f)) {
      s->found = 1;
      if (s->stopRule != 2) return;
    } else if (s->stopRule == 0) {
      return;
    }
  }
}

}  // namespace

// Writes the sizes largest first and returns how many; sizes needs room for kFaceScales. With a
// short side of 200 and winW 20 they run 160, 140, 120 down to 20, eleven in all, as the last
// factor gives 15, which is below winW.
int calcFaceWindowSizes(int shortSide, int winW, int* sizes) {
  const float unitRatio = float(winW) / kRootUnits;
  int n = 0;
  for (float factor : kFaceWindowFactors) {
    const int size = int(float(shortSide) * (unitRatio * factor));
    if (size < winW) break;
    sizes[n++] = size;
  }
  return n;
}

// The sum buffers are optional: when one cannot be reserved its pointer stays null and the search
// goes on without it. narrowSums is set only along with boxSums. The buffers are reserved here,
// not filled, and still belong to s.
searchImage searchImageOf(recognitionState* s, const int* integral, int width, int height) {
  searchImage img{integral, width, height, nullptr, nullptr};
  const long long n = (long long)width * height;
  if (s->plainSearch || !reserveBuffer(&s->boxSumBuffer, n)) return img;
  img.boxSums = s->boxSumBuffer.data;
  if (reserveBuffer(&s->narrowSumBuffer, n)) img.narrowSums = s->narrowSumBuffer.data;
  return img;
}

void releaseWorkBuffers(recognitionState* s) {
  for (intBuffer* b : {&s->smallPixels, &s->shrinkLevels, &s->greyBuffer, &s->integralBuffer, &s->boxSumBuffer}) {
    releaseBuffer(b);
  }
  releaseBuffer(&s->narrowSumBuffer);
  // These three point into the buffers just released, so they are cleared with them.
  s->small = st_image{0, 0, nullptr};
  s->grey = nullptr;
  s->integral = nullptr;
}

testRecognition::testRecognition() : impl_(new recognitionState()) {
  // Zeroing gives null pointers that later release calls can start from. It also means
  // recognitionState must stay plain data, with no member that needs its constructor.
  std::memset(impl_, 0, sizeof *impl_);
  impl_->foundPass = -1;
}

testRecognition::~testRecognition() {
  clearScanParam();
  releaseFaceCrops(&impl_->crops);
  releaseCascades(impl_);
  releaseWorkBuffers(impl_);
  delete impl_;
}

// A type outside 0..2 leaves the earlier stopRule in force. ready is set only after all cascades
// have loaded, and recognize does no search without it.
int testRecognition::init(int type, int parts, const char* dir) {
  recognitionState* s = impl_;
  s->initialised = 1;
  s->ready = 0;
  s->passes = kPasses;
  if (type >= 0 && type <= 2) s->stopRule = type;
  s->parts = parts;
  s->regionOverride = 0;
  s->sizeOverride = 0;
  clearScanParam();
  const int result = initMachine(dir);
  if (result != 0) {
    std::printf("initMachine error\n");
    std::fflush(stdout);
    return result;
  }
  s->ready = 1;
  s->rootWinW = s->cascades[kCascadeFace0].winW;
  return 0;
}

int testRecognition::initMachine(const char* dir) {
  recognitionState* s = impl_;
  // The old cascades go before the new ones are read, so a failed reload leaves none rather than
  // the previous set.
  releaseCascades(s);
  s->ready = 0;
  if (!dir) {
    android_log_print(ANDROID_LOG_ERROR, kLogTagFinder, "no cascade directory");
    return 1;
  }
  const std::string base = dir;
  for (int i = 0; i < kCascadeCount; ++i) {
    const std::string path = base + "/" + kCascadeFiles[i];
    if (readMachineParamInherit(&s->cascades[i], path.c_str(), nullptr) != kReadOk) {
      releaseCascades(s);
      return 1;
    }
  }
  if (const char* reason = checkFaceTree(s)) {
    android_log_print(ANDROID_LOG_ERROR, kLogTagFinder, "cascades in %s refused: %s", base.c_str(), reason);
    releaseCascades(s);
    return 1;
  }
  return 0;
}

// Returns 0 on all paths, including a refused image; the outcome is read through getFaceNum,
// getFaceRect and getEyePosi.
int testRecognition::recognize(st_image* image) {
  recognitionState* s = impl_;
  clearScanParam();
  s->found = 0;
  s->foundPass = -1;
  s->input = image;
  if (!s->ready) return 0;
  if (!prepareImage(s, image)) {
    s->input = nullptr;
    return 0;
  }
  const int width = s->small.width;
  const int height = s->small.height;
  int region[4] = {int(kRegion[0] * float(width)), int(kRegion[1] * float(height)),
                   int(kRegion[2] * float(width)), int(kRegion[3] * float(height))};
  const int shortSide = width < height ? width : height;
  const machineParam& root = s->cascades[kCascadeFace0];
  int sizes[kFaceScales];
  s->faceScaleCount = calcFaceWindowSizes(shortSide, root.winW, sizes);
  for (int i = 0; i < s->faceScaleCount; ++i) {
    std::memset(&s->faceScales[i], 0, sizeof s->faceScales[i]);
    s->faceScales[i].winWidth = sizes[i];
    s->faceScales[i].winHeight = sizes[i];
  }
  calcScaleParams(s->faceScaleCount, s->faceScales, root.winW, 0, 0.5f);
  rectToLeftBottom(s->faceScaleCount, s->faceScales, region, int(float(root.winW) * 0.5f),
                   int(float(root.winH) * 0.5f), width, height);
  preparePassRecords(s);
  const int m = image->width < image->height ? image->width : image->height;
  // Must be the same factor prepareImage shrank by, or the results would not map back onto the
  // input image.
  runPasses(s, float(m) / kSearchShortSide, region);
  // Only the views are dropped; the work buffers stay allocated for the next call.
  s->small = st_image{0, 0, nullptr};
  s->input = nullptr;
  return 0;
}

int testRecognition::getFaceNum(int pass) const {
  if (pass < 0 || pass >= kPasses) return 0;
  return impl_->faces[pass].count;
}

int testRecognition::getFaceRect(int* out, int i, int pass) const {
  if (!out || pass < 0 || pass >= kPasses || i < 0 || i >= impl_->faces[pass].count) return 1;
  for (int k = 0; k < 4; ++k) out[k] = impl_->faces[pass].rect[i][k];
  return 0;
}

// Face i owns eye records 2i and 2i + 1, so out needs four floats: x, y of the first, then x, y of
// the second. A pass without eye records returns 1.
int testRecognition::getEyePosi(float* out, int i, int pass) const {
  if (!out || pass < 0 || pass >= kPasses || !impl_->eyes[pass] || i < 0 ||
      i >= impl_->faces[pass].count) {
    return 1;
  }
  const scanParam* eyes = impl_->eyes[pass];
  out[0] = eyes[2 * i].centre[0][0];
  out[1] = eyes[2 * i].centre[0][1];
  out[2] = eyes[2 * i + 1].centre[0][0];
  out[3] = eyes[2 * i + 1].centre[0][1];
  return 0;
}

// The eye arrays are released with free, so they must come from malloc or calloc, not new[]. Zero
// counts make the getters refuse old indices.
void testRecognition::clearScanParam() {
  for (int p = 0; p < kPasses; ++p) {
    std::free(impl_->eyes[p]);
    impl_->eyes[p] = nullptr;
    impl_->faces[p].count = 0;
  }
}

// Takes effect at the next recognize: searches then get no box sums, and facesWithEyes fills the
// crops itself before looking for eyes.
void testRecognition::setPlainSearch(bool plain) { impl_->plainSearch = plain ? 1 : 0; }

}  // namespace velmora
