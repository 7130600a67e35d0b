// What the stages of one analysis share: the face-frame images, the eye,
// brow and mouth points, the part arrays, the contour and the resources
// (networks, head template, mean contour), all made and freed inside one
// synthParamMain call. Stage functions take the state explicitly, so a test
// can run one stage on its own images and hand-set networks.
//
// Coordinates: face-frame units (0..1 across the 512-pixel face frame, y
// up; every image stored bottom-up, row = y * side) unless a member says
// otherwise.
#pragma once

#include <cstdint>

#include "facekit/analysis/image.h"
#include "facekit/analysis/neural_network3.h"
#include "facekit/analysis/side_candidate_table.h"
#include "facekit/analysis/synth_param.h"

namespace velmora {

constexpr int kFaceSide = 512;
constexpr int kSideListSize = 256;
constexpr int kPartModeCount = 20;
constexpr int kHeadModeCount = 7;

// The part networks' modes, in the order of AnalysisNetworks::part.
constexpr int kPartModes[kPartModeCount] = {0, 2, 3, 5, 6, 9, 10, 11, 13, 14, 15, 17, 18, 19, 21, 22, 23, 51, 52, 54};
// The head networks' modes, in the order of AnalysisNetworks::head.
constexpr int kHeadModes[kHeadModeCount] = {0, 10, 11, 5, 6, 7, 8};

struct AnalysisNetworks {
  NeuralNetwork3 mouthNarrow, mouthWide;       // mmode32, mmode33
  NeuralNetwork3 browSelector, browA, browB;   // bmode20, bmode23, bmode24
  NeuralNetwork3 part[kPartModeCount];         // mode%d, kPartModes order
  NeuralNetwork3 head[kHeadModeCount];         // hmode%d, kHeadModes order

  // The part network of a mode (null for a mode not in kPartModes).
  NeuralNetwork3* partMode(int mode);
  NeuralNetwork3* headMode(int mode);
};

// The read text resources.
struct AnalysisTables {
  float headTemplate[24] = {};
  int meanContourCount = 0;
  float* meanContour = nullptr;  // meanContourCount (x, y) pairs, malloc'd
  unsigned char sideCandidates[kSideCandidateBytes] = {};  // "yokoimg_bin"
};

struct AnalysisState {
  const char* resourceDir = "";
  AnalysisNetworks* nets = nullptr;
  AnalysisTables* tables = nullptr;

  // The analysis square (512 x 512 packed words, bottom-up).
  const uint32_t* square = nullptr;
  // Face frame images.
  uint32_t* colour512 = nullptr;
  uint32_t* colour256 = nullptr;
  uint32_t* colour128 = nullptr;
  unsigned char* grey512 = nullptr;
  unsigned char* grey256 = nullptr;
  unsigned char* grey128 = nullptr;
  unsigned char* inverted512 = nullptr;

  float frame[4] = {0, 1, 0, 1};  // left, right, bottom, top in square units
  float eyes[4] = {};             // first eye x, y, second eye x, y
  float brows[4] = {};
  float mouth[2] = {};
  float mouthOffsets[2] = {};

  // Parts in face-frame units while the stages run, then in the record's
  // units (first window); parts2 the second-window copy for the contour.
  synthParamPart parts[6] = {};
  synthParamPart parts2[6] = {};

  // Side lists of the head model: kSideListSize triples per side in eye
  // distances, and the side frame (x, y, length of u and of m; origin).
  float leftSides[3 * kSideListSize] = {};
  float rightSides[3 * kSideListSize] = {};
  float sideU[3] = {}, sideM[3] = {}, sideOrigin[2] = {};

  // The analysis square's colour at 128 x 128 (for the contour).
  uint32_t* squareColour128 = nullptr;

  // The contour in square units (count pairs, malloc'd).
  int contourCount = 0;
  float* contour = nullptr;
};

// Records the time from the previous mark (or the start) to now as the
// stage's time of the current analysis; stageClockStart clears them.
void stageClockStart();
void stageClockMark(int stage);

// The networks' layer objects live for the whole process; their arrays
// exist only between loadAnalysisResources and releaseAnalysisResources.
AnalysisNetworks& analysisNetworks();

// requires: dir the resource directory; nets and tables empty.
// ensures:  0 with every network initialised and loaded and the text
//           resources read and checked; otherwise the loader's non-zero
//           result with *failedPath the file (everything released again).
int loadAnalysisResources(const char* dir, AnalysisNetworks* nets, AnalysisTables* tables, char* failedPath,
                          int pathSize);
void releaseAnalysisResources(AnalysisNetworks* nets, AnalysisTables* tables);

// The stages, in the driver's order. Each reads and writes the state.
void locateMouthPoint(AnalysisState& s);   // the mouth search
void locateBrowPoints(AnalysisState& s);   // the brow search
void locateBrowPoint(AnalysisState& s, float selectorOutput, int eye, const unsigned char* grey128);
void rankSideContourCandidates(AnalysisState& s);
// requires: colour512 the face colour 512 (words, red in the low byte);
//           x, y in 0 .. 511.
// ensures:  the 9 x 9 mean around (x, y) weighted 255, 192, 128, 64 and 0
//           by ring from the centre, over the pixels inside the image
//           (integer quotients per channel).
rgb sideWeightedMean(const uint32_t* colour512, int x, int y);
// The five mouth-line points of part 3 (face-frame units).
void fitMouthLine(AnalysisState& s);
// The eye outlines and regions of parts 1, 2, 4, 5 (face-frame units).
void locateEyeParts(AnalysisState& s);
// 0, -5 when a work buffer cannot be allocated, or the jaw map reader's
// result when the map cannot be read.
int fitHeadModel(AnalysisState& s);
class head;
// The head model's boundary image (128 x 128 bytes, face high) from the
// segmented face colour; may pull the model's chin in. 0, or -5.
int fitHeadTemplateBySegmentation(AnalysisState& s, head* model, unsigned char* boundary);
// 0 with the contour set (count 0 without a usable mean contour), or -5.
int estimateContour(AnalysisState& s);

}  // namespace velmora
