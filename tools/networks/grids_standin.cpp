// Stand-in for the analysis's mouth and brow grids (see grids.h); built
// only while the analysis's own grids are not in the tree.
#include "tools/networks/grids.h"

#if !NETWORKS_HAVE_ANALYSIS_GRIDS
#include <cmath>

#include "facekit/analysis/cal/cal_sample.h"
#include "facekit/analysis/neural_network3.h"

namespace velmora {

// The unit vector u runs from the second eye to the first, and n is u turned a quarter
// counter-clockwise. The eyes must differ, since their distance is a divisor.
EyeLineFrame makeEyeLineFrame(const float eyes[4]) {
  EyeLineFrame f{};
  f.mx = (eyes[0] + eyes[2]) / 2;
  f.my = (eyes[1] + eyes[3]) / 2;
  f.length = std::hypot(eyes[0] - eyes[2], eyes[1] - eyes[3]);
  f.ux = (eyes[0] - eyes[2]) / f.length;
  f.uy = (eyes[1] - eyes[3]) / f.length;
  f.nx = -f.uy;
  f.ny = f.ux;
  return f;
}

namespace {

// Here a and b count eye distances along u and n from the eye midpoint.
void place(const EyeLineFrame& f, float a, float b, float* out) {
  out[0] = f.mx + f.length * (a * f.ux + b * f.nx);
  out[1] = f.my + f.length * (a * f.uy + b * f.ny);
}

}  // namespace

// 64 steps of 3/128 span 1.5 eye distances. Index 32 falls exactly on offset, so the grid runs
// from -0.75 to about 0.727 around it.
void makeNarrowSampleGrid(const EyeLineFrame& f, const float offset[2], float* grid) {
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      place(f, offset[0] - 0.75f + float(c) * 3.0f / 128.0f, offset[1] - 0.75f + float(r) * 3.0f / 128.0f,
            grid + 2 * (r * 64 + c));
    }
  }
}

// The same layout over 2 eye distances: steps of 1/32, with index 32 again on offset.
void makeWideSampleGrid(const EyeLineFrame& f, const float offset[2], float* grid) {
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      place(f, offset[0] - 1.0f + float(c) / 32.0f, offset[1] - 1.0f + float(r) / 32.0f, grid + 2 * (r * 64 + c));
    }
  }
}

void makeBrowSelectorGrid(const EyeLineFrame& f, float* grid) {
  const float L = f.length;
  for (int r = 0; r < 64; ++r) {
    for (int c = 0; c < 64; ++c) {
      // Both are already multiplied by the eye distance, unlike the arguments of place.
      const float a = L / 32 * float(c) - L, b = L / 32 * float(r) - L;
      grid[2 * (r * 64 + c)] = f.mx + a * f.ux + b * f.nx;
      grid[2 * (r * 64 + c) + 1] = f.my + a * f.uy + b * f.ny;
    }
  }
}

// The candidate is a position in the units of the eyes, not an offset in eye distances; index 16
// lands on it. For the other eye the columns run backwards along u, giving both brows the same
// inner-to-outer order.
void makeBrowPatchGrid(const EyeLineFrame& f, int eye, const float candidate[2], float* grid) {
  const float L = f.length, sign = eye == 0 ? 1.0f : -1.0f;
  for (int j = 0; j < 32; ++j) {
    for (int m = 0; m < 32; ++m) {
      const float a = sign * (L / 32 * float(m) - L / 2), b = L / 32 * float(j) - L / 2;
      grid[2 * (j * 32 + m)] = candidate[0] + a * f.ux + b * f.nx;
      grid[2 * (j * 32 + m) + 1] = candidate[1] + a * f.uy + b * f.ny;
    }
  }
}

// Grid positions are fractions of the image side, and the grey values are scaled from 0..255 to
// 0..1.
void sampleGreyGrid(const unsigned char* grey, int side, const float* grid, int count, float* out) {
  for (int i = 0; i < count; ++i) {
    out[i] = cal_interpo(grey, float(side) * grid[2 * i], float(side) * grid[2 * i + 1], side, side) / 255.0f;
  }
}

// All count inputs are set before the forward pass; the rating is output 0 alone.
float rateSamples(NeuralNetwork3* net, const float* samples, int count) {
  for (int i = 0; i < count; ++i) net->SetInput(i, samples[i]);
  net->FeedForward();
  return net->GetOutput(0);
}

}  // namespace velmora
#endif
