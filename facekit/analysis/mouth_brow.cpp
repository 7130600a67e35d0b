// The mouth and brow searches: a grid search for the mouth point below the
// eyes with the mouth pair, and a walk along the eye line's normal above
// each eye for the brow point with the brow trio. Face-frame units; the
// grids and their sampling are those of network_grids.h.
#include <algorithm>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/candidate_batch.h"
#include "facekit/analysis/cal/cal_sample.h"  // the face grey's cells
#include "facekit/analysis/network_grids.h"

namespace velmora {

namespace {

constexpr float kMouthBaseAlong = -0.0043494f;   // alpha0, along u
constexpr float kMouthBaseNormal = -1.10091f;    // beta0, along n: about 1.1 eye distances down
constexpr float kStartScore = -100.0f;

// The mouth pair's scores (narrow output times wide output) of candidate
// offsets (alpha, beta) pairs, in order.
std::vector<float> mouthScores(const EyeLineFrame& frame, const AnalysisState& s, const uint32_t* grey256Cells,
                               const std::vector<float>& offsets) {
  const int count = static_cast<int>(offsets.size() / 2);
  std::vector<float> grid(2 * kMouthGridInputs), narrow(static_cast<size_t>(count)), wide(narrow.size());
  CandidateBatch batch(kMouthGridInputs);
  for (const bool isNarrow : {true, false}) {
    batch.rate(isNarrow ? &s.nets->mouthNarrow : &s.nets->mouthWide, count,
               [&](int c, float* in) {
                 const float offset[2] = {kMouthBaseAlong + offsets[2 * c], kMouthBaseNormal + offsets[2 * c + 1]};
                 if (isNarrow) makeNarrowSampleGrid(frame, offset, grid.data());
                 else makeWideSampleGrid(frame, offset, grid.data());
                 sampleGreyCells(grey256Cells, 256, grid.data(), kMouthGridInputs, in);
               },
               (isNarrow ? narrow : wide).data());
  }
  for (size_t c = 0; c < narrow.size(); ++c) narrow[c] *= wide[c];
  return narrow;
}

// The first strictly best candidate of a list of (alpha, beta) offsets;
// the fallback when none beats the start score.
void bestMouthOffsets(const EyeLineFrame& frame, const AnalysisState& s, const uint32_t* grey256Cells,
                      const std::vector<float>& offsets, float* alpha, float* beta) {
  const int best = firstGreatest(mouthScores(frame, s, grey256Cells, offsets), kStartScore);
  if (best < 0) return;
  *alpha = offsets[2 * best];
  *beta = offsets[2 * best + 1];
}

}  // namespace

void locateMouthPoint(AnalysisState& s) {
  const EyeLineFrame frame = makeEyeLineFrame(s.eyes);
  // Every candidate samples the face grey 256: read through its cells.
  std::vector<uint32_t> cells(256 * 256);
  cal_bilinearCells(s.grey256, 256, 256, cells.data());
  // Coarse search: 3 x 14 candidates, the first of equal scores winning.
  float bestAlpha = 0, bestBeta = 0;
  std::vector<float> offsets;
  const float alphas[3] = {-0.05f, 0.0f, 0.05f};
  for (float alpha : alphas) {
    float beta = -0.28f;
    for (int k = 0; k < 14; ++k, beta += 0.04f) offsets.insert(offsets.end(), {alpha, beta});
  }
  bestMouthOffsets(frame, s, cells.data(), offsets, &bestAlpha, &bestBeta);
  // Fine search around the coarse winner, in single precision.
  const float centreAlpha = bestAlpha, centreBeta = bestBeta;
  offsets.clear();
  for (float alpha = centreAlpha - 0.12f; alpha <= centreAlpha + 0.12f; alpha += 0.04f)
    for (float beta = centreBeta - 0.04f; beta <= centreBeta + 0.04f; beta += 0.02f)
      offsets.insert(offsets.end(), {alpha, beta});
  bestMouthOffsets(frame, s, cells.data(), offsets, &bestAlpha, &bestBeta);
  s.mouthOffsets[0] = kMouthBaseAlong + bestAlpha;
  s.mouthOffsets[1] = kMouthBaseNormal + bestBeta;
  const float a = s.mouthOffsets[0], b = s.mouthOffsets[1];
  s.mouth[0] = frame.mx + frame.length * (a * frame.ux + b * frame.nx);
  s.mouth[1] = frame.my + frame.length * (a * frame.uy + b * frame.ny);
}

void locateBrowPoint(AnalysisState& s, float selectorOutput, int eye, const unsigned char* grey128) {
  const EyeLineFrame frame = makeEyeLineFrame(s.eyes);
  float w = (selectorOutput - 0.5f > 0 ? selectorOutput - 0.5f : 0.0f) * 2 / 0.95f;
  if (w > 1) w = 1;
  const float* P = s.eyes + 2 * eye;
  // Steps i = 5..20 along the normal; both brow models read one patch.
  constexpr int kSteps = 16;
  std::vector<float> patches(static_cast<size_t>(kSteps) * kBrowPatchInputs), grid(2 * kBrowPatchInputs);
  for (int k = 0; k < kSteps; ++k) {
    const int i = 5 + k;
    const float candidate[2] = {P[0] + static_cast<float>(i) / 256 * frame.nx,
                                P[1] + static_cast<float>(i) / 256 * frame.ny};
    makeBrowPatchGrid(frame, eye, candidate, grid.data());
    sampleGreyGrid(grey128, 128, grid.data(), kBrowPatchInputs, patches.data() + static_cast<size_t>(k) * kBrowPatchInputs);
  }
  std::vector<float> a(kSteps), b(kSteps), scores(kSteps);
  CandidateBatch batch(kBrowPatchInputs);
  auto patch = [&](int k, float* in) {
    const float* from = patches.data() + static_cast<size_t>(k) * kBrowPatchInputs;
    std::copy(from, from + kBrowPatchInputs, in);
  };
  batch.rate(&s.nets->browB, kSteps, patch, b.data());
  batch.rate(&s.nets->browA, kSteps, patch, a.data());
  for (int k = 0; k < kSteps; ++k) scores[k] = w * b[k] + (1 - w) * a[k];
  const int best = firstGreatest(scores, kStartScore);
  const int bestStep = best < 0 ? 5 : 5 + best;
  s.brows[2 * eye] = P[0] + static_cast<float>(bestStep) / 256 * frame.nx;
  s.brows[2 * eye + 1] = P[1] + static_cast<float>(bestStep) / 256 * frame.ny;
}

void locateBrowPoints(AnalysisState& s) {
  const EyeLineFrame frame = makeEyeLineFrame(s.eyes);
  std::vector<float> grid(2 * kBrowSelectorInputs), samples(kBrowSelectorInputs);
  makeBrowSelectorGrid(frame, grid.data());
  sampleGreyGrid(s.grey128, 128, grid.data(), kBrowSelectorInputs, samples.data());
  const float selector = rateSamples(&s.nets->browSelector, samples.data(), kBrowSelectorInputs);
  for (int k = 0; k < 4; ++k) s.brows[k] = s.eyes[k];
  locateBrowPoint(s, selector, 0, s.grey128);
  locateBrowPoint(s, selector, 1, s.grey128);
}

}  // namespace velmora
