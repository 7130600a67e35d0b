// Models on the templates through the facade (template_models.h).
#include "tools/templates/template_models.h"

#include "facekit/analysis/synth_param.h"
#include "facekit/analysis/synth_param_main.h"
#include "facekit/synth/analysis_seam.h"
#include "facekit/synth/vl_synth.h"
#include "tools/templates/synthetic_face.h"

namespace velmora {
namespace templates {
namespace {

int standInInit(const char*) { return 0; }
void standInRelease() {}
int standInDirection(int d) { return d; }
int standInMain(int, int, unsigned char*, unsigned char*, synthParam** out) {
  *out = syntheticFaceRecord();
  return *out ? 0 : -5;
}

int kitInit(const char* dir) { return synthParamInit(dir); }
void kitRelease() { releaseSynthParam(); }
int kitDirection(int d) { return setDetectDirection(d); }
int kitMain(int w, int h, unsigned char* rgb, unsigned char* mask, synthParam** out) {
  return synthParamMain(w, h, rgb, mask, out);
}

}  // namespace

void useStandInAnalysis() {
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
