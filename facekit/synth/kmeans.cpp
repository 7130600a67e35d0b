// One-dimensional k-means: centres start uniform in [lo, hi) from lrand48,
// then rounds of labelling and moving each centre to its cluster's mean
// while the mean differs by more than tolerance x (hi - lo).
#include "facekit/synth/kmeans.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "facekit/synth/synth_assert.h"

namespace velmora {
namespace {

constexpr double kLrandScale = 1.0 / 2147483648.0;  // 2^-31

int nearestCentre(const float* centres, int k, float value) {
  int best = 0;
  float bestDistance = std::fabs(value - centres[0]);
  for (int c = 1; c < k; ++c) {
    const float distance = std::fabs(value - centres[c]);
    if (distance < bestDistance) {
      best = c;
      bestDistance = distance;
    }
  }
  return best;
}

}  // namespace

int KMSolve(float* centres, int* labels, int k, float tolerance, int n, const float* data,
            int iterations) {
  VLM_REQUIRE(centres && labels && (n < 1 || data), "k %d n %d", k, n);
  if (k < 1 || n < 1) return 0;
  float lo = data[0], hi = data[0];
  for (int i = 0; i < n; ++i) {
    // Checked before any output is written, and explicitly, because fmin and fmax skip a NaN.
    if (!std::isfinite(data[i])) return 0;
    lo = std::fmin(lo, data[i]);
    hi = std::fmax(hi, data[i]);
  }
  // Takes k numbers from the shared lrand48 sequence, so a different k shifts what later callers
  // draw.
  for (int c = 0; c < k; ++c) centres[c] = float(lo + double(lrand48()) * kLrandScale * (hi - lo));
  for (int i = 0; i < n; ++i) labels[i] = 0;

  std::vector<double> sums(static_cast<size_t>(k));
  std::vector<int> counts(static_cast<size_t>(k));
  // The bound follows the data's spread: tolerance 0.01 over data from 0 to 200 ignores shifts up
  // to about 2.
  const double bound = double(tolerance) * (double(hi) - lo);
  for (int round = 0; round < iterations; ++round) {
    for (int c = 0; c < k; ++c) sums[c] = 0.0, counts[c] = 0;
    for (int i = 0; i < n; ++i) {
      labels[i] = nearestCentre(centres, k, data[i]);
      sums[labels[i]] += data[i];
      ++counts[labels[i]];
    }
    bool moved = false;
    for (int c = 0; c < k; ++c) {
      // An empty cluster has no mean to divide out; its centre stays put and may still win data in
      // a later round.
      if (counts[c] == 0) continue;
      const double mean = sums[c] / counts[c];
      // A shift within the bound is not applied, so a returned centre can differ slightly from its
      // cluster's mean.
      if (std::fabs(mean - centres[c]) > bound) {
        centres[c] = float(mean);
        moved = true;
      }
    }
    // Stopping here leaves labels that match the centres; when the rounds run out after a move,
    // the labels belong to the centres before it.
    if (!moved) break;
  }
  return 1;
}

}  // namespace velmora
