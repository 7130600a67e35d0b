// Model building's driver steps (model_build.h): the make-over step over
// the work area and model generation into a new container. Texels here:
// red in the top byte; the work area holds them byte-reversed.
#include "facekit/synth/model_build.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "facekit/synth/face_bin.h"
#include "facekit/synth/make_over_driver.h"
#include "facekit/synth/scratch.h"

namespace velmora {
namespace {

// Runs a face texture through the make-over and packs the result into a new model container.
// synthOnlyMain resamples the photo, then calls synthesisInitImgDone, which replaces texture and
// feature points with the made-over ones and leaves three template planes in the ModelBuild, then
// genModelToBin, which consumes those planes. The ModelBuild owns planes and slots between the
// steps and must be initialised before the first. Scratch memory is given back with its byte size,
// so the recorded sides must match what was taken.
constexpr int kBuildMode = 4;
constexpr int kWorkParts = 6;
constexpr int kSlotTorso = 12, kSlotDepth = 13;

// Swapping twice restores the word, so the same function serves both directions: 0x11223344
// becomes 0x44332211 and back.
void reverseInto(uint32_t* to, const uint32_t* from, int64_t count) {
  for (int64_t k = 0; k < count; ++k) to[k] = __builtin_bswap32(from[k]);
}

void meanOf(const float (*pts)[2], int count, float out[2]) {
  out[0] = out[1] = 0.0f;
  // An empty part gives the centre (0, 0) and avoids a division by zero.
  if (count <= 0) return;
  for (int k = 0; k < count; ++k) out[0] += pts[k][0], out[1] += pts[k][1];
  out[0] /= float(count), out[1] /= float(count);
}

// Step 2 of the make-over step: the parts and centres into the work area.
bool fillWorkArea(const synthParam& sp, tmpfiles* area) {
  for (int p = 0; p < kWorkParts; ++p) {
    const synthParamPart& part = sp.parts[p];
    // The count sizes the copy into a fixed array below, so it is checked first.
    if (part.count < 0 || part.count > kFeatGroupPoints) return false;
    area->count[p] = part.count;
    std::memcpy(area->points[p], part.points, sizeof(float) * 2 * size_t(part.count));
  }
  const int c = sp.parts[kSlotFirstEye].count;
  meanOf(sp.parts[kSlotFirstEye].points, c, area->rightEye);
  meanOf(sp.parts[kSlotSecondEye].points, c, area->leftEye);
  meanOf(sp.parts[kSlotMouthLine].points, sp.parts[kSlotMouthLine].count, area->mouth);
  return true;
}

size_t planeBytes(int n) { return size_t(n) * size_t(n); }
size_t texelBytes(int side) { return size_t(side) * size_t(side) * sizeof(uint32_t); }

uint8_t* newPlane(int n) { return static_cast<uint8_t*>(scratchTake(planeBytes(n))); }

// The byte planes among the slots (depth, torso factor, preset eye mask and
// map); the others hold texels.
bool isPlaneSlot(int slot) { return slot == 12 || slot == 13 || slot == 14 || slot == 16; }

// The three template planes of a build handed back.
void givePlanes(ModelBuild* build) {
  // The byte size comes from planeSide, so this must run before planeSide is changed. Clearing the
  // pointers keeps a second call from giving the same planes back again.
  const int n = build->planeSide;
  scratchGive(build->preFacePK, planeBytes(n));
  scratchGive(build->preFaceZ, planeBytes(n));
  scratchGive(build->preTorsoFactor, planeBytes(n));
  build->preFacePK = build->preFaceZ = build->preTorsoFactor = nullptr;
}

// Step 7: out := src (b x b) copied to n x n by the nearest texel.
void nearestCopy(const uint32_t* src, int b, uint32_t* out, int n) {
  for (int k = 0; k < n; ++k)
    for (int l = 0; l < n; ++l) {
      // Scales the index and rounds down: from b = 512 to n = 256, row 1 reads row 2. The min
      // keeps the index inside src should rounding reach b.
      const int sk = std::min(int(double(k) / n * b), b - 1);
      const int sl = std::min(int(double(l) / n * b), b - 1);
      out[int64_t(k) * n + l] = src[int64_t(sk) * b + sl];
    }
}

}  // namespace

void initModelBuild(ModelBuild* build) { std::memset(build, 0, sizeof *build); }

// Planes moved into slots were cleared from the pre-pointers, so each buffer is given back once.
// The final reset leaves the build ready for reuse.
void releaseModelBuild(ModelBuild* build) {
  givePlanes(build);
  for (int k = 0; k < kModelSlots; ++k) {
    const ModelSlot& s = build->slots[k];
    // The size must repeat what was taken: one byte a pixel for plane slots, four for texel slots.
    scratchGive(s.pixels, size_t(s.width) * size_t(s.height) * (isPlaneSlot(k) ? 1 : 4));
  }
  initModelBuild(build);
}

// src is b x b and is overwritten with the made-over texture; out receives an n x n copy. On
// failure src, out and the points in sp keep their values, and planes already taken stay with the
// build until it is released.
int synthesisInitImgDone(int mode, synthParam* sp, genModelParam* gm, uint32_t* src,
                         uint32_t* out, ModelBuild* build) {
  const int b = gm->makeOverSize, n = gm->modelSize;
  // Drops planes of an earlier run while planeSide still holds their size.
  givePlanes(build);
  // These modes succeed without a make-over and leave the planes null, which genModelToBin refuses
  // if it is asked to build.
  if (mode < 2) return 1;
  tmpfiles area;
  std::memset(&area, 0, sizeof area);
  if (!fillWorkArea(*sp, &area)) return 0;
  const int64_t texels = int64_t(b) * b;
  area.inputTexture = static_cast<uint32_t*>(scratchTake(texelBytes(b)));
  area.outputTexture = area.inputTexture;
  build->planeSide = n;
  build->preFacePK = area.facePlane = newPlane(n);
  build->preFaceZ = area.depthPlane = newPlane(n);
  build->preTorsoFactor = area.torsoPlane = newPlane(n);
  area.planeWidth = area.planeHeight = n;
  area.textureWidth = area.textureHeight = b;
  // The allocations are tested together, so a partial failure still reaches the shared exit below.
  int ok = area.inputTexture && area.facePlane && area.depthPlane && area.torsoPlane;
  if (ok) {
    reverseInto(area.inputTexture, src, texels);
    ok = VlMakeOverDir(mode, 0, gm->templatePath, nullptr, &area);
  }
  if (ok) {
    reverseInto(src, area.outputTexture, texels);
    // The moved points replace the originals, so the masks and record made later fit the new
    // texture.
    for (int p = 0; p < kWorkParts; ++p)
      std::memcpy(sp->parts[p].points, area.points[p], sizeof(float) * 2 * size_t(sp->parts[p].count));
    if (out != src) nearestCopy(src, b, out, n);
  }
  scratchGive(area.inputTexture, texelBytes(b));
  return ok;
}

// Returns 1 without touching *out when the mode is not kBuildMode, so success alone does not mean
// a container exists.
int genModelToBin(synthParam* sp, genModelParam* gm, const uint32_t* texA, const uint32_t* texB,
                  ModelBuild* build, faceBinMem** out) {
  if (gm->mode != kBuildMode) return 1;
  const int n = gm->modelSize;
  if (!build->preFacePK || !build->preFaceZ || !build->preTorsoFactor) return 0;
  // The template's planes become the depth and torso maps.
  build->slots[kSlotDepth] = ModelSlot{n, n, build->preFaceZ};
  build->slots[kSlotTorso] = ModelSlot{n, n, build->preTorsoFactor};
  // The slots own these two planes now; keeping the old pointers would give them back twice on
  // release. preFacePK stays with the build and is only lent to the mask step.
  build->preFaceZ = build->preTorsoFactor = nullptr;

  FaceAlphaMasks masks{nullptr, nullptr, nullptr, 0};
  int ok = buildFaceAlphaMasks(sp->parts, n, gm->eyeMode, build->preFacePK, &masks, &build->chin);
  if (ok)
    ok = composeFaceTexture(*gm, texA, texB, masks, sp->parts[kSlotMouthLine].points[2][1], build);
  // Runs before the result is tested, so masks made by a failed step are released too.
  releaseFaceAlphaMasks(&masks);
  if (!ok) return 0;

  faceBinMem* container = new (std::nothrow) faceBinMem;
  if (!container) return 0;
  // Only the points the analysis wrote: slots past a part's count and
  // parts 6 and 7 (never written) go into the record as zeros.
  CharaSegment parts[kSlotCount];
  // Clears every part, including those the loop below does not reach.
  std::memset(parts, 0, sizeof parts);
  for (int p = 0; p < kWorkParts; ++p) {
    parts[p].count = std::clamp(sp->parts[p].count, 0, kCharaSegmentPoints);
    std::memcpy(parts[p].xy, sp->parts[p].points, sizeof(float) * 2 * size_t(parts[p].count));
  }
  ok = storeModelImages(build, container, gm->eyeMode) &&
       buildModelRecord(gm->exprPath, gm->faceType, parts, build->chin, container);
  if (ok && gm->eyeMode) {
    // The words after the first are zero through aggregate initialisation.
    unsigned info[kInfoWords] = {kInfoEyeMode};
    ok = container->setInfo(info) == 0;
  }
  if (!ok) {
    // The container is handed over only once complete; until then it is deleted here and *out
    // stays as it was.
    delete container;
    return 0;
  }
  *out = container;
  return 1;
}

int synthOnlyMain(int mode, const unsigned char* rgb, int w, int h, synthParam* sp,
                  genModelParam* gm, faceBinMem** out, const unsigned char*, uint64_t photoId) {
  uint32_t* texA = nullptr;
  uint32_t* texB = nullptr;
  if (!resampleFaceTexture(sp, gm, rgb, w, h, &texA, &texB, photoId)) return 0;
  ModelBuild* build = static_cast<ModelBuild*>(std::malloc(sizeof(ModelBuild)));
  int ok = build != nullptr;
  if (ok) {
    initModelBuild(build);
    // Without a texB, texA serves as both source and target, and the nearest copy is skipped. A
    // failed make-over keeps the model step from running.
    ok = synthesisInitImgDone(mode, sp, gm, texB ? texB : texA, texA, build) &&
         genModelToBin(sp, gm, texA, texB, build, out);
    releaseModelBuild(build);
  }
  std::free(build);
  // Reached on success and failure alike once resampling has succeeded. texA is given back at the
  // model size and texB at the make-over size.
  scratchGive(texA, texelBytes(gm->modelSize));
  scratchGive(texB, texelBytes(gm->makeOverSize));
  return ok;
}

}  // namespace velmora
