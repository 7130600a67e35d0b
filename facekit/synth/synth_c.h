// The C layer beneath the synthesis facade: one process-wide parameter
// block (genModelParam), its initialisation on a resource directory with
// the depth resources, parameter setting, feature-point detection and the
// make-over synthesis into a face model container. Results 1 success, 0
// failure. Not re-entrant: one synthesis at a time, on one thread.
//
// Parameters by id (default in brackets):
//   0, 1  blur radius factors A, B [16, 64]; stored, no effect
//   2     eye-mode flag [1]: info block with eye mode, alpha masks variant
//   3     make-over texture size [512]: 256, 512 or 1024
//   4     model texture size [512]: 128, 256, 512 or 1024
//   5     composition size switch [0]: slot 1 at the make-over size
//   6     border smoothing [1]
//   7, 8  frame height ratio [0.35], frame vertical offset [0.4] (not settable)
//   9, 13 expression text path, second text [empty] (not settable)
//   10    mode [4]: 4 builds the model; 0 and 1 are accepted and build nothing
//   11    second flag [1]; 12 face type [1]: 0 or 1
//   14    fit frame to photo [0]; 15 torso refinement [0]; 17 outside fill [0]
//   16    the analysis' detection direction (not stored here)
//   18    fill colour [0, 0, 0, 1] (not settable); 101 extra tint switch [0]
#pragma once

#include "facekit/limits.h"
#include "facekit/synth/vl_synth.h"

namespace velmora {

class faceBinMem;
struct synthParam;

constexpr int kModelImageSlots = 24;

// A preset image of model building (none is preset in this system).
struct genModelImage {
  int width;
  int height;
  unsigned char* pixels;
};

struct genModelParam {
  int blurRadiusA;
  int blurRadiusB;
  int eyeMode;
  int makeOverSize;
  int modelSize;
  bool compositionSize;
  int borderSmoothing;
  float frameHeightRatio;
  float frameVerticalOffset;
  char exprPath[kMaxPathBytes];
  char secondText[kMaxPathBytes];
  int mode;
  bool secondFlag;
  int faceType;
  int fitFrame;
  int extraTint;
  genModelImage slots[kModelImageSlots];
  char resourceDir[kMaxPathBytes];
  float eyeDistance;
  char templatePath[kMaxPathBytes];
  int torsoRefinement;
  int outsideFill;
  float fillColour[4];
};

// The process-wide block.
genModelParam& synthParamBlock();

// ensures: 1 and the block reset to its defaults on dir (the analysis set
//          up on it, the depth resources read); 0 when dir is null, longer
//          than kMaxPathBytes - 1 or lacks a readable depth resource.
int vlSynthInit(const char* dir);
int vlSynthSecureInit(const char* dir);
// ensures: the analysis and the depth resources released.
void vlSynthClose();
// ensures: 1 and the parameter stored (id 16: the analysis' direction set);
//          0 and nothing changed for an unknown id or a refused value.
int vlSynthParami(int id, int value);

// requires: rgb holds w x h x 3 bytes (rows from the top); mask null or w x h.
// ensures:  1 with parts 0 to 5, the contour (a new array) and the direction
//           filled from the analysis; parts 6 and 7 untouched. 0 when the
//           analysis fails or memory is short (outputs untouched).
int vlDetectFP(int w, int h, const unsigned char* rgb, const unsigned char* mask,
               vlFeaturePoint parts[8], vlContour* contour, int* direction);

// What the kit keeps from one synthesis for the next, across facades: the
// last photo's analysis and face textures, decoded templates and work
// buffers (tens of megabytes at the default sizes). A caller done with a
// photo's syntheses may hand it all back.
// ensures: everything kept freed; the next synthesis analyses and reads
//          afresh.
void vlSynthReleaseKept();

// requires: rgb holds w x h x 3 bytes (rows from the top).
// ensures:  1 with *out := a new container (mode 4); 0 when the template path
//           does not fit, the analysis or the build fails (*out untouched).
//           With mode 0 or 1 nothing is built: 1 and *out untouched.
int vlMkOvrSynthToObject(int w, int h, const unsigned char* rgb, const char* templatePath,
                         faceBinMem** out);

}  // namespace velmora
