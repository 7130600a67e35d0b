// Training samples of the part networks that place the eye outline: the eye
// patch cut around the frame's eye point, the true outline in patch units,
// and samples for the shape fit (mode 0) and for the corner and lid point
// searches (modes 2 .. 23) on the analysis's own ring patterns.
#pragma once

#include <random>

#include "tools/networks/face_samples.h"
#include "tools/networks/network_trainer.h"

namespace networks {

// One eye as the part networks see it.
struct EyePatch {
  unsigned char work[128 * 128];  // the filtered working copy
  float outline[12];              // true P0..P5 in patch units
};

// requires: frame made from the face's eye points; squarePoints its landmarks.
// ensures:  the patch of eye 0 (first) or 1 and its true outline.
void makeEyePatch(const Frame& frame, const Landmarks& squarePoints, int eye, EyePatch* out);

// The point networks: which outline point, the ring ellipse factors, and
// the search box (pixels) over which the candidate positions range.
struct PointNetwork {
  int mode;
  int point;      // 0 .. 5
  float kA, kB;
  float reach;    // half side of the search box in pixels
};

// The 16 point networks in mode order (2, 3, 5, 6, 9, 10, 11, 13, ...).
const PointNetwork* pointNetworks(int* count);

// Adds `count` samples of the point network: the point's axis from an
// outline jittered as the earlier searches leave it, candidates over the
// search box and near the truth.
void addPointSamples(const EyePatch& patch, const PointNetwork& net, int count, std::mt19937& rng, Dataset* data);

// Mode 0: candidates of the height and width fits about the true shape.
void addShapeSamples(const EyePatch& patch, int count, std::mt19937& rng, Dataset* data);

// The axis of a point search on an outline (unit vector), as the stage
// computes it.
void pointAxis(const float outline[12], int point, float axis[2]);

// The point search with one or more networks of the same point (their
// outputs multiplied, as the stage scores a pair or trio): the point moved
// to the best candidate of its search box (whole pixels); returns the error
// of the found point against the truth in pixels.
float searchPoint(const EyePatch& patch, const PointNetwork* nets, velmora::NeuralNetwork3* const* models, int count,
                  const float outline[12]);

// The height and width fits with mode 0 on the patch; returns the mean
// distance in pixels of the fitted outline to the truth.
float searchShape(const EyePatch& patch, velmora::NeuralNetwork3* model);

}  // namespace networks
