// Statistical colour transfer in the l-alpha-beta space (logarithmic cone
// responses decorrelated into lightness and two opponent axes): a pixel is
// expressed in the principal axes of the source distribution and
// re-expressed in those of the target. A two-cluster variant treats
// lip-like (larger beta) and skin-like colours apart.
//
// Sign rule of the principal axes: every eigenvector row is stored with its
// component of largest magnitude positive (the first of equal magnitudes).
// A transfer also takes each target axis with the sign that makes it point
// the way of the source axis of the same rank (non-negative dot product), so
// two similar statistics never invert an axis, whichever side of the rule's
// boundary they fall on.
#pragma once

#include <cstdint>

namespace velmora {

// 21 floats, the order of a template's SKINCOLOR line: mean (l, alpha,
// beta); covariance 3 x 3 row by row; eigenvectors 3 x 3 row by row, row k
// the unit eigenvector of the k-th largest eigenvalue in (l, alpha, beta).
struct CTInfo_t {
  float mean[3];
  float covariance[9];
  float eigenvectors[9];
};

// Two clusters split on beta; cluster 1 has the larger centre (the redder).
struct CTCLInfo_t {
  unsigned count0;
  unsigned count1;
  double centre0;
  double centre1;
  CTInfo_t cluster0;
  CTInfo_t cluster1;
};

struct CTSamples_t {
  int count;
  float* l;
  float* alpha;
  float* beta;
};

// Means 0, covariance and eigenvectors the identity: the transfer between two
// identity statistics changes nothing.
CTInfo_t CTIdentityInfo();

// requires: rgb holds n pixels of 3 bytes (red first); n >= 0, anchors >= 0.
// ensures:  1 and out := n + 3 anchors malloc'd samples (input mapped as
//           0.1 + (v + 1) / 255 x 0.8), then anchors copies of each fixed
//           anchor sample; 0 (out empty) on a failed allocation.
int CTMakeSamples(int n, const uint8_t* rgb, CTSamples_t* out, int anchors);
void CTFreeSamples(CTSamples_t* samples);

// ensures: 1 and out := mean, covariance (divisor count - 1) and sorted,
//          sign-fixed eigenvectors; 0 (out unchanged) with fewer than 2
//          samples, non-finite statistics or an eigen-solver failure.
int CTCalcInfo(CTInfo_t* out, const CTSamples_t* samples);

// requires: rgb holds n pixels of 3 bytes.
// ensures:  CTCalcInfo of the samples with n / 50 anchors; 1 or 0 as there.
int CTGetInfo(CTInfo_t* out, int n, const uint8_t* rgb);

// requires: rgb holds n pixels of 3 bytes.
// ensures:  1 and out := the two beta clusters (k-means, 2 centres) with
//           their statistics, cluster 1 the larger centre; 0 (out
//           unchanged) when a cluster has fewer than 2 samples or its
//           statistics fail.
int CTCLGetInfo(CTCLInfo_t* out, int n, const uint8_t* rgb);

// A transfer source -> target made once for many pixels: both means and
// axes, each target axis signed to agree with the source axis of its rank.
struct CTTransfer_t {
  float sourceMean[3], targetMean[3];
  float sourceAxes[9], targetAxes[9];
};
CTTransfer_t CTPrepareTransfer(const CTInfo_t* target, const CTInfo_t* source);

// ensures: the pixel moved from the source statistics to the target's in
//          place; gain scales the output's alpha and beta.
void CTApplyPixAlpha(uint8_t* r, uint8_t* g, uint8_t* b, float gain, const CTInfo_t* target,
                     const CTInfo_t* source);

// ensures: CTApplyPixAlpha with the statistics the transfer was prepared from.
void CTApplyPixAlphaPrepared(uint8_t* r, uint8_t* g, uint8_t* b, float gain,
                             const CTTransfer_t& transfer);

// As CTApplyPixAlpha, pixels near the source's redder cluster keeping their
// chroma and following only the lightness shift. targetClusters is not read.
void CTCLApplyPixAlphaLipEnhance(uint8_t* r, uint8_t* g, uint8_t* b, float gain,
                                 const CTInfo_t* target, const CTInfo_t* source,
                                 const CTCLInfo_t* targetClusters,
                                 const CTCLInfo_t* sourceClusters);

// As CTApplyPixAlpha, blended by beta with the transfer between the two
// cluster-1 statistics.
void CTCLApplyPixAlphaLipTrans(uint8_t* r, uint8_t* g, uint8_t* b, float gain,
                               const CTInfo_t* target, const CTInfo_t* source,
                               const CTCLInfo_t* targetClusters, const CTCLInfo_t* sourceClusters);

// requires: pixels holds n words (byte 0 red, 1 green, 2 blue).
// ensures:  the transfer of CTApplyPixAlpha with gain 1 on every word; byte 3 kept.
void CTApply_uint(int n, uint32_t* pixels, const CTInfo_t* target, const CTInfo_t* source);

}  // namespace velmora
