// Colour statistics and the l-alpha-beta transfer. Pixels are bytes red,
// green, blue; channel values map into 0.1 .. 0.9 so no logarithm sees 0.
#include "facekit/synth/colour_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/synth/kmeans.h"
#include "facekit/synth/numeric.h"
#include "facekit/synth/parallel_rows.h"
#include "facekit/synth/scratch.h"
#include "facekit/contract.h"

namespace velmora {
namespace {

// Moves pixel colours from one colour distribution to another. Pixels become logarithmic l, alpha
// and beta values, their means and covariance are taken, and the covariance's eigenvectors give
// each distribution its axes. A transfer pairs the means and axes of two such statistics; a pixel
// is projected on the source axes, rebuilt on the target's and turned back into bytes. The lip
// variants also take clusters split by beta and blend two results per pixel. Statistics must exist
// before a transfer is made, and one prepared transfer can serve many pixels.
constexpr int kAnchorDivisor = 50;
constexpr int kSamplesPerBand = 8192;
constexpr float kAnchors[3][3] = {{-0.18468592f, 0.0017583163f, 0.00021224876f},
                                  {-3.9368865f, 0.0017583163f, 0.00021224876f},
                                  {-2.5117686f, 0.799815f, 0.3170177f}};
constexpr float kKMeansTolerance = 0.0001f;
constexpr int kKMeansIterations = 20;

struct Lab {
  float l, a, b;
};

// Bytes of one axis of count samples (at least one float).
size_t sampleBytes(int count) { return sizeof(float) * size_t(count > 0 ? count : 1); }

// Byte to the 0.1 .. 0.9 range; offset is 0 for the transfer, 1 for samples.
float mapChannel(unsigned v, int offset) { return 0.1f + float(int(v) + offset) / 255.0f * 0.8f; }

// The three rows of factors are orthonormal, so fromLab can undo them with the same factors
// transposed. The offset must be 0 when the result goes back to a pixel, since toByte inverts only
// that mapping.
Lab toLab(unsigned r, unsigned g, unsigned b, int offset) {
  const float R = mapChannel(r, offset), G = mapChannel(g, offset), B = mapChannel(b, offset);
  const double L = std::log(0.3811 * R + 0.5783 * G + 0.0402 * B);
  const double M = std::log(0.1967 * R + 0.7244 * G + 0.0782 * B);
  const double S = std::log(0.0241 * R + 0.1288 * G + 0.8444 * B);
  return {float((L + M + S) * 0.57735026), float((L + M) * 0.40824828 - S * 0.81649655),
          float((L - M) * 0.70710677)};
}

// toLab of sample colours (offset 1) remembered by colour, for the samples
// of one band: skin samples, a drawn template's above all, repeat a few
// colours many times.
class SampleLabMemo {
 public:
  SampleLabMemo() { std::memset(key_, 0, sizeof key_); }

  // A direct-mapped table: the top 12 bits of the product pick one of 4096 slots, and a colour
  // landing on a slot held by another replaces it. A collision costs a new toLab, never a wrong
  // result, because the whole colour is compared.
  Lab get(unsigned r, unsigned g, unsigned b) {
    const uint32_t colour = r | g << 8 | b << 16;
    const uint32_t slot = (colour * 2654435761u) >> (32 - kBits);
    const uint32_t key = colour | kUsed;
    if (key_[slot] != key) {
      key_[slot] = key;
      lab_[slot] = toLab(r, g, b, 1);
    }
    return lab_[slot];
  }

 private:
  static constexpr int kBits = 12;
  // Bit 24 lies above the 24 colour bits. Without it black, colour 0, would match a zeroed key and
  // return an unset Lab.
  static constexpr uint32_t kUsed = 1u << 24;
  uint32_t key_[1 << kBits];
  Lab lab_[1 << kBits];
};

// Undoes mapChannel with offset 0, clamping what leaves the byte range. The fraction is cut, not
// rounded: v = 0.5 gives u = 0.5, then 127.5 and so 127.
uint8_t toByte(float v) {
  const float u = (v - 0.1f) / 0.8f;
  if (u < 0.0f) return 0;
  if (u > 1.0f) return 255;
  return uint8_t(int(u * 255.0f));
}

// Steps 3-6 of the transfer: back from l-alpha-beta to bytes.
void fromLab(const Lab& x, float gain, uint8_t* r, uint8_t* g, uint8_t* b) {
  // gain scales the two colour axes and not l; at gain 0 the three responses L, M and S come out
  // equal.
  const float l = 0.57735026f * x.l;
  const float a = 0.40824828f * gain * x.a;
  const float bb = 0.70710677f * gain * x.b;
  const float e = 2.7182817f;
  const float L = std::pow(e, l + a + bb);
  const float M = std::pow(e, l + a - bb);
  const float S = std::pow(e, l - 2.0f * a);
  *r = toByte(4.4679f * L - 3.5873f * M + 0.1193f * S);
  *g = toByte(-1.2186f * L + 2.3809f * M - 0.1624f * S);
  *b = toByte(0.0497f * L - 0.2439f * M + 1.2045f * S);
}

using Transfer = CTTransfer_t;

// The transfer source -> target, with each target axis signed to agree with
// the source axis of the same rank.
Transfer makeTransfer(const CTInfo_t* target, const CTInfo_t* source) {
  Transfer t;
  std::memcpy(t.sourceMean, source->mean, sizeof t.sourceMean);
  std::memcpy(t.targetMean, target->mean, sizeof t.targetMean);
  std::memcpy(t.sourceAxes, source->eigenvectors, sizeof t.sourceAxes);
  std::memcpy(t.targetAxes, target->eigenvectors, sizeof t.targetAxes);
  // An eigenvector is equally valid negated. Were source (0.8, 0.6, 0) paired with target (-0.8,
  // -0.6, 0), a pixel above the source mean would land below the target's; the dot product of -1
  // flips the target back.
  for (int k = 0; k < 3; ++k) {
    float dot = 0;
    for (int c = 0; c < 3; ++c) dot += t.sourceAxes[3 * k + c] * t.targetAxes[3 * k + c];
    if (dot < 0)
      for (int c = 0; c < 3; ++c) t.targetAxes[3 * k + c] = -t.targetAxes[3 * k + c];
  }
  return t;
}

// Takes the pixel's offset from the source mean, measures it along each source axis and lays the
// same length along the target axis of that rank. Lengths are not rescaled by the spreads, so the
// offset keeps its size while it turns.
Lab applyTransfer(const Transfer& t, const Lab& p) {
  const float d[3] = {p.l - t.sourceMean[0], p.a - t.sourceMean[1], p.b - t.sourceMean[2]};
  float x[3] = {t.targetMean[0], t.targetMean[1], t.targetMean[2]};
  for (int k = 0; k < 3; ++k) {
    const float* s = t.sourceAxes + 3 * k;
    const float c = d[0] * s[0] + d[1] * s[1] + d[2] * s[2];
    for (int i = 0; i < 3; ++i) x[i] += c * t.targetAxes[3 * k + i];
  }
  return {x[0], x[1], x[2]};
}

// Every row with its largest-magnitude component positive.
void fixAxisSigns(float* rows) {
  for (int k = 0; k < 3; ++k) {
    float* row = rows + 3 * k;
    int largest = 0;
    // The strict comparison keeps the first of equal magnitudes, so (-0.7, 0.7, 0) is negated to
    // (0.7, -0.7, 0).
    for (int c = 1; c < 3; ++c)
      if (std::fabs(row[c]) > std::fabs(row[largest])) largest = c;
    if (row[largest] < 0)
      for (int c = 0; c < 3; ++c) row[c] = -row[c];
  }
}

// The eigenvectors of a 3 x 3 covariance, sorted and sign-fixed, as rows.
int principalAxes(const double covariance[9], float rows[9]) {
  // jacobi and eigsrt index from 1, so row and column 0 are padding and the row pointers at 0 stay
  // null.
  float storeA[4][4] = {}, storeV[4][4] = {}, d[4] = {};
  float* a[4] = {nullptr, storeA[1], storeA[2], storeA[3]};
  float* v[4] = {nullptr, storeV[1], storeV[2], storeV[3]};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) a[i + 1][j + 1] = float(covariance[3 * i + j]);
  int rotations = 0;
  if (!jacobi(a, 3, d, v, &rotations)) return 0;
  eigsrt(d, v, 3);
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) rows[3 * k + c] = v[c + 1][k + 1];
  fixAxisSigns(rows);
  return 1;
}

bool allFinite(const float* v, int n) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i])) return false;
  return true;
}

// Statistics of the samples whose label equals wanted.
int clusterInfo(const CTSamples_t* all, const int* labels, int wanted, CTInfo_t* out,
                unsigned* count) {
  int n = 0;
  for (int i = 0; i < all->count; ++i) n += labels[i] == wanted;
  *count = unsigned(n);
  if (n < 2) return 0;
  CTSamples_t part{0, static_cast<float*>(std::malloc(sizeof(float) * n)),
                   static_cast<float*>(std::malloc(sizeof(float) * n)),
                   static_cast<float*>(std::malloc(sizeof(float) * n))};
  int ok = part.l && part.alpha && part.beta;
  if (ok) {
    for (int i = 0; i < all->count; ++i) {
      if (labels[i] != wanted) continue;
      part.l[part.count] = all->l[i];
      part.alpha[part.count] = all->alpha[i];
      part.beta[part.count] = all->beta[i];
      ++part.count;
    }
    ok = CTCalcInfo(out, &part);
  }
  CTFreeSamples(&part);
  return ok;
}

// A weight from 0 at away to 1 at towards, by squared distances. With towards 0.10, away 0.02 and
// beta 0.08, a is 0.0036 and b 0.0004, giving 0.9; halfway gives 0.5. Far beyond either centre it
// drifts back towards 0.5.
float lipWeight(float beta, double towards, double away) {
  const double a = (beta - away) * (beta - away), b = (beta - towards) * (beta - towards);
  return float(a / (a + b));
}

}  // namespace

CTInfo_t CTIdentityInfo() {
  CTInfo_t id{};
  for (int k = 0; k < 3; ++k) id.covariance[4 * k] = id.eigenvectors[4 * k] = 1.0f;
  return id;
}

int CTMakeSamples(int n, const uint8_t* rgb, CTSamples_t* out, int anchors) {
  VL_REQUIRE(n >= 0 && anchors >= 0 && (n == 0 || rgb), "n %d anchors %d", n, anchors);
  *out = CTSamples_t{0, nullptr, nullptr, nullptr};
  // Summed in 64 bits, because n plus three anchor groups can pass the int range that count holds.
  const int64_t total = int64_t(n) + 3 * int64_t(anchors);
  if (total > 0x7FFFFFFF) return 0;
  const size_t bytes = sampleBytes(int(total));
  CTSamples_t s{int(total), static_cast<float*>(scratchTake(bytes)),
                static_cast<float*>(scratchTake(bytes)), static_cast<float*>(scratchTake(bytes))};
  if (!s.l || !s.alpha || !s.beta) {
    CTFreeSamples(&s);
    return 0;
  }
  // In bands of samples; each sample is converted on its own.
  const int bands = (n + kSamplesPerBand - 1) / kSamplesPerBand;
  // The n samples divide into bands of 8192, the last one possibly short: 20000 pixels make 3
  // bands, the last ending at 20000. Every band writes its own index range and has its own memo,
  // so bands share no written data.
  parallelRows(bands, 1, [&](int begin, int end) {
    SampleLabMemo memo;
    for (int i = begin * kSamplesPerBand; i < std::min(n, end * kSamplesPerBand); ++i) {
      const Lab p = memo.get(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
      s.l[i] = p.l, s.alpha[i] = p.a, s.beta[i] = p.b;
    }
  });
  int at = n;
  for (const auto& anchor : kAnchors)
    for (int k = 0; k < anchors; ++k, ++at)
      s.l[at] = anchor[0], s.alpha[at] = anchor[1], s.beta[at] = anchor[2];
  *out = s;
  return 1;
}

void CTFreeSamples(CTSamples_t* samples) {
  const size_t bytes = sampleBytes(samples->count);
  scratchGive(samples->l, bytes);
  scratchGive(samples->alpha, bytes);
  scratchGive(samples->beta, bytes);
  *samples = CTSamples_t{0, nullptr, nullptr, nullptr};
}

int CTCalcInfo(CTInfo_t* out, const CTSamples_t* samples) {
  const int n = samples->count;
  if (n < 2) return 0;
  const float* axis[3] = {samples->l, samples->alpha, samples->beta};
  double mean[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    for (int i = 0; i < n; ++i) mean[c] += axis[c][i];
    mean[c] /= n;
  }
  double covariance[9];
  // Only the upper triangle is summed and then mirrored, which keeps the matrix exactly symmetric
  // for the eigen-solver.
  for (int r = 0; r < 3; ++r)
    for (int c = r; c < 3; ++c) {
      double sum = 0;
      for (int i = 0; i < n; ++i) sum += (axis[r][i] - mean[r]) * (axis[c][i] - mean[c]);
      covariance[3 * r + c] = covariance[3 * c + r] = sum / (n - 1);
    }
  CTInfo_t info;
  for (int c = 0; c < 3; ++c) info.mean[c] = float(mean[c]);
  for (int k = 0; k < 9; ++k) info.covariance[k] = float(covariance[k]);
  if (!allFinite(info.mean, 3) || !allFinite(info.covariance, 9)) return 0;
  if (!principalAxes(covariance, info.eigenvectors) || !allFinite(info.eigenvectors, 9)) return 0;
  *out = info;
  return 1;
}

int CTGetInfo(CTInfo_t* out, int n, const uint8_t* rgb) {
  CTSamples_t samples;
  // 1000 pixels bring 20 copies of each of the 3 anchors, 1060 samples in all; below 50 pixels
  // none is added.
  if (!CTMakeSamples(n, rgb, &samples, n / kAnchorDivisor)) return 0;
  const int ok = CTCalcInfo(out, &samples);
  CTFreeSamples(&samples);
  return ok;
}

int CTCLGetInfo(CTCLInfo_t* out, int n, const uint8_t* rgb) {
  VL_REQUIRE(n >= 0 && (n == 0 || rgb), "n %d", n);
  CTSamples_t samples;
  // Two clusters of at least 2 samples need 4 pixels. With no anchors the sample count equals n,
  // the length of labels.
  if (n < 4 || !CTMakeSamples(n, rgb, &samples, 0)) return 0;
  int* labels = static_cast<int*>(std::malloc(sizeof(int) * size_t(n)));
  float centres[2] = {0, 0};
  CTCLInfo_t info{};
  int ok = labels && KMSolve(centres, labels, 2, kKMeansTolerance, n, samples.beta,
                             kKMeansIterations);
  if (ok) {
    ok = clusterInfo(&samples, labels, 0, &info.cluster0, &info.count0) &&
         clusterInfo(&samples, labels, 1, &info.cluster1, &info.count1);
    info.centre0 = centres[0];
    info.centre1 = centres[1];
  }
  // The labels alone do not say which centre is larger, while the lip functions read cluster 1 as
  // the one with the larger beta, so statistics, count and centre swap together.
  if (ok && info.centre1 < info.centre0) {
    const CTInfo_t cluster = info.cluster0;
    info.cluster0 = info.cluster1;
    info.cluster1 = cluster;
    const unsigned count = info.count0;
    info.count0 = info.count1;
    info.count1 = count;
    const double centre = info.centre0;
    info.centre0 = info.centre1;
    info.centre1 = centre;
  }
  std::free(labels);
  CTFreeSamples(&samples);
  if (ok) *out = info;
  return ok;
}

CTTransfer_t CTPrepareTransfer(const CTInfo_t* target, const CTInfo_t* source) {
  return makeTransfer(target, source);
}

void CTApplyPixAlphaPrepared(uint8_t* r, uint8_t* g, uint8_t* b, float gain,
                             const CTTransfer_t& transfer) {
  fromLab(applyTransfer(transfer, toLab(*r, *g, *b, 0)), gain, r, g, b);
}

void CTApplyPixAlpha(uint8_t* r, uint8_t* g, uint8_t* b, float gain, const CTInfo_t* target,
                     const CTInfo_t* source) {
  CTApplyPixAlphaPrepared(r, g, b, gain, makeTransfer(target, source));
}

void CTCLApplyPixAlphaLipEnhance(uint8_t* r, uint8_t* g, uint8_t* b, float gain,
                                 const CTInfo_t* target, const CTInfo_t* source,
                                 const CTCLInfo_t*, const CTCLInfo_t* sourceClusters) {
  const Lab p = toLab(*r, *g, *b, 0);
  const Lab x = applyTransfer(makeTransfer(target, source), p);
  // At w = 0.9 a tenth of the full transfer remains, and nine tenths is the pixel's own chroma
  // with its lightness shifted by the difference of means. fromLab's gain still scales the kept
  // alpha and beta.
  const float w = lipWeight(p.b, sourceClusters->centre1, sourceClusters->centre0);
  const Lab out{(1 - w) * x.l + w * (p.l + target->mean[0] - source->mean[0]),
                (1 - w) * x.a + w * p.a, (1 - w) * x.b + w * p.b};
  fromLab(out, gain, r, g, b);
}

void CTCLApplyPixAlphaLipTrans(uint8_t* r, uint8_t* g, uint8_t* b, float gain,
                               const CTInfo_t* target, const CTInfo_t* source,
                               const CTCLInfo_t* targetClusters,
                               const CTCLInfo_t* sourceClusters) {
  const Lab p = toLab(*r, *g, *b, 0);
  const Lab x0 = applyTransfer(makeTransfer(target, source), p);
  // The second transfer uses the redder clusters' own means and axes. w0 and w1 sum to 1, so the
  // result lies between the two transferred colours.
  const Lab x1 =
      applyTransfer(makeTransfer(&targetClusters->cluster1, &sourceClusters->cluster1), p);
  const float w1 = lipWeight(p.b, sourceClusters->centre1, sourceClusters->centre0);
  const float w0 = 1.0f - w1;
  const Lab out{w0 * x0.l + w1 * x1.l, w0 * x0.a + w1 * x1.a, w0 * x0.b + w1 * x1.b};
  fromLab(out, gain, r, g, b);
}

void CTApply_uint(int n, uint32_t* pixels, const CTInfo_t* target, const CTInfo_t* source) {
  VL_REQUIRE(n >= 0 && (n == 0 || pixels), "n %d", n);
  // Made once outside the loop, as it depends on the statistics alone.
  const Transfer t = makeTransfer(target, source);
  for (int i = 0; i < n; ++i) {
    const uint32_t w = pixels[i];
    uint8_t rgb[3] = {uint8_t(w), uint8_t(w >> 8), uint8_t(w >> 16)};
    fromLab(applyTransfer(t, toLab(rgb[0], rgb[1], rgb[2], 0)), 1.0f, &rgb[0], &rgb[1], &rgb[2]);
    pixels[i] = uint32_t(rgb[0]) | (uint32_t(rgb[1]) << 8) | (uint32_t(rgb[2]) << 16) |
                (w & 0xFF000000u);
  }
}

}  // namespace velmora
