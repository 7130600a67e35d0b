// The six-point eye outline of one eye: the mean shape fitted in height and
// width with mode 0, then each corner and lid point moved on a pixel grid to
// where its networks, fed on rings around the point, answer highest. Patch
// units (see eye_parts.h); every search keeps the first strictly greatest
// score.
#include "facekit/analysis/eye_parts.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/candidate_batch.h"
#include "facekit/analysis/cal/cal_geometry.h"
#include "facekit/analysis/cal/cal_sample.h"  // the work image's cells

namespace velmora {

const float kMeanEyeShape[12] = {0.640625f, 0.484375f,  0.578125f, 0.5546875f, 0.4453125f, 0.5546875f,
                                 0.375f,    0.4921875f, 0.453125f, 0.46875f,   0.5546875f, 0.4609375f};

namespace {

constexpr float kPatch = static_cast<float>(kEyePatchSide);
constexpr float kCornerStart = -100.0f;
constexpr float kShapeStart = -10000.0f;

void unit(float dx, float dy, float* out) {
  const float len = std::hypot(dx, dy);
  out[0] = len > 0 ? dx / len : 1.0f;
  out[1] = len > 0 ? dy / len : 0.0f;
}

// One point's network group: a mode and its ring ellipse factors.
struct RingNet {
  int mode;
  float kA, kB;
};

// The circle rings of every network of a group around point k, absolute.
std::vector<std::vector<float>> placeRings(const float* P, int k, const float axis[2], const RingNet* nets, int n) {
  std::vector<std::vector<float>> rings(static_cast<size_t>(n));
  for (int m = 0; m < n; ++m) {
    rings[m].resize(2 * kCircleRingInputs);
    buildCircleRings(axis, nets[m].kA, nets[m].kB, rings[m].data());
    for (int i = 0; i < kCircleRingInputs; ++i) {
      rings[m][2 * i] += P[2 * k] * kPatch;
      rings[m][2 * i + 1] += P[2 * k + 1] * kPatch;
    }
  }
  return rings;
}

// The first candidate with the strictly greatest product of its group's
// outputs (each network's outputs in candidate order), from `start`.
int bestOfGroup(const std::vector<std::vector<float>>& outputs, int count, float start) {
  std::vector<float> scores(static_cast<size_t>(count));
  for (int c = 0; c < count; ++c) {
    float score = 1.0f;
    for (const std::vector<float>& out : outputs) score *= out[static_cast<size_t>(c)];
    scores[static_cast<size_t>(c)] = score;
  }
  return firstGreatest(scores, start);
}

// A point search over candidate offsets (patch pixels, in search order):
// the index of the first strictly best, or -1.
int searchOffsets(const EyeSearch& search, const std::vector<std::vector<float>>& rings, const RingNet* nets, int n,
                  const std::vector<float>& offsets) {
  const int count = static_cast<int>(offsets.size() / 2);
  CandidateBatch batch(kCircleRingInputs);
  std::vector<std::vector<float>> outputs(static_cast<size_t>(n), std::vector<float>(static_cast<size_t>(count)));
  for (int m = 0; m < n; ++m) {
    const float* ring = rings[m].data();
    batch.rate(search.nets->partMode(nets[m].mode), count,
               [&](int c, float* in) {
                 sampleEyeCells(search.cells, ring, kCircleRingInputs, offsets[2 * c], offsets[2 * c + 1], in);
               },
               outputs[m].data());
  }
  return bestOfGroup(outputs, count, kCornerStart);
}

// A corner search: offsets -8..8 pixels (dy outer, dx inner), every
// candidate's samples read at once.
void cornerSearch(EyeSearch& search, int k, const float axis[2], const RingNet* nets) {
  constexpr int kReach = 8, kSide = 2 * kReach + 1, kCandidates = kSide * kSide;
  const auto rings = placeRings(search.P, k, axis, nets, 2);
  std::vector<float> samples(static_cast<size_t>(kCandidates) * kCircleRingInputs);
  std::vector<std::vector<float>> outputs(2, std::vector<float>(kCandidates));
  CandidateBatch batch(kCircleRingInputs);
  for (int m = 0; m < 2; ++m) {
    sampleEyeWorkShifts(search.work, rings[m].data(), kCircleRingInputs, kReach, samples.data());
    batch.rate(search.nets->partMode(nets[m].mode), kCandidates,
               [&](int c, float* in) {
                 const float* from = samples.data() + static_cast<size_t>(c) * kCircleRingInputs;
                 std::copy(from, from + kCircleRingInputs, in);
               },
               outputs[m].data());
  }
  const int best = bestOfGroup(outputs, kCandidates, kCornerStart);
  if (best < 0) return;
  search.P[2 * k] += static_cast<float>(best % kSide - kReach) / kPatch;
  search.P[2 * k + 1] += static_cast<float>(best / kSide - kReach) / kPatch;
}

// A lid search: offsets sign i (c, s) + j (-s, c) pixels, i -5..5, j -jr..jr.
void lidSearch(EyeSearch& search, int k, const float axis[2], const RingNet* nets, float sign, int jRange) {
  const auto rings = placeRings(search.P, k, axis, nets, 3);
  const float c = search.axisC, s = search.axisS;
  std::vector<float> offsets;
  for (int i = -5; i <= 5; ++i) {
    for (int j = -jRange; j <= jRange; ++j) {
      const float dx = sign * static_cast<float>(i) * c - static_cast<float>(j) * s;
      const float dy = sign * static_cast<float>(i) * s + static_cast<float>(j) * c;
      offsets.insert(offsets.end(), {dx, dy});
    }
  }
  const int best = searchOffsets(search, rings, nets, 3, offsets);
  if (best < 0) return;
  search.P[2 * k] += offsets[2 * best] / kPatch;
  search.P[2 * k + 1] += offsets[2 * best + 1] / kPatch;
}

// Moves point p away from (f > 1) or toward (f < 1) the line through a, b.
void scaleFromLine(float* p, const float* a, const float* b, float f) {
  float foot[2];
  cal_distToLine2D(p, a, b, foot);
  p[0] = foot[0] + (p[0] - foot[0]) * f;
  p[1] = foot[1] + (p[1] - foot[1]) * f;
}

void turnBack(float* pts, int n, float ux, float uy, int eye) {
  for (int i = 0; i < n; ++i) {
    const float dx = pts[2 * i] - 0.5f, dy = pts[2 * i + 1] - 0.5f;
    if (eye == 0) {
      pts[2 * i] = 0.5f + ux * dx + uy * dy;
      pts[2 * i + 1] = 0.5f + ux * dy - uy * dx;
    } else {
      pts[2 * i] = 0.5f + ux * dx - uy * dy;
      pts[2 * i + 1] = 0.5f + ux * dy + uy * dx;
    }
  }
}

}  // namespace

void eyeCentre(const float P[12], float C[2]) {
  C[0] = (P[2] + P[4] + P[8] + P[10]) / 4;
  C[1] = (P[3] + P[5] + P[9] + P[11]) / 4;
}

namespace {

// The shape fit's search: candidate c at centre Z(c) and scales sx(c),
// sy(c) of the rings of `shape`; the index of the first strictly best.
template <class Candidate>
int bestShapeCandidate(const EyeSearch& search, const float shape[12], int count, Candidate candidate) {
  std::vector<float> rel(2 * kShapeRingInputs), placed(2 * kShapeRingInputs), outputs(static_cast<size_t>(count));
  buildEyeShapeRings(shape, rel.data());
  CandidateBatch batch(kShapeRingInputs);
  batch.rate(search.nets->partMode(0), count,
             [&](int c, float* in) {
               float Z[2], sx, sy;
               candidate(c, Z, &sx, &sy);
               placeEyeShapeRings(shape, rel.data(), Z, sx, sy, placed.data());
               sampleEyeCells(search.cells, placed.data(), kShapeRingInputs, 0, 0, in);
             },
             outputs.data());
  return firstGreatest(outputs, kShapeStart);
}

}  // namespace

void fitEyeShapeHeight(EyeSearch& search) {
  float C[2];
  eyeCentre(kMeanEyeShape, C);
  // v from -3 to 3 (outer), sy from 0.20 in 56 steps of 0.02 (inner).
  auto at = [&](int c, float* Z, float* sx, float* sy) {
    const int v = c / 56 - 3, k = c % 56;
    *sy = 0.20f + 0.02f * static_cast<float>(k);
    *sx = 1.0f;
    Z[0] = C[0];
    Z[1] = C[1] + static_cast<float>(v) / kPatch;
  };
  const int best = bestShapeCandidate(search, kMeanEyeShape, 7 * 56, at);
  float bestV = -3, bestSy = 0.2f;
  if (best >= 0) {
    float Z[2], sx;
    at(best, Z, &sx, &bestSy);
    bestV = static_cast<float>(best / 56 - 3);
  }
  for (int i = 0; i < 12; ++i) search.P[i] = kMeanEyeShape[i] + (i % 2 ? bestV / kPatch : 0.0f);
  const float a[2] = {search.P[0], search.P[1]}, b[2] = {search.P[6], search.P[7]};
  for (int k : {1, 2, 4, 5}) scaleFromLine(search.P + 2 * k, a, b, bestSy);
}

void fitEyeShapeWidth(EyeSearch& search) {
  float C[2];
  eyeCentre(search.P, C);
  // h from -3 to 3 (outer), sx from 0.70 in 31 steps of 0.02 (inner).
  auto at = [&](int c, float* Z, float* sx, float* sy) {
    const int h = c / 31 - 3, k = c % 31;
    *sx = 0.70f + 0.02f * static_cast<float>(k);
    *sy = 1.0f;
    Z[0] = C[0] + static_cast<float>(h) / kPatch;
    Z[1] = C[1];
  };
  const int best = bestShapeCandidate(search, search.P, 7 * 31, at);
  float bestH = -3, bestSx = 0.7f;
  if (best >= 0) {
    float Z[2], sy;
    at(best, Z, &bestSx, &sy);
    bestH = static_cast<float>(best / 31 - 3);
  }
  float* P = search.P;
  for (int k = 0; k < 6; ++k) P[2 * k] += bestH / kPatch;
  const float a[2] = {(P[2] + P[4]) / 2, (P[3] + P[5]) / 2}, b[2] = {(P[8] + P[10]) / 2, (P[9] + P[11]) / 2};
  for (int k = 0; k < 6; ++k) scaleFromLine(P + 2 * k, a, b, bestSx);
}

namespace {

// A corner searched with its axis from the eye centre outward.
void refineCorner(EyeSearch& search, int k, const RingNet* nets) {
  float C[2], axis[2];
  eyeCentre(search.P, C);
  unit(search.P[2 * k] - C[0], search.P[2 * k + 1] - C[1], axis);
  cornerSearch(search, k, axis, nets);
}

}  // namespace

void refineInnerCorner(EyeSearch& search) {
  const RingNet nets[2] = {{2, 3.0f, 1.5f}, {3, 1.5f, 3.5f}};
  refineCorner(search, 0, nets);
}

void refineOuterCorner(EyeSearch& search) {
  const RingNet nets[2] = {{5, 3.0f, 3.0f}, {6, 3.0f, 1.5f}};
  refineCorner(search, 3, nets);
}

void refineLidPoints(EyeSearch& search) {
  struct Lid {
    int point, firstMode, from, to;
    float sign;
    int jRange;
  };
  // Axis of each lid point: unit(P[from] - P[to]).
  const Lid lids[4] = {{1, 9, 0, 2, 1.0f, 2}, {2, 13, 1, 3, 1.0f, 3}, {4, 17, 5, 3, -1.0f, 2}, {5, 21, 0, 4, -1.0f, 2}};
  for (const Lid& lid : lids) {
    const float* P = search.P;
    float axis[2];
    unit(P[2 * lid.from] - P[2 * lid.to], P[2 * lid.from + 1] - P[2 * lid.to + 1], axis);
    const RingNet nets[3] = {{lid.firstMode, 2, 2}, {lid.firstMode + 1, 2, 1}, {lid.firstMode + 2, 1, 2}};
    lidSearch(search, lid.point, axis, nets, lid.sign, lid.jRange);
  }
}

void locateFaceParts(EyeSearch& search) {
  prepareEyeWorkImage(search.patch, search.work);
  cal_bilinearCells(search.work, kEyePatchSide, kEyePatchSide, search.cells);
  fitEyeShapeHeight(search);
  fitEyeShapeWidth(search);
  refineInnerCorner(search);
  refineOuterCorner(search);
  refineLidPoints(search);
  buildEyeRegionOutline(search);
  refineRegionInnerPair(search);
  refineRegionOuterPair(search);
  fitRegionUpperArc(search);
  turnBack(search.P, 6, search.ux, search.uy, search.eye);
  turnBack(search.Q, 12, search.ux, search.uy, search.eye);
  finishEyeOutlines(search);
}

}  // namespace velmora
