// Models on the templates through the facade (template_models.h).
#include "tools/templates/template_models.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/analysis/synth_param.h"
#include "facekit/analysis/synth_param_main.h"
#include "facekit/synth/analysis_seam.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/model_record.h"
#include "facekit/synth/vl_synth.h"
#include "tools/templates/synthetic_face.h"

namespace velmora {
namespace templates {
namespace {

int standInInit(const char*) { return 0; }
void standInRelease() {}
int standInDirection(int d) { return d; }
// The photo and mask are ignored, so the outcome doesn't depend on the picture. Each call makes a
// new malloc'd record, which passes to the caller through out.
int standInMain(int, int, const unsigned char*, const unsigned char*, synthParam** out) {
  *out = syntheticFaceRecord();
  return *out ? 0 : -5;
}

int kitInit(const char* dir) { return synthParamInit(dir); }
void kitRelease() { releaseSynthParam(); }
int kitDirection(int d) { return setDetectDirection(d); }
int kitMain(int w, int h, const unsigned char* rgb, const unsigned char* mask, synthParam** out) {
  return synthParamMain(w, h, rgb, mask, out);
}

// Segments 16 and 17 keep their eyelid values in point slots 24 to 26.
constexpr int kEyelidValueSlots = 24;

// Visits every undefined point slot of the record: fn(float* xy).
template <typename F>
bool forUndefinedSlots(void* model, F fn, bool write) {
  // Works on a copy of the record's bytes: getVLB hands out a buffer that is freed here. A null
  // model, a failed getVLB or a record too short for CharaData gives false with no slot visited.
  faceBinBase* c = static_cast<faceBinBase*>(model);
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  if (!c || c->getVLB(&bytes, &size) != 0) return false;
  bool any = false;
  constexpr size_t kCharaAt = 48;
  if (size >= kCharaAt + sizeof(CharaData)) {
    CharaData chara;
    std::memcpy(&chara, bytes + kCharaAt, sizeof chara);
    for (int s = 0; s < kCharaSegments; ++s) {
      CharaSegment& seg = chara.segments[s];
      // The count comes from the record, so it is clamped before it serves as an index: a negative
      // count makes all slots undefined, a count above kCharaSegmentPoints none.
      const int first = std::max(0, std::min(seg.count, kCharaSegmentPoints));
      for (int k = first; k < kCharaSegmentPoints; ++k) {
        // With a count of 8, segment 16 has slots 8 to 23 visited and the rest skipped; another
        // segment goes on to its last slot.
        if ((s == 16 || s == 17) && k >= kEyelidValueSlots) continue;
        // fn stands left of || so that it still runs on later slots once any is true.
        any = fn(seg.xy[k]) || any;
      }
    }
    // fn changed the local chara, so the edits reach the model only through this copy back and
    // setVLB.
    if (write) {
      std::memcpy(bytes + kCharaAt, &chara, sizeof chara);
      c->setVLB(bytes, size);
    }
  }
  std::free(bytes);
  return any;
}

}  // namespace

bool undefinedSlotsNotFinite(void* model) {
  return forUndefinedSlots(
      model, [](float* xy) { return !std::isfinite(xy[0]) || !std::isfinite(xy[1]); }, false);
}

void clearUndefinedSlots(void* model) {
  // The callback reports nothing, hence its false; the true at the end is what makes the zeros
  // reach the record.
  forUndefinedSlots(
      model, [](float* xy) { xy[0] = xy[1] = 0.0f; return false; }, true);
}

void useStandInAnalysis() {
  // static, because setAnalysisEntry receives the entry's address and this function returns at
  // once.
  static const AnalysisEntry entry{standInInit, standInRelease, standInDirection, standInMain};
  setAnalysisEntry(&entry);
}

void useKitAnalysis() {
  static const AnalysisEntry entry{kitInit, kitRelease, kitDirection, kitMain};
  setAnalysisEntry(&entry);
}

KitAnalysis runKitAnalysis(const std::string& root, const unsigned char* rgb, int w, int h) {
  synthParamInit((root + "/res").c_str());
  synthParam* record = nullptr;
  const int found = synthParamMain(w, h, rgb, nullptr, &record);
  // The record is released before the analysis itself is shut down. Result codes other than
  // success and a missing resource count as kNoFace.
  if (found == kSynthParamOk) releaseSynthParamRecord(record);
  releaseSynthParam();
  if (found == kSynthParamResource) return KitAnalysis::kResourceMissing;
  return found == kSynthParamOk ? KitAnalysis::kFound : KitAnalysis::kNoFace;
}

int buildTemplateModel(const std::string& root, const std::string& name, unsigned char* rgb,
                       int w, int h, void** model) {
  VlSynth synth;
  int result = synth.Init((root + "/res").c_str(), false);
  if (result != 0) return result;
  synth.SetParami(VlSynth::kMode, 4);
  synth.SetParami(VlSynth::kMakeOverTextureSize, 512);
  synth.SetParami(VlSynth::kModelTextureSize, 512);
  VlSynth::Img photo{w, h, rgb, nullptr};
  return synth.MkOvrSynth(photo, (root + "/narikiri/" + name + "/face.mko").c_str(), model);
}

}  // namespace templates
}  // namespace velmora
