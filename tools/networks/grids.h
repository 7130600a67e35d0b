// The analysis's sampling grids as the trainer uses them: the analysis's own
// functions (facekit/analysis/network_grids.h) when the build has them,
// else the stand-in below with the same declarations and geometry for the
// mouth and brow grids, used until the analysis stages are merged.
#pragma once

#if __has_include("facekit/analysis/network_grids.h")
#include "facekit/analysis/network_grids.h"
#define NETWORKS_HAVE_ANALYSIS_GRIDS 1
#else
#define NETWORKS_HAVE_ANALYSIS_GRIDS 0
namespace velmora {

class NeuralNetwork3;

struct EyeLineFrame {
  float mx, my;
  float length;
  float ux, uy;
  float nx, ny;
};

EyeLineFrame makeEyeLineFrame(const float eyes[4]);

constexpr int kMouthGridSide = 64;
constexpr int kMouthGridInputs = kMouthGridSide * kMouthGridSide;
void makeNarrowSampleGrid(const EyeLineFrame& frame, const float offset[2], float* grid);
void makeWideSampleGrid(const EyeLineFrame& frame, const float offset[2], float* grid);

constexpr int kBrowSelectorInputs = 64 * 64;
constexpr int kBrowPatchSide = 32;
constexpr int kBrowPatchInputs = kBrowPatchSide * kBrowPatchSide;
void makeBrowSelectorGrid(const EyeLineFrame& frame, float* grid);
void makeBrowPatchGrid(const EyeLineFrame& frame, int eye, const float candidate[2], float* grid);

void sampleGreyGrid(const unsigned char* grey, int side, const float* grid, int count, float* out);
float rateSamples(NeuralNetwork3* net, const float* samples, int count);

}  // namespace velmora
#endif
