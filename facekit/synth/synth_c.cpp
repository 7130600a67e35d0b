// The synthesis C layer (synth_c.h): the process-wide parameter block, the
// analysis through analysis_seam.h, and the build through model_build.h.
// Paths are copied only when they fit their fields.
#include "facekit/synth/synth_c.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "facekit/analysis/synth_param.h"
#include "facekit/synth/analysis_seam.h"
#include "facekit/synth/depth_resources.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/model_build.h"
#include "facekit/synth/scratch.h"
#include "facekit/synth/template_cache.h"

namespace velmora {
namespace {

// Drives photo analysis and model building from one process-wide parameter block. Initialisation
// resets the block and prepares the analysis and depth resources; the setters then adjust it, and
// synthesis passes it to the builder together with a fresh analysis record. Each record obtained
// here is released before the call returns, so results that outlive it are copied out. The block
// has no lock, so calls that touch it must not overlap.
constexpr int kDetectedParts = 6;
constexpr int kRecordPartPoints = 12;

genModelParam g_block;

genModelParam defaults() {
  genModelParam p;
  // Zeroing leaves every path empty, every image slot null and the fill colour's first three
  // channels 0; only non-zero defaults need setting below.
  std::memset(&p, 0, sizeof p);
  p.blurRadiusA = 16;
  p.blurRadiusB = 64;
  p.eyeMode = 1;
  p.makeOverSize = 512;
  p.modelSize = 512;
  p.compositionSize = false;
  p.borderSmoothing = 1;
  p.frameHeightRatio = 0.35f;
  p.frameVerticalOffset = 0.4f;
  p.mode = 4;
  p.secondFlag = true;
  p.faceType = 1;
  p.fillColour[3] = 1.0f;
  return p;
}

// ensures: true and field := text when it fits kMaxPathBytes with its zero.
bool copyPath(char* field, const char* text) {
  if (!text) return false;
  const size_t n = std::strlen(text);
  // A text of kMaxPathBytes - 1 characters is the longest that fits, since n + 1 bytes are copied.
  // A refused text leaves the field as it was.
  if (n >= size_t(kMaxPathBytes)) return false;
  std::memcpy(field, text, n + 1);
  return true;
}

bool oneOf(int v, std::initializer_list<int> allowed) {
  for (int a : allowed)
    if (v == a) return true;
  return false;
}

}  // namespace

genModelParam& synthParamBlock() { return g_block; }

int vlSynthInit(const char* dir) {
  // Checked before the reset, so a refused dir leaves the current block intact and the copyPath
  // below cannot fail.
  if (!dir || std::strlen(dir) >= size_t(kMaxPathBytes)) return 0;
  // The reset must come before copyPath, as it clears resourceDir too. It also drops all earlier
  // vlSynthParami settings.
  g_block = defaults();
  copyPath(g_block.resourceDir, dir);
  analysisInit(dir);
  return prepareZmap(dir);
}

int vlSynthSecureInit(const char* dir) { return vlSynthInit(dir); }

void vlSynthClose() {
  analysisRelease();
  releaseZmap();
}

int vlSynthParami(int id, int value) {
  genModelParam& p = g_block;
  switch (id) {
    case 0: p.blurRadiusA = value; return 1;
    case 1: p.blurRadiusB = value; return 1;
    case 2: p.eyeMode = value; return 1;
    case 6: p.borderSmoothing = value; return 1;
    case 14: p.fitFrame = value; return 1;
    case 15: p.torsoRefinement = value; return 1;
    case 17: p.outsideFill = value; return 1;
    case 101: p.extraTint = value; return 1;
    case 5: p.compositionSize = value != 0; return 1;
    case 11: p.secondFlag = value != 0; return 1;
    case 3:
      // Refused sizes return before the store: 128 is rejected here but accepted for id 4, the
      // model texture.
      if (!oneOf(value, {256, 512, 1024})) return 0;
      p.makeOverSize = value;
      return 1;
    case 4:
      if (!oneOf(value, {128, 256, 512, 1024})) return 0;
      p.modelSize = value;
      return 1;
    case 10:
      if (!oneOf(value, {0, 1, 4})) return 0;
      p.mode = value;
      return 1;
    case 12:
      if (!oneOf(value, {0, 1})) return 0;
      p.faceType = value;
      return 1;
    case 16: analysisSetDirection(value); return 1;
    default: return 0;
  }
}

int vlDetectFP(int w, int h, const unsigned char* rgb, const unsigned char* mask,
               vlFeaturePoint parts[8], vlContour* contour, int* direction) {
  synthParam* record = nullptr;
  if (analysePhoto(w, h, rgb, mask, &record) != 0) return 0;
  bool ok = true;
  // These counts size the memcpy calls below, so all six are checked before any output is written.
  // A full part of 12 points copies 96 bytes.
  for (int p = 0; p < kDetectedParts; ++p)
    ok = ok && record->parts[p].count >= 0 && record->parts[p].count <= kRecordPartPoints;
  float* points = nullptr;
  // A missing contour array or a count of 0 or less becomes an empty contour: count 0 with null
  // points, still a success.
  const int count = record->contourCount > 0 && record->contour ? record->contourCount : 0;
  if (ok && contour && count > 0) {
    points = static_cast<float*>(std::malloc(size_t(count) * 2 * sizeof(float)));
    ok = points != nullptr;
    if (ok) std::memcpy(points, record->contour, size_t(count) * 2 * sizeof(float));
  }
  // Nothing can fail from here on, which is what keeps the outputs untouched on failure.
  if (ok) {
    *direction = record->imageDirection;
    for (int p = 0; p < kDetectedParts; ++p) {
      parts[p].count = record->parts[p].count;
      std::memcpy(parts[p].xy, record->parts[p].points, sizeof(float) * 2 * size_t(parts[p].count));
    }
    if (contour) *contour = vlContour{count, points};
  }
  releaseAnalysisRecord(record);
  return ok;
}

void vlSynthReleaseKept() {
  releaseAnalysisCache();
  releaseFaceTextureCache();
  releaseTemplateCache();
  // Last, so that blocks an earlier release might hand to scratchGive are freed as well.
  releaseScratch();
}

int vlMkOvrSynthToObject(int w, int h, const unsigned char* rgb, const char* templatePath,
                         faceBinMem** out) {
  genModelParam& p = g_block;
  if (p.mode != 4) return 1;  // modes 0 and 1 build nothing
  if (!copyPath(p.templatePath, templatePath)) return 0;
  // Filled on the first build after an init and kept in the block for later ones.
  if (p.exprPath[0] == 0) {
    const int n = std::snprintf(p.exprPath, sizeof p.exprPath, "%s/%s", p.resourceDir, "faceanim");
    // snprintf returns the length it wanted, so n at or above the field size means a cut path.
    // Clearing it makes the next call try again instead of using the cut text.
    if (n < 0 || n >= int(sizeof p.exprPath)) {
      p.exprPath[0] = 0;
      return 0;
    }
  }
  synthParam* record = nullptr;
  uint64_t photoId = 0;
  if (analysePhoto(w, h, rgb, nullptr, &record, &photoId) != 0) return 0;
  // The build reads the record, so it is released only afterwards, whether the build succeeded or
  // not.
  const int ok = synthOnlyMain(4, rgb, w, h, record, &p, out, nullptr, photoId);
  releaseAnalysisRecord(record);
  return ok;
}

}  // namespace velmora
