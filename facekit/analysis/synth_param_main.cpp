// The analysis driver: the photo turned to each permitted direction until
// the finder sees a face in the analysis square, the face frame cut around
// the two eyes, its pyramids, the stages in order and the record.
//
// Units: the analysis square and the face frame are 512 x 512, bottom-up;
// points between stages are face-frame units, the record's analysis-square
// units (0..1, y up).
#include "facekit/analysis/synth_param_main.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "facekit/analysis/analysis_square.h"
#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/contour.h"
#include "facekit/finder/st_image.h"
#include "facekit/finder/test_recognition.h"

namespace velmora {

int sp_imagedir = 0;
float sp_facecenter_x = 0.5f, sp_facecenter_y = 0.5f;
float sp_src_center_x = 256.0f, sp_src_center_y = 256.0f;

namespace {

constexpr int kDirBuffer = 1024;
constexpr int kSquareWords = kSquareSide * kSquareSide;
// The seed of every network set-up during an analysis, so that one photo
// always gives one record (the set-up would otherwise seed from the clock).
constexpr long kAnalysisSeed = 1;
// sp_imagedir of each try.
constexpr int kTryDirection[kTurnTries] = {0, 3, 1, 2};

struct Setup {
  char dir[kDirBuffer] = {};
  testRecognition* finder = nullptr;
  vlSynthImageDirection direction = -1;
  synthParamFinder seam = nullptr;
  void* seamContext = nullptr;
  // The resources of the directory, loaded and checked by the first
  // analysis after synthParamInit and kept until the next init or release
  // (a failed load is tried again by the next analysis).
  AnalysisTables tables;
  bool resourcesLoaded = false;
};

Setup g_setup;
synthParamResourceError g_lastError{};

long fixedSeed() { return kAnalysisSeed; }

double g_stageSeconds[kStageCount] = {};
std::chrono::steady_clock::time_point g_stageMark;

bool cascadeFinder(void* context, st_image* square, float eyes[4]) {
  auto* finder = static_cast<testRecognition*>(context);
  finder->recognize(square);
  if (finder->getFaceNum(0) == 0) return false;
  return finder->getEyePosi(eyes, 0, 0) == 0;
}

bool tryPermitted(int t, vlSynthImageDirection d) {
  static const vlSynthImageDirection own[kTurnTries] = {0, 3, 1, 2};
  return d == -1 || d == own[t];
}

void setResourceError(const char* path, int result) {
  std::snprintf(g_lastError.path, sizeof g_lastError.path, "%s", path);
  g_lastError.loaderResult = result;
}

// The work buffers of one analysis, all freed together.
struct WorkBuffers {
  uint32_t* square = nullptr;
  unsigned char* copy = nullptr;
  uint32_t* colour[3] = {};      // 512, 256, 128
  unsigned char* grey[3] = {};   // 512, 256, 128
  unsigned char* inverted = nullptr;
  uint32_t* squareColour128 = nullptr;

  bool allocateFrame() {
    for (int k = 0; k < 3; ++k) {
      const size_t side = static_cast<size_t>(kFaceSide >> k);
      colour[k] = static_cast<uint32_t*>(std::malloc(side * side * sizeof(uint32_t)));
      grey[k] = static_cast<unsigned char*>(std::malloc(side * side));
    }
    inverted = static_cast<unsigned char*>(std::malloc(kSquareWords));
    squareColour128 = static_cast<uint32_t*>(std::malloc(128 * 128 * sizeof(uint32_t)));
    for (int k = 0; k < 3; ++k)
      if (!colour[k] || !grey[k]) return false;
    return inverted && squareColour128;
  }
  ~WorkBuffers() {
    std::free(square);
    std::free(copy);
    for (int k = 0; k < 3; ++k) {
      std::free(colour[k]);
      std::free(grey[k]);
    }
    std::free(inverted);
    std::free(squareColour128);
  }
};

void releaseResources() {
  if (g_setup.resourcesLoaded) releaseAnalysisResources(&analysisNetworks(), &g_setup.tables);
  g_setup.resourcesLoaded = false;
}

// The resources of the set-up, loaded when not yet; the loader's result.
// Every network set-up seeds the C library's generator, so an analysis on
// kept networks leaves it as a set-up would: seeded as the last one seeds
// it and with its draws made (every network here has 4 hidden units and 1
// output, so the state does not depend on which network was last).
int useResources(char* failedPath, int pathSize) {
  setNetworkSeedClock(fixedSeed);
  int r = 0;
  if (!g_setup.resourcesLoaded) {
    r = loadAnalysisResources(g_setup.dir, &analysisNetworks(), &g_setup.tables, failedPath, pathSize);
    g_setup.resourcesLoaded = r == 0;
  } else {
    NeuralNetwork3 seedOnly;
    seedOnly.Initialize(1, 4, 1);
    seedOnly.CleanUp();
  }
  setNetworkSeedClock(nullptr);
  return r;
}

void noFace() {
  sp_facecenter_x = 0.5f;
  sp_facecenter_y = 0.5f;
}

// Steps 2-4: the first permitted try in which the finder sees a face.
bool findFace(const unsigned char* rgb, int width, int height, WorkBuffers& work, float eyes[4], int* direction) {
  for (int t = 0; t < kTurnTries; ++t) {
    if (!tryPermitted(t, g_setup.direction)) continue;
    int w = 0, h = 0;
    turnPhoto(rgb, width, height, t, work.copy, &w, &h);
    resampleAnalysisSquare(work.copy, w, h, work.square);
    st_image image{kSquareSide, kSquareSide, reinterpret_cast<int*>(work.square)};
    const bool found = g_setup.seam ? g_setup.seam(g_setup.seamContext, &image, eyes)
                                    : cascadeFinder(g_setup.finder, &image, eyes);
    if (found) {
      *direction = kTryDirection[t];
      return true;
    }
  }
  return false;
}

// Steps 5-6: eyes inside the open square, the first eye at the larger x
// (a first eye at the smaller or the same x would turn the face frame
// upside down or make it empty: refused like a face without eyes).
bool makeFaceFrame(const float eyesInSquare[4], AnalysisState& s) {
  if (!faceFrameFromEyes(eyesInSquare, s.frame, s.eyes)) return false;
  const float cx = (s.frame[0] + s.frame[1]) / 2, cy = (s.frame[2] + s.frame[3]) / 2;
  sp_src_center_x = cx * kSquareSide;
  sp_src_center_y = cy * kSquareSide;
  sp_facecenter_x = cx;
  sp_facecenter_y = cy;
  return true;
}

// Steps 7-8: face colour 512 and the pyramids.
void makeFaceImages(WorkBuffers& work, AnalysisState& s) {
  sampleFaceColour512(work.square, s.frame, work.colour[0]);
  makeFaceGreys(work.colour[0], work.grey[0], work.grey[1], work.grey[2]);
  cal_halfImage_ui(work.colour[0], work.colour[1], kFaceSide);
  cal_halfImage_ui(work.colour[1], work.colour[2], kFaceSide / 2);
  for (int i = 0; i < kSquareWords; ++i) work.inverted[i] = static_cast<unsigned char>(255 - work.grey[0][i]);
  s.square = work.square;
  s.colour512 = work.colour[0];
  s.colour256 = work.colour[1];
  s.colour128 = work.colour[2];
  s.grey512 = work.grey[0];
  s.grey256 = work.grey[1];
  s.grey128 = work.grey[2];
  s.inverted512 = work.inverted;
  s.squareColour128 = work.squareColour128;
}

// Steps 10-13: the record.
int makeRecord(AnalysisState& s, int direction, synthParam** out) {
  auto* record = static_cast<synthParam*>(std::malloc(sizeof(synthParam)));
  float* contour = record && s.contourCount > 0
                       ? static_cast<float*>(std::malloc(sizeof(float) * 2 * static_cast<size_t>(s.contourCount)))
                       : nullptr;
  if (!record || (s.contourCount > 0 && !contour)) {
    std::fputs("p_memout : can't alloc memory \n", stderr);
    std::free(record);
    std::free(contour);
    return kSynthParamRecordMemory;
  }
  record->windowCenterX = 256;
  record->window1Lower = 0.0f;
  record->window1Upper = 1.0f;
  record->window2Lower = 0.0f;
  record->window2Upper = 1.0f;
  for (int p = 0; p < 6; ++p) {
    record->parts[p].count = s.parts[p].count;
    std::memcpy(record->parts[p].points, s.parts[p].points, sizeof(float) * 2 * static_cast<size_t>(s.parts[p].count));
  }
  const float A = record->window1Lower, B = record->window1Upper;
  const float D = record->window2Lower, C = record->window2Upper;
  for (int i = 0; i < s.contourCount; ++i) {
    const float X = 0.5f - (C - D) / 2 + (C - D) * s.contour[2 * i];
    const float Y = D + (C - D) * s.contour[2 * i + 1];
    contour[2 * i] = (X - (0.5f - (B - A) / 2)) / (B - A);
    contour[2 * i + 1] = (Y - A) / (B - A);
  }
  clampNormPoints(s.contourCount, contour);
  if (s.contourCount > 0) {
    contour[1] = 0.0f;
    contour[2 * s.contourCount - 1] = 0.0f;
  }
  record->contourCount = s.contourCount;
  record->contour = contour;
  record->imageDirection = direction;
  *out = record;
  return kSynthParamOk;
}

// Step 9 and the record, once the face frame is set.
int runStages(WorkBuffers& work, AnalysisState& s, const unsigned char* mask, int width, int height, int direction,
              synthParam** out) {
  if (!work.allocateFrame()) return kSynthParamNoMemory;
  makeFaceImages(work, s);
  stageClockMark(kStageFaceImages);
  locateMouthPoint(s);
  stageClockMark(kStageMouth);
  locateBrowPoints(s);
  stageClockMark(kStageBrows);
  rankSideContourCandidates(s);
  stageClockMark(kStageSideContours);
  int r = fitHeadModel(s);
  if (r == kSynthParamNoMemory) return r;
  if (r != 0) {
    char path[kDirBuffer + 32];
    std::snprintf(path, sizeof path, "%s/ago_map_bmp", s.resourceDir);
    setResourceError(path, r);
    return kSynthParamResource;
  }
  if (!mask || findContour(mask, width, height, &s.contourCount, &s.contour) != 0) {
    r = estimateContour(s);
    if (r != 0) return r;
  }
  stageClockMark(kStageContour);
  r = makeRecord(s, direction, out);
  std::free(s.contour);
  s.contour = nullptr;
  return r;
}

}  // namespace

int synthParamInit(const char* dir) {
  if (!dir || std::strlen(dir) >= kDirBuffer) return -2;
  std::snprintf(g_setup.dir, sizeof g_setup.dir, "%s", dir);
  releaseResources();
  delete g_setup.finder;
  g_setup.finder = new testRecognition();
  g_setup.finder->init(0, 0, dir);
  g_setup.direction = -1;
  return 0;
}

void releaseSynthParam() {
  releaseResources();
  delete g_setup.finder;
  g_setup.finder = nullptr;
  g_setup.dir[0] = '\0';
}

vlSynthImageDirection setDetectDirection(vlSynthImageDirection d) {
  g_setup.direction = d;
  return d;
}

void setSynthParamFinder(synthParamFinder finder, void* context) {
  g_setup.seam = finder;
  g_setup.seamContext = context;
}

const synthParamResourceError& synthParamLastResourceError() { return g_lastError; }

void stageClockStart() {
  for (double& t : g_stageSeconds) t = 0;
  g_stageMark = std::chrono::steady_clock::now();
}

void stageClockMark(int stage) {
  const auto now = std::chrono::steady_clock::now();
  if (stage >= 0 && stage < kStageCount) g_stageSeconds[stage] += std::chrono::duration<double>(now - g_stageMark).count();
  g_stageMark = now;
}

const double* synthParamLastStageTimes() { return g_stageSeconds; }

const char* synthParamStageName(int stage) {
  static const char* const names[kStageCount] = {"resources",  "find face",  "face images", "mouth",
                                                 "brows",      "side contours", "mouth line", "eye parts",
                                                 "head outline", "contour"};
  return stage >= 0 && stage < kStageCount ? names[stage] : "";
}

int synthParamMain(int width, int height, const unsigned char* rgb, const unsigned char* mask, synthParam** out) {
  if (!g_setup.finder) {
    setResourceError("", 0);
    return kSynthParamResource;
  }
  if (g_setup.direction < -1 || g_setup.direction > 3 || width <= 0 || height <= 0 || !rgb || !out) {
    noFace();
    return kSynthParamNoFace;
  }
  const long long pixels = static_cast<long long>(width) * height;
  if (pixels > kMaxAnalysisPhotoPixels) return kSynthParamNoMemory;
  WorkBuffers work;
  work.square = static_cast<uint32_t*>(std::malloc(kSquareWords * sizeof(uint32_t)));
  if (!work.square) return kSynthParamNoMemory;
  work.copy = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(pixels) * 3));
  if (!work.copy) return kSynthParamNoMemory;

  stageClockStart();
  char failed[sizeof g_lastError.path];
  const int loaded = useResources(failed, sizeof failed);
  if (loaded != 0) {
    setResourceError(failed, loaded);
    return kSynthParamResource;
  }
  stageClockMark(kStageResources);

  float eyes[4] = {};
  int direction = 0;
  auto state = std::make_unique<AnalysisState>();
  const bool found = findFace(rgb, width, height, work, eyes, &direction);
  stageClockMark(kStageFindFace);
  if (found) sp_imagedir = direction;
  if (!found || !makeFaceFrame(eyes, *state)) {
    noFace();
    return kSynthParamNoFace;
  }
  state->resourceDir = g_setup.dir;
  state->nets = &analysisNetworks();
  state->tables = &g_setup.tables;
  const int r = runStages(work, *state, mask, width, height, direction, out);
  std::free(state->contour);
  return r;
}

void releaseSynthParamRecord(synthParam* record) {
  if (!record) return;
  std::free(record->contour);
  std::free(record);
}

}  // namespace velmora
