// Loading the analysis's resources once per analysis: the 32 networks from
// their weight files, the head template, the mean contour and a check of
// the jaw map. A resource that fails fails the analysis with its loader's
// result; nothing is half-loaded.
#include <cstdio>
#include <cstdlib>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/head.h"
#include "facekit/analysis/head_resources.h"
#include "facekit/analysis/mean_contour_file.h"
#include "facekit/analysis/network_grids.h"
#include "facekit/analysis/network_weights.h"

namespace velmora {

namespace {

// Builds everything one analysis reads from disk, going through the networks first and then the
// tables, and stops at the first item that does not load. Each network is sized by its mode before
// its weights are read, since the input count has to match the grid that mode samples. The path
// being tried is written into the caller's failedPath before each read, so on failure that buffer
// still names the file concerned. loadAnalysisResources is the entry point, and it hands any
// failure to releaseAnalysisResources, which frees what was already loaded.
constexpr int kHiddenUnits = 4;

// Modes 0, 51, 52 and 54 have their own sampling pattern; every other entry of kPartModes falls
// through to the circle ring.
int partInputs(int mode) {
  if (mode == 0) return kShapeRingInputs;
  if (mode == 51 || mode == 52) return kFanInputs;
  if (mode == 54) return kArcInputs;
  return kCircleRingInputs;
}

// Modes 0, 10 and 11 share the default grid. Mode 8 takes a 32 x 32 patch, which makes 1024
// inputs.
int headInputs(int mode) {
  switch (mode) {
    case 5: return head::kMode5Rows * head::kMode5Columns;
    case 6:
    case 7: return head::kSideRows * head::kSideSamples;
    case 8: return 32 * 32;
    default: return head::kMode0Rows * head::kMode0Columns;
  }
}

// snprintf returns the length the full path needs without its terminator, so n == size is already
// too long: with size 16, a path of 15 characters fits and one of 16 is refused.
bool formatPath(char* out, int size, const char* dir, const char* name) {
  const int n = std::snprintf(out, static_cast<size_t>(size), "%s/%s", dir, name);
  return n >= 0 && n < size;
}

// Initialises and loads one network; the loader's result, or
// kWeightsCannotOpen for a path that does not fit.
int loadNetwork(NeuralNetwork3* net, int inputs, const char* dir, const char* name, char* failedPath,
                int pathSize) {
  // The network must get its dimensions before readNetworkWeights fills it.
  net->Initialize(inputs, kHiddenUnits, 1);
  net->SetLearningRate(0.2f);
  net->SetMomentum(true, 0.9f);
  if (!formatPath(failedPath, pathSize, dir, name)) return kWeightsCannotOpen;
  return readNetworkWeights(net, failedPath);
}

// Visits 2 mouth, 3 brow, 20 part and 7 head networks, 32 in all. A network added to
// AnalysisNetworks must be added here too, or releaseAnalysisResources will not clean it up.
template <class F>
void forEachNetwork(AnalysisNetworks* nets, F f) {
  f(nets->mouthNarrow);
  f(nets->mouthWide);
  f(nets->browSelector);
  f(nets->browA);
  f(nets->browB);
  for (NeuralNetwork3& n : nets->part) f(n);
  for (NeuralNetwork3& n : nets->head) f(n);
}

struct NamedNetwork {
  NeuralNetwork3* net;
  int inputs;
  const char* name;
};

int loadAll(const NamedNetwork* list, int count, const char* dir, char* failedPath, int pathSize) {
  for (int i = 0; i < count; ++i) {
    const int r = loadNetwork(list[i].net, list[i].inputs, dir, list[i].name, failedPath, pathSize);
    // Networks already loaded stay as they are here; loadAnalysisResources releases them.
    if (r != kWeightsLoaded) return r;
  }
  return kWeightsLoaded;
}

// The mouth pair.
int loadMmodeNets(const char* dir, AnalysisNetworks* nets, char* failedPath, int pathSize) {
  const NamedNetwork list[] = {{&nets->mouthNarrow, kMouthGridInputs, "mmode32_bin"},
                               {&nets->mouthWide, kMouthGridInputs, "mmode33_bin"}};
  return loadAll(list, 2, dir, failedPath, pathSize);
}

// The brow selector and the two brow models.
int loadBmodeNets(const char* dir, AnalysisNetworks* nets, char* failedPath, int pathSize) {
  const NamedNetwork list[] = {{&nets->browSelector, kBrowSelectorInputs, "bmode20_bin"},
                               {&nets->browA, kBrowPatchInputs, "bmode23_bin"},
                               {&nets->browB, kBrowPatchInputs, "bmode24_bin"}};
  return loadAll(list, 3, dir, failedPath, pathSize);
}

// "mode%d_bin" or "hmode%d_bin" for every mode of a group.
int loadModeNets(const char* format, const int* modes, int count, NeuralNetwork3* nets, int (*inputs)(int),
                 const char* dir, char* failedPath, int pathSize) {
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, format, modes[i]);
    // Entry i of nets belongs to entry i of modes, the pairing partMode and headMode rely on. For
    // example, kPartModes[17] is 51, so "mode51_bin" is loaded into part[17] with kFanInputs
    // inputs.
    const int r = loadNetwork(&nets[i], inputs(modes[i]), dir, name, failedPath, pathSize);
    if (r != kWeightsLoaded) return r;
  }
  return kWeightsLoaded;
}

int loadNetworks(const char* dir, AnalysisNetworks* nets, char* failedPath, int pathSize) {
  int r = loadMmodeNets(dir, nets, failedPath, pathSize);
  if (r == kWeightsLoaded) r = loadBmodeNets(dir, nets, failedPath, pathSize);
  if (r == kWeightsLoaded)
    r = loadModeNets("mode%d_bin", kPartModes, kPartModeCount, nets->part, partInputs, dir, failedPath, pathSize);
  if (r == kWeightsLoaded)
    r = loadModeNets("hmode%d_bin", kHeadModes, kHeadModeCount, nets->head, headInputs, dir, failedPath, pathSize);
  return r;
}

int loadTables(const char* dir, AnalysisTables* tables, char* failedPath, int pathSize) {
  if (!formatPath(failedPath, pathSize, dir, kHeadTemplateName)) return kHeadResourceMissing;
  int r = readHeadTemplateFile(failedPath, tables->headTemplate);
  if (r != kHeadResourceOk) return r;
  if (!formatPath(failedPath, pathSize, dir, kJawMapName)) return kHeadResourceMissing;
  // The map is read only to prove that it can be; the buffer is dropped on return and nothing of
  // it reaches tables.
  unsigned char map[kJawMapSide * kJawMapSide];
  r = readJawMap(failedPath, map);
  if (r != kHeadResourceOk) return r;
  if (!formatPath(failedPath, pathSize, dir, kMeanContourName)) return kMeanContourMissing;
  return readMeanContour(failedPath, &tables->meanContourCount, &tables->meanContour);
}

}  // namespace

// Mode numbers have gaps, so they are searched for and not used as an index: mode 2 sits at
// part[1]. The caller has to handle null.
NeuralNetwork3* AnalysisNetworks::partMode(int mode) {
  for (int i = 0; i < kPartModeCount; ++i)
    if (kPartModes[i] == mode) return &part[i];
  return nullptr;
}

NeuralNetwork3* AnalysisNetworks::headMode(int mode) {
  for (int i = 0; i < kHeadModeCount; ++i)
    if (kHeadModes[i] == mode) return &head[i];
  return nullptr;
}

AnalysisNetworks& analysisNetworks() {
  static AnalysisNetworks networks;
  return networks;
}

int loadAnalysisResources(const char* dir, AnalysisNetworks* nets, AnalysisTables* tables, char* failedPath,
                          int pathSize) {
  // Success is tested as 0 from here on, so kWeightsLoaded and the success results of the table
  // readers must all be 0.
  int r = loadNetworks(dir, nets, failedPath, pathSize);
  if (r == 0) r = loadTables(dir, tables, failedPath, pathSize);
  if (r != 0) {
    releaseAnalysisResources(nets, tables);
    return r;
  }
  // The buffer still holds the last path that was read, so it is emptied to keep success from
  // looking like a failure.
  failedPath[0] = '\0';
  return 0;
}

void releaseAnalysisResources(AnalysisNetworks* nets, AnalysisTables* tables) {
  // After an early failure this also reaches networks that were never initialised, so CleanUp has
  // to accept those.
  forEachNetwork(nets, [](NeuralNetwork3& n) { n.CleanUp(); });
  std::free(tables->meanContour);
  // Clearing the pointer makes a second release harmless, because free accepts null.
  tables->meanContour = nullptr;
  tables->meanContourCount = 0;
}

}  // namespace velmora
