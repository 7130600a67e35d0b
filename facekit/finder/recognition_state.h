// The state of one testRecognition, and the pipeline steps that work on it
// (face passes in test_recognition.cpp, eye search in eye_search.cpp).
#pragma once

#include "facekit/finder/cascade_search.h"
#include "facekit/finder/face_crop.h"
#include "facekit/finder/work_buffer.h"
#include "facekit/finder/machine_param.h"
#include "facekit/finder/scan_param.h"
#include "facekit/finder/st_image.h"

namespace velmora {

constexpr int kPasses = 4;
constexpr int kFaceScales = 12;
constexpr int kEyeScales = 4;

// The five cascades of the finder.
enum {
  kCascadeTreeParent = 0,  // "pbface020machineparam"
  kCascadeFace0 = 1,       // "pbface0machineparam"
  kCascadeFacePlus20 = 2,  // "pbface20machineparam"
  kCascadeFaceMinus20 = 3, // the same file, used mirrored
  kCascadeEye = 4,         // "pbeyemachineparam"
  kCascadeCount = 5,
};

struct recognitionState {
  int initialised;   // init was called
  int ready;         // every cascade read and checked
  int passes;
  int stopRule;      // 0-2
  int parts;
  int found;
  int foundPass;     // -1 when none
  int plainSearch;   // 1: no square-sum images, eyes for every face
  int regionOverride, sizeOverride;  // never switched on

  const st_image* input;  // the caller's image, not owned
  st_image small;         // the shrunken copy (pixels in smallPixels while recognizing)
  int* grey;              // grey values and integral image of the shrunken copy
  int* integral;          // (in greyBuffer and integralBuffer)
  // Work memory kept from one recognition to the next.
  intBuffer smallPixels, shrinkLevels, greyBuffer, integralBuffer, boxSumBuffer;
  shortBuffer narrowSumBuffer;

  int rootWinW;
  scaleParam faceScales[kFaceScales];
  int faceScaleCount;
  scaleParam eyeScales[2][kEyeScales];  // one table per eye

  scanParam faces[kPasses];
  scanParam* eyes[kPasses];  // 2 records per face of the pass, or null
  faceCropSet crops;

  machineParam cascades[kCascadeCount];
};

// Searches the eyes of the faces of pass p in their crops (crops already
// made); fills state->eyes[p]. Returns 0, or 1 when allocation failed.
int detectEyes(recognitionState* state, int p);

// The window sizes of the face search for an image of the given short side
// and a cascade window winW units wide: short side x (winW / 20) x factor
// for the factors 0.8 down to 0.075, cut before the first size below winW.
// sizes has kFaceScales entries; returns the count.
int calcFaceWindowSizes(int shortSide, int winW, int* sizes);

// The image a search of `integral` (width x height) reads: with the
// square-sum scratch of the state unless the plain search is asked for or
// there is no memory for it.
searchImage searchImageOf(recognitionState* state, const int* integral, int width, int height);

// Frees the work memory kept from one recognition to the next.
void releaseWorkBuffers(recognitionState* state);

}  // namespace velmora
