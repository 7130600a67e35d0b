// The chin searches of the head outline model: mode 0 moves both chin
// points over a grid of candidates rated by three networks; the second
// pass re-checks an implausible face-width ratio, gated by the jaw map.
// Both searches look for the first step t whose chin lies above the chin
// limit; beyond their fixed ranges the look-up is bounded by kMaxChinSteps.
#include <cmath>
#include <cstdio>

#include "facekit/analysis/candidate_batch.h"
#include "facekit/contract.h"
#include "facekit/analysis/head.h"
#include "facekit/analysis/head_resources.h"
#include "facekit/analysis/neural_network3.h"

namespace velmora {

namespace {

// Far below any step the searches try, so it cannot be mistaken for a found step.
constexpr int kNotFound = -1000000000;
// Sideways moves in units of kStep, so -0.04 to 0.04 in gauge u.
constexpr int kSideSteps[5] = {-4, -2, 0, 2, 4};
constexpr float kStep = 0.01f;
constexpr float kMinWidthRatio = 2.15f;
constexpr float kMaxWidthRatio = 6.1f;
constexpr float kMinMapWeight = 0.3f;

// A float converted toward zero after limiting it to [lo, hi] (NaN -> lo).
int limitedInt(float v, int lo, int hi) {
  // Limiting comes before the conversion because converting a float outside int's range is
  // undefined. Truncation is toward zero, so both -0.9 and 0.9 become 0 when the limits allow it.
  if (!(v >= static_cast<float>(lo))) return lo;
  if (v > static_cast<float>(hi)) return hi;
  return static_cast<int>(v);
}

float distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

// The search range of a chin pass: bounded searches try lower .. upper;
// an unbounded one only moves the chin by the fallback shift.
struct ChinRange {
  int lower;
  int upper;
  bool bounded;
  // A shift in gauge v read by the first pass; the second pass shifts by lower * kStep instead.
  float fallback;
};

}  // namespace

// Floats 12..15 are points 6 and 7 as (u, v). Both get the same shift, so the chin keeps its width
// and tilt.
void head::moveChin(float* g, float du, float dv) {
  g[12] += du;
  g[13] += dv;
  g[14] += du;
  g[15] += dv;
}

float head::chinMeanY(const float* g, int t) const {
  // Works on a copy, so looking for a step leaves the caller's gauge as it was.
  float moved[2 * kPoints], points[2 * kPoints];
  for (int i = 0; i < 2 * kPoints; ++i) moved[i] = g[i];
  moveChin(moved, 0.0f, static_cast<float>(t) * kStep);
  makeDataFromGauge2(moved, points);
  return (points[13] + points[15]) * 0.5f;
}

// Low means a mean y strictly greater than the limit; a chin exactly on it is not low.
bool head::isLow(const float* g, int t) const { return chinMeanY(g, t) > limits[2]; }

int head::firstLow(const float* g, int from, int to) const {
  // Tries steps in ascending order and returns the smallest low one; an empty range gives
  // kNotFound.
  for (int t = from; t <= to; ++t) {
    if (isLow(g, t)) return t;
  }
  return kNotFound;
}

// Runs each network over all candidates before the next one starts. Both callers first run the
// three underscore grid calls on the gauge their candidates start from.
std::vector<float> head::scoreChins(const std::vector<float>& candidates, NeuralNetwork3* n0, NeuralNetwork3* n10,
                                    NeuralNetwork3* n11) {
  constexpr int inputs = kMode0Rows * kMode0Columns;
  const int count = static_cast<int>(candidates.size() / (2 * kPoints));
  std::vector<float> outputs[3];
  CandidateBatch batch(inputs);
  for (int k = 0; k < 3; ++k) {
    outputs[k].resize(static_cast<size_t>(count));
    batch.rate(k == 0 ? n0 : k == 1 ? n10 : n11, count,
               [&](int c, float* in) {
                 const float* g = candidates.data() + static_cast<size_t>(c) * 2 * kPoints;
                 if (k == 0) makeCoordFromIndex0(g);
                 else if (k == 1) makeCoordFromIndex10(g);
                 else makeCoordFromIndex11(g);
                 sampleOnGrid(patchCells, chinGrid(k), inputs, in);
               },
               outputs[k].data());
  }
  // The product is built in place in the first network's outputs: 0.5, 0.4 and 0.2 give 40, and a
  // zero from any network makes the score zero.
  for (int c = 0; c < count; ++c) outputs[0][static_cast<size_t>(c)] =
      outputs[0][static_cast<size_t>(c)] * 1000.0f * outputs[1][static_cast<size_t>(c)] * outputs[2][static_cast<size_t>(c)];
  return outputs[0];
}

void head::doEvalMode0(NeuralNetwork3* n0, NeuralNetwork3* n10, NeuralNetwork3* n11, float eye1x, float eye1y,
                       float eye2x, float eye2y, float mouthx, float mouthy) {
  (void)eye1x, (void)eye1y, (void)eye2x, (void)eye2y, (void)mouthx, (void)mouthy;
  VL_REQUIRE(patch && n0 && n10 && n11, "patch %p", (void*)patch);
  float local[2 * kPoints];
  // Candidates start from this copy. The gauge itself is not touched until the winning shift is
  // known, so the same shift applied to it gives the winning candidate.
  for (int i = 0; i < 2 * kPoints; ++i) local[i] = gauge[i];
  makeCoordFromIndex0_(local);
  makeCoordFromIndex10_(local);
  makeCoordFromIndex11_(local);

  ChinRange range{-20, 32, true, -0.2f};
  bool noLowAtAll = false;
  // If no step of -20..32 is low, the look-up goes on for up to kMaxChinSteps more, and the chin
  // is then shifted once instead of being searched.
  if (firstLow(local, -20, 32) == kNotFound) {
    range.bounded = false;
    range.upper = firstLow(local, 33, 32 + kMaxChinSteps);
    noLowAtAll = range.upper == kNotFound;
  }
  if (!noLowAtAll && limits[2] > 0.0f && chinMeanY(local, -20) < limits[2]) {
    // This look-up succeeds: a low step is known to exist, and step -20 was just seen not to be
    // it. If the first is 5, a bounded search covers 5..32; if it is 40, the chin simply moves by
    // 0.4.
    range.lower = firstLow(local, -19, 32 + kMaxChinSteps);
    range.fallback = static_cast<float>(range.lower) * kStep;
  } else {
    range.lower = -20;
    range.upper = 32;
    range.fallback = -0.2f;
  }

  if (!range.bounded) {
    moveChin(gauge, 0.0f, range.fallback);
  } else if (range.upper >= range.lower) {
    std::vector<float> candidates;
    std::vector<int> steps;  // t, k of each candidate
    for (int t = range.lower; t <= range.upper; ++t) {
      for (int k : kSideSteps) {
        for (int i = 0; i < 2 * kPoints; ++i) candidateGauge[i] = local[i];
        moveChin(candidateGauge, static_cast<float>(k) * kStep, static_cast<float>(t) * kStep);
        candidates.insert(candidates.end(), candidateGauge, candidateGauge + 2 * kPoints);
        // Two ints per candidate, in step with candidates, so candidate i has its t at 2 i and its
        // k at 2 i + 1.
        steps.insert(steps.end(), {t, k});
      }
    }
    const int best = firstGreatest(scoreChins(candidates, n0, n10, n11), -100.0f);
    // Without a winner the chin still moves, to the first grid position: the lowest t and k = -4.
    const int bestT = best < 0 ? range.lower : steps[2 * static_cast<size_t>(best)];
    const int bestK = best < 0 ? kSideSteps[0] : steps[2 * static_cast<size_t>(best) + 1];
    moveChin(gauge, static_cast<float>(bestK) * kStep, static_cast<float>(bestT) * kStep);
  }
  makeDataFromGauge(P, gauge, outline);
}

int head::doEvalMode0_2nd(NeuralNetwork3* n0, NeuralNetwork3* n10, NeuralNetwork3* n11, float eye1x, float eye1y,
                          float eye2x, float eye2y, float mouthx, float mouthy, const char* mapPath, float u6,
                          float u7) {
  VL_REQUIRE(patch && n0 && n10 && n11, "patch %p", (void*)patch);
  const float width = gauge[6] - gauge[20];
  // The chin's depth below P2 along the gauge's v axis. A width of 2.4 with a depth of 1.2 gives a
  // ratio of 2.0, which is too small and returns -1.
  const float c0 = -(gauge[13] + gauge[15]) * 0.5f;
  const float ratio = width / c0;
  if (ratio >= kMinWidthRatio && ratio <= kMaxWidthRatio) return 0;
  const int result = ratio < kMinWidthRatio ? -1 : 1;

  unsigned char map[kJawMapSide * kJawMapSide];
  // Read before the gauge is changed, so an unreadable map leaves the model as it was.
  if (readJawMap(mapPath, map) != 0) {
    std::fprintf(stderr, "can't open %s\n", mapPath ? mapPath : "(null)");
    return kJawMapUnreadable;
  }
  // Only the chin's u is replaced; the ratio above does not use it, and v stays as the start of
  // the search.
  gauge[12] = u6;
  gauge[14] = u7;

  // The eye and mouth points must be in the same normalised patch coordinates as the outline,
  // since they are measured against chin points below.
  const float eyeMidX = (eye1x + eye2x) * 0.5f, eyeMidY = (eye1y + eye2y) * 0.5f;
  const float eyeDistance = distance(eye1x, eye1y, eye2x, eye2y);
  const float mouthDistance = distance(mouthx, mouthy, eyeMidX, eyeMidY);
  const float mouthRatio = eyeDistance > 0.0f ? mouthDistance / eyeDistance : 0.0f;
  // Each row covers 1/32 of the ratio from 0.7 up: 1.21 gives 16.32, row 16. Ratios outside the
  // span use the first or last row.
  const int mapRow = limitedInt((mouthRatio - 0.7f) * 32.0f, 0, 31);
  const unsigned char* weights = map + mapRow * kJawMapSide;

  // Solves width / (c0 - 0.01 t) for the two ratio bounds. Width 2.4 and depth 1.2 give 8.37 and
  // 80.66, so tLo is 8 and tHi 80; the search takes one step more at each end because of the
  // truncation.
  const int tLo = limitedInt((c0 - width / kMinWidthRatio) / kStep, -kMaxChinSteps, kMaxChinSteps);
  const int tHi = limitedInt((c0 - width / kMaxWidthRatio) / kStep, -kMaxChinSteps, kMaxChinSteps);
  ChinRange range{tLo - 1, tHi + 1, true, 0.0f};
  bool noLowAtAll = false;
  if (firstLow(gauge, tLo - 1, tHi + 1) == kNotFound) {
    range.bounded = false;
    range.upper = firstLow(gauge, tHi + 2, tHi + 2 + kMaxChinSteps);
    noLowAtAll = range.upper == kNotFound;
  }
  if (!noLowAtAll && limits[2] > 0.0f && chinMeanY(gauge, tLo - 1) < limits[2]) {
    range.lower = firstLow(gauge, tLo, tHi + 2 + kMaxChinSteps);
  } else {
    range.lower = tLo - 1;
    range.upper = tHi + 1;
  }

  if (!range.bounded) {
    // Reached when no step in the range is low: lower is then the first low step beyond it, or tLo
    // - 1 if there is none or no limit applies.
    moveChin(gauge, 0.0f, static_cast<float>(range.lower) * kStep);
  } else if (range.upper >= range.lower) {
    makeCoordFromIndex0_(gauge);
    makeCoordFromIndex10_(gauge);
    makeCoordFromIndex11_(gauge);
    std::vector<float> candidates;
    std::vector<int> steps;  // t, k of each candidate the jaw map admits
    for (int t = range.lower; t <= range.upper; ++t) {
      const float own = width / (c0 - kStep * static_cast<float>(t));
      // Checks the exact ratio of each step, as the range is slightly too wide: in the example
      // above steps 7, 8 and 81 are dropped and 9..80 remain.
      if (!(own >= kMinWidthRatio && own <= kMaxWidthRatio)) continue;
      for (int k : kSideSteps) {
        for (int i = 0; i < 2 * kPoints; ++i) candidateGauge[i] = gauge[i];
        moveChin(candidateGauge, static_cast<float>(k) * kStep, static_cast<float>(t) * kStep);
        float points[2 * kPoints];
        makeDataFromGauge2(candidateGauge, points);
        const float chinX = (points[12] + points[14]) * 0.5f, chinY = (points[13] + points[15]) * 0.5f;
        const float chinRatio = mouthDistance > 0.0f ? distance(chinX, chinY, eyeMidX, eyeMidY) / mouthDistance : 0.0f;
        const int column = limitedInt((chinRatio - 1.2f) * 32.0f, 0, 31);
        // A map byte of 76 (0.298) is refused and 77 (0.302) is admitted, which spares the
        // networks the unlikely chins.
        if (static_cast<float>(weights[column]) / 255.0f < kMinMapWeight) continue;
        candidates.insert(candidates.end(), candidateGauge, candidateGauge + 2 * kPoints);
        steps.insert(steps.end(), {t, k});
      }
    }
    const int best = firstGreatest(scoreChins(candidates, n0, n10, n11), -100.0f);
    const bool found = best >= 0;
    const int bestT = found ? steps[2 * static_cast<size_t>(best)] : 0;
    const int bestK = found ? steps[2 * static_cast<size_t>(best) + 1] : 0;
    // Unlike mode 0, no winner means no shift: the chin keeps its v and the u6 and u7 set above.
    if (found) moveChin(gauge, static_cast<float>(bestK) * kStep, static_cast<float>(bestT) * kStep);
  }
  makeDataFromGauge(P, gauge, outline);
  // Tells which bound the ratio broke on entry, not whether the new chin satisfies it.
  return result;
}

}  // namespace velmora
