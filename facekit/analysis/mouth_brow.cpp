// The mouth and brow searches: a grid search for the mouth point below the
// eyes with the mouth pair, and a walk along the eye line's normal above
// each eye for the brow point with the brow trio. Face-frame units; the
// grids and their sampling are those of network_grids.h.
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/network_grids.h"

namespace velmora {

namespace {

constexpr float kMouthBaseAlong = -0.0043494f;   // alpha0, along u
constexpr float kMouthBaseNormal = -1.10091f;    // beta0, along n: about 1.1 eye distances down
constexpr float kStartScore = -100.0f;

struct MouthScorer {
  const EyeLineFrame& frame;
  const unsigned char* grey256;
  NeuralNetwork3* narrow;
  NeuralNetwork3* wide;
  std::vector<float> grid = std::vector<float>(2 * kMouthGridInputs);
  std::vector<float> samples = std::vector<float>(kMouthGridInputs);

  float score(float alpha, float beta) {
    const float offset[2] = {kMouthBaseAlong + alpha, kMouthBaseNormal + beta};
    makeNarrowSampleGrid(frame, offset, grid.data());
    sampleGreyGrid(grey256, 256, grid.data(), kMouthGridInputs, samples.data());
    const float a = rateSamples(narrow, samples.data(), kMouthGridInputs);
    makeWideSampleGrid(frame, offset, grid.data());
    sampleGreyGrid(grey256, 256, grid.data(), kMouthGridInputs, samples.data());
    return a * rateSamples(wide, samples.data(), kMouthGridInputs);
  }
};

}  // namespace

void locateMouthPoint(AnalysisState& s) {
  const EyeLineFrame frame = makeEyeLineFrame(s.eyes);
  MouthScorer scorer{frame, s.grey256, &s.nets->mouthNarrow, &s.nets->mouthWide};
  // Coarse search: 3 x 14 candidates, the first of equal scores winning.
  float best = kStartScore, bestAlpha = 0, bestBeta = 0;
  const float alphas[3] = {-0.05f, 0.0f, 0.05f};
  for (float alpha : alphas) {
    float beta = -0.28f;
    for (int k = 0; k < 14; ++k, beta += 0.04f) {
      const float v = scorer.score(alpha, beta);
      if (v > best) {
        best = v;
        bestAlpha = alpha;
        bestBeta = beta;
      }
    }
  }
  // Fine search around the coarse winner, in single precision.
  const float centreAlpha = bestAlpha, centreBeta = bestBeta;
  best = kStartScore;
  for (float alpha = centreAlpha - 0.12f; alpha <= centreAlpha + 0.12f; alpha += 0.04f) {
    for (float beta = centreBeta - 0.04f; beta <= centreBeta + 0.04f; beta += 0.02f) {
      const float v = scorer.score(alpha, beta);
      if (v > best) {
        best = v;
        bestAlpha = alpha;
        bestBeta = beta;
      }
    }
  }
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
  std::vector<float> grid(2 * kBrowPatchInputs), samples(kBrowPatchInputs);
  float best = kStartScore;
  int bestStep = 5;
  for (int i = 5; i <= 20; ++i) {
    const float candidate[2] = {P[0] + static_cast<float>(i) / 256 * frame.nx,
                                P[1] + static_cast<float>(i) / 256 * frame.ny};
    makeBrowPatchGrid(frame, eye, candidate, grid.data());
    sampleGreyGrid(grey128, 128, grid.data(), kBrowPatchInputs, samples.data());
    const float b = rateSamples(&s.nets->browB, samples.data(), kBrowPatchInputs);
    const float a = rateSamples(&s.nets->browA, samples.data(), kBrowPatchInputs);
    const float v = w * b + (1 - w) * a;
    if (v > best) {
      best = v;
      bestStep = i;
    }
  }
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
