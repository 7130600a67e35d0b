// Evaluation of one cascade on one window: the stage logic of both kinds,
// with the previous-stage and parent votes of the tree. Shared by the
// search and the cascade trainer. Feature values follow pixdif_feature.h.
#pragma once

#include <cstdint>

#include "facekit/finder/machine_param.h"

namespace velmora {

// One window of one scale over an integral image. The cascade's scaled
// coordinates (scaleMachineFeatures) give the squares relative to (x, y).
struct featureWindow {
  const int* integral;  // integral image, stride columns per row
  int stride;
  // Top-left pixel of the window, both >= 1: the integral image has no zero
  // row or column, so a trainer pads its sample windows by one pixel.
  int x, y;
  int side;             // square side d of the scale
  float reciprocal;     // pixdifReciprocal(side)
  // Optional: boxSums[py * stride + px] = the square sum at (px, py) for this
  // side (fillBoxSums). When set the squares are read from it instead of
  // from the integral image; the values are the same ints.
  const int* boxSums;
};

// requires: every square of m's scaled coordinates lies inside the image.
// ensures:  the feature value of weak classifier j (pixdif_feature.h).
float weakFeatureValue(const machineParam* m, int j, const featureWindow* w);

// requires: m sound and scaled for w's side (scaleMachineFeatures); every
//           square of the window inside the image; finalSum not null.
// ensures:  as below; nothing but *finalSum is written.
// Stages of a kind-0 cascade. Stage k sums its weak votes; with prevVotes
// set, stages k >= 1 add +prevWeight[k - 1] when the previous stage's sum
// >= prevThr[k - 1], else -prevWeight[k - 1]; with hasParent set, stage 0
// adds +parentWeight when parentSum - parentThr >= 0, else -parentWeight.
// The first stage whose sum is below its threshold rejects the window.
// Returns the margin: the last computed sum minus its stage threshold
// (negative exactly when rejected); *finalSum := that last sum.
float evalDiscreteStages(const machineParam* m, const featureWindow* w, int prevVotes,
                         int hasParent, float parentSum, float* finalSum);

// requires and ensures: as evalDiscreteStages, for a kind-1 cascade.
// Stages of a kind-1 cascade: total starts at startTotal (0 for a cascade of
// its own, the parent's final total minus parentThr for a tree child);
// stage k adds its outputs, rejects when total < stageThr[k] and otherwise
// subtracts prevThr[k] before the next stage. Returns the margin (final
// total minus the last compared threshold); *finalTotal := the final total.
float evalRealStages(const machineParam* m, const featureWindow* w, float startTotal,
                     float* finalTotal);

// A kind-1 cascade prepared for one scale of a search over square sums:
// offsets[2 j] and offsets[2 j + 1] are the places of weak classifier j's
// two squares in the square-sum image, relative to the window's top-left
// pixel (makeBoxSumOffsets).
struct boxSumCascade {
  const machineParam* m;
  const int* offsets;  // [2 x nWeak], not owned
};

// requires: m scaled (scaleMachineFeatures); offsets room for 2 x nWeak.
// ensures:  offsets[2 j + p] := scaled y_p x stride + scaled x_p.
void makeBoxSumOffsets(const machineParam* m, int stride, int* offsets);

// requires: c->m of kind 1, c->offsets made for its current scale and the
//           stride of the square-sum image; window = that image at the
//           window's top-left pixel; every square inside the image.
// ensures:  the margin and *finalTotal of evalRealStages on the same
//           window, bit for bit (same values, same order of additions).
float evalRealStagesAt(const boxSumCascade* c, const int* window, float reciprocal, float startTotal,
                       float* finalTotal);

// requires: as evalRealStagesAt for each of four windows of one row, the
//           first at `first` (the square-sum image at its top-left pixel),
//           the others step, 2 step and 3 step pixels to its right.
// ensures:  margin[i] and finalTotal[i] := evalRealStagesAt on window i, bit
//           for bit; the four run side by side where the machine has
//           four-wide vectors (each window keeps its own order of additions).
void evalRealStagesAt4(const boxSumCascade* c, const int* first, int step, float reciprocal, float margin[4],
                       float finalTotal[4]);

// requires: integral and out have width x height ints; side >= 1.
// ensures:  out[py * width + px] := boxSumAt(integral, width, px, py, side)
//           wherever that square fits (px, py >= 1); other entries 0.
void fillBoxSums(const int* integral, int width, int height, int side, int* out);

// requires: as fillBoxSums; area = first and last column, first and last
//           row (inclusive) of the squares wanted; narrow null, or as large
//           as out when every sum fits int16 (squares of at most 128 grey
//           values of 255).
// ensures:  the entries of fillBoxSums for the squares of area that fit,
//           and the same values in narrow where given; every other entry of
//           out and narrow unchanged.
void fillBoxSumsIn(const int* integral, int width, int height, int side, const int area[4], int* out,
                   int16_t* narrow);

}  // namespace velmora
