/*
 * Builds a twelve-point region around an eye outline, and makes training samples and test searches
 * for the networks that place its parts. Each path begins with regionOutline, which turns a
 * six-point outline P into Q: points 0 to 5 are the upper arc, 6 to 11 the lower side. The pair
 * functions then shift a fan about the midpoint of two region points, and the arc functions
 * reshape the upper arc over a grid. Sample makers start from a jittered outline and score against
 * the region of the true one; the searches walk the same grids with a model, so both must change
 * together.
 */
#include "tools/networks/region_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "facekit/analysis/network_grids.h"

namespace networks {

namespace {

constexpr float kPx = 128.0f;

struct V {
  float x, y;
};

V at(const float* p, int k) { return {p[2 * k], p[2 * k + 1]}; }
void put(float* p, int k, V v) {
  p[2 * k] = v.x;
  p[2 * k + 1] = v.y;
}
V unitOf(V v) {
  // A zero vector becomes (1, 0), which avoids a division by zero.
  const float len = std::hypot(v.x, v.y);
  return len > 0 ? V{v.x / len, v.y / len} : V{1, 0};
}
float gaussian(float d, float sigma) { return std::exp(-d * d / (2 * sigma * sigma)); }

// Moves p away from the line through a and b so that its distance is
// multiplied by f.
V awayFromLine(V p, V a, V b, float f) {
  const V d = unitOf({b.x - a.x, b.y - a.y});
  const float t = (p.x - a.x) * d.x + (p.y - a.y) * d.y;
  const V foot{a.x + t * d.x, a.y + t * d.y};
  return {foot.x + (p.x - foot.x) * f, foot.y + (p.y - foot.y) * f};
}

// Moves the lids from the corner line by f, then widens all six points by 1.5 about the line
// through the lid midpoints. With f = 2 a lid 6 pixels off the corner line goes to 12, and a
// corner 20 pixels from the midline goes to 30. top and bottom are copies, so the second loop can
// work in place.
void scaleEyeShape(const float* in, float* out, float f) {
  std::memcpy(out, in, sizeof(float) * 12);
  for (int k : {1, 2, 4, 5}) put(out, k, awayFromLine(at(in, k), at(in, 0), at(in, 3), f));
  const V top{(out[2] + out[4]) / 2, (out[3] + out[5]) / 2}, bottom{(out[8] + out[10]) / 2, (out[9] + out[11]) / 2};
  for (int k = 0; k < 6; ++k) put(out, k, awayFromLine(at(out, k), top, bottom, 1.5f));
}

// x and y are mixed with separate weights; b's x weight is 1 - wa, so wb does not enter the
// result. The y weights have to add up to 1, as they do in each call here, or the point would
// slide in y.
V blend(V a, float wa, V b, float wb, float wx2, float wy2) {
  (void)wb;
  return {wa * a.x + (1 - wa) * b.x, wx2 * a.y + wy2 * b.y};
}

void centreOf(const float* P, V* c) {
  c->x = (P[2] + P[4] + P[8] + P[10]) / 4;
  c->y = (P[3] + P[5] + P[9] + P[11]) / 4;
}

// A vertical line has no single y at x, so a.y is returned and the division by zero avoided.
float lineY(V a, V b, float x) { return a.x == b.x ? a.y : a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x); }

// The pair's points and the fan of a search from `outline`.
void pairFan(const float* outline, const float* region, int pair, V* c, V* g, std::vector<float>* fan) {
  // Pair 0 is region points 0 and 11, the other pair 5 and 6. c is the mean of the lid points and
  // g the midpoint of the pair, and the fan is built from these two.
  centreOf(outline, c);
  const V q0 = at(region, pair == 0 ? 0 : 5), q1 = at(region, pair == 0 ? 11 : 6);
  *g = {(q0.x + q1.x) / 2, (q0.y + q1.y) / 2};
  fan->resize(2 * velmora::kFanInputs);
  const float cc[2] = {c->x, c->y}, gg[2] = {g->x, g->y};
  velmora::buildFanRings(cc, gg, fan->data());
}

// The upper arc of candidate (sigma, kappa, beta) on a region.
void arcCandidate(const float* region, int sigma, int kappa, int beta, float* R) {
  // a points from q5 to q0 and b is a turned by a quarter, towards larger y for an upright eye. D
  // divides below, so the two arc ends must not coincide.
  const V q0 = at(region, 0), q5 = at(region, 5);
  const V a = unitOf({q0.x - q5.x, q0.y - q5.y}), b{-a.y, a.x};
  const V m{(q0.x + q5.x) / 2, (q0.y + q5.y) / 2};
  const float D = std::hypot(q0.x - q5.x, q0.y - q5.y);
  float t[6], along[6], across[6], h = -1e9f;
  for (int k = 0; k < 6; ++k) {
    const V q = at(region, k);
    // Position along the chord: -0.5 at q5, 0 in the middle, 0.5 at q0.
    t[k] = ((q.x - m.x) * a.x + (q.y - m.y) * a.y) / D;
    along[k] = (q.x - q5.x) * a.x + (q.y - q5.y) * a.y;
    across[k] = (q.x - q5.x) * b.x + (q.y - q5.y) * b.y;
    if (k >= 1 && k <= 4) h = std::max(h, across[k]);
  }
  // The four inner points are put on one cosine arch as high as the highest of them: h at the
  // middle, about 0.16 h near t = 0.5. The ends keep their own heights.
  for (int k = 1; k <= 4; ++k) across[k] = h * std::cos(0.9f * float(M_PI) * t[k]);
  // kappa stretches the arch and sigma lifts it by half pixels: kappa = 20 gives f = 1.78, sigma =
  // 14 a lift of 7 pixels.
  const float f = 1 + float(kappa) * 5 / 128, shift = float(sigma) / 256;
  for (int k = 0; k < 6; ++k) {
    // beta tilts the arch, raising one half and lowering the other. With beta = 10, t = 0.5 and f
    // = 1, g is 1.25 and the sine makes it 1.71; a g below 1 stays as it is.
    float g = 1 + 0.05f * float(beta) * t[k] / f;
    if (g > 1) g = 1 + std::sin((g - 1) * float(M_PI));
    float n = (across[k] + shift) * f * g;
    // The ends may rise by the shift but not by the stretch or tilt as well.
    if (k == 0 || k == 5) n = std::min(n, across[k] + shift);
    put(R, k, {q5.x + n * b.x + along[k] * a.x, q5.y + n * b.y + along[k] * a.y});
  }
}

float arcDistancePx(const float* R, const float* truth) {
  float sum = 0;
  for (int k = 0; k < 6; ++k) sum += std::hypot(R[2 * k] - truth[2 * k], R[2 * k + 1] - truth[2 * k + 1]);
  return kPx * sum / 6;
}

// Entries 22 and 12 are points 11 and 6, the neighbours of the arc's ends on the closed region.
void arcRings(const float* outline, const float* region, const float* R, std::vector<float>* rings) {
  V c;
  centreOf(outline, &c);
  rings->resize(2 * velmora::kArcInputs);
  const float before[2] = {region[22], region[23]}, after[2] = {region[12], region[13]}, cc[2] = {c.x, c.y};
  velmora::buildArcRings(R, before, after, cc, rings->data());
}

template <class Visit>
void forEachArcCandidate(Visit visit) {
  // Sums of sigma and kappa from 2 to 20 leave 59 pairs; times 11 values of beta, less the two
  // skipped at sum 2, that makes 647 candidates.
  for (int sigma = 0; sigma <= 14; sigma += 2) {
    for (int kappa = 0; kappa <= 20; kappa += 2) {
      if (sigma + kappa < 2 || sigma + kappa > 20) continue;
      for (int beta = -10; beta <= 10; beta += 2) {
        if (beta == 10 && sigma + kappa == 2) continue;
        visit(sigma, kappa, beta);
      }
    }
  }
}

}  // namespace

// Changes P as well as filling Q, so callers pass a copy. The clamps put each corner's y a pixel
// inside the lids beside it and its x a pixel outside them. Where the lids are less than two
// pixels apart, the later upper bound wins.
void regionOutline(float P[12], float Q[24]) {
  const float m = 1.0f / 128;
  P[1] = std::max(P[1], P[11] + m);
  P[1] = std::min(P[1], P[3] - m);
  P[7] = std::max(P[7], P[9] + m);
  P[7] = std::min(P[7], P[5] - m);
  P[0] = std::max(P[0], P[2] + m);
  P[0] = std::max(P[0], P[10] + m);
  P[6] = std::min(P[6], P[4] - m);
  P[6] = std::min(P[6], P[8] - m);
  float U[12], W[12];
  scaleEyeShape(P, U, 1.5f);
  scaleEyeShape(P, W, 2.0f);
  const V u0 = at(U, 0), u1 = at(U, 1), u2 = at(U, 2), u3 = at(U, 3);
  const V w0 = at(W, 0), w3 = at(W, 3), w4 = at(W, 4), w5 = at(W, 5);
  // With u0 = (0.8, 0.5) and u1 = (0.6, 0.7) this gives (0.7, 0.65). The upper arc comes from the
  // 1.5 shape, points 7 to 10 from the 2.0 shape.
  put(Q, 1, blend(u0, 0.5f, u1, 0.5f, 0.25f, 0.75f));
  put(Q, 2, blend(u1, 0.75f, u2, 0.25f, 0.75f, 0.25f));
  put(Q, 3, blend(u1, 0.25f, u2, 0.75f, 0.25f, 0.75f));
  put(Q, 4, blend(u2, 0.5f, u3, 0.5f, 0.75f, 0.25f));
  put(Q, 7, blend(w3, 0.5f, w4, 0.5f, 0.25f, 0.75f));
  put(Q, 8, blend(w4, 0.75f, w5, 0.25f, 0.75f, 0.25f));
  put(Q, 9, blend(w4, 0.25f, w5, 0.75f, 0.25f, 0.75f));
  put(Q, 10, blend(w5, 0.5f, w0, 0.5f, 0.75f, 0.25f));
  put(Q, 0, u0);
  // Points 11 and 6 are set 7 pixels from the corners, along directions taken from points 1, 10
  // and 4, 7, which must therefore be placed already.
  const V d1 = unitOf({Q[2] - Q[20], Q[3] - Q[21]});
  put(Q, 11, {u0.x - 7 * m * d1.x, u0.y - 7 * m * d1.y});
  put(Q, 5, u3);
  const V d2 = unitOf({Q[8] - Q[14], Q[9] - Q[15]});
  put(Q, 6, {u3.x - 7 * m * d2.x, u3.y - 7 * m * d2.y});
  // Comes last because it reads points 6 and 11: point 7 is held half a pixel or more below the
  // line through its neighbours, point 10 on or below it.
  Q[15] = std::min(Q[15], lineY(at(Q, 6), at(Q, 8), Q[14]) - 1.0f / 256);
  Q[21] = std::min(Q[21], lineY(at(Q, 9), at(Q, 11), Q[20]));
}

void addPairSamples(const EyePatch& patch, int pair, int count, std::mt19937& rng, Dataset* data) {
  std::normal_distribution<float> jitter(0.0f, 1.5f), near(0.0f, 2.5f);
  float outline[12], truthOutline[12], region[24], truthRegion[24];
  for (int k = 0; k < 12; ++k) outline[k] = patch.outline[k] + jitter(rng) / kPx;
  // regionOutline writes to its first argument, and the patch is const, so the truth is copied.
  std::memcpy(truthOutline, patch.outline, sizeof truthOutline);
  regionOutline(outline, region);
  regionOutline(truthOutline, truthRegion);
  V c, g, tc, tg;
  std::vector<float> fan, truthFan, samples(velmora::kFanInputs);
  pairFan(outline, region, pair, &c, &g, &fan);
  pairFan(truthOutline, truthRegion, pair, &tc, &tg, &truthFan);
  const V a = unitOf({g.x - c.x, g.y - c.y}), b{-a.y, a.x};
  // The ranges of searchPair, in half pixels: q = 10 moves 5 pixels away from the eye centre along
  // a, p moves across it.
  std::uniform_int_distribution<int> pPick(pair == 0 ? 0 : -10, pair == 0 ? 5 : 10), qPick(pair == 0 ? 0 : -2,
                                                                                           pair == 0 ? 10 : 20);
  for (int s = 0; s < count; ++s) {
    V delta;
    if (s % 2 == 0) {
      // Even samples aim at the true midpoint with some scatter, so high targets occur even when
      // the jitter has moved the start far off.
      delta = {tg.x - g.x + near(rng) / kPx, tg.y - g.y + near(rng) / kPx};
    } else {
      const float p = float(pPick(rng)), q = float(qPick(rng));
      delta = {(p * b.x + q * a.x) / 256, (p * b.y + q * a.y) / 256};
    }
    velmora::sampleEyeWork(patch.work, fan.data(), velmora::kFanInputs, kPx * delta.x, kPx * delta.y, samples.data());
    const float d = kPx * std::hypot(g.x + delta.x - tg.x, g.y + delta.y - tg.y);
    data->add(samples.data(), gaussian(d, 2.5f));
  }
}

void addArcSamples(const EyePatch& patch, int count, std::mt19937& rng, Dataset* data) {
  std::normal_distribution<float> jitter(0.0f, 1.5f);
  float outline[12], truthOutline[12], region[24], truthRegion[24];
  for (int k = 0; k < 12; ++k) outline[k] = patch.outline[k] + jitter(rng) / kPx;
  std::memcpy(truthOutline, patch.outline, sizeof truthOutline);
  regionOutline(outline, region);
  regionOutline(truthOutline, truthRegion);
  struct Cand {
    int s, k, b;
    float d;
  };
  std::vector<Cand> all;
  forEachArcCandidate([&](int s, int k, int b) {
    float R[12];
    arcCandidate(region, s, k, b, R);
    all.push_back({s, k, b, arcDistancePx(R, truthRegion)});
  });
  // Sorted by distance to the true arc, so the front holds the floor and the first 12 entries are
  // the near candidates that even samples draw from; odd ones draw from all.
  std::sort(all.begin(), all.end(), [](const Cand& x, const Cand& y) { return x.d < y.d; });
  const float floorD = all.front().d;
  std::uniform_int_distribution<size_t> any(0, all.size() - 1), best(0, std::min<size_t>(all.size(), 12) - 1);
  std::vector<float> rings, samples(velmora::kArcInputs);
  for (int n = 0; n < count; ++n) {
    const Cand& c = all[n % 2 == 0 ? best(rng) : any(rng)];
    float R[12];
    arcCandidate(region, c.s, c.k, c.b, R);
    arcRings(outline, region, R, &rings);
    velmora::sampleEyeWork(patch.work, rings.data(), velmora::kArcInputs, 0, 0, samples.data());
    // The best arc on the grid gets a target of 1. With a floor of 1.5 and c.d = 2.5 the root is 2
    // and the target 0.61.
    data->add(samples.data(), gaussian(std::sqrt(std::max(0.0f, c.d * c.d - floorD * floorD)), 2.0f));
  }
}

float searchPair(const EyePatch& patch, int pair, const float start[12], velmora::NeuralNetwork3* model) {
  float outline[12], truthOutline[12], region[24], truthRegion[24];
  std::memcpy(outline, start, sizeof outline);
  std::memcpy(truthOutline, patch.outline, sizeof truthOutline);
  regionOutline(outline, region);
  regionOutline(truthOutline, truthRegion);
  V c, g, tc, tg;
  std::vector<float> fan, truthFan, samples(velmora::kFanInputs);
  pairFan(outline, region, pair, &c, &g, &fan);
  pairFan(truthOutline, truthRegion, pair, &tc, &tg, &truthFan);
  const V a = unitOf({g.x - c.x, g.y - c.y}), b{-a.y, a.x};
  float bestScore = -10000.0f;
  V bestDelta{0, 0};
  // Pair 0 tries 6 x 11 = 66 shifts, the other 21 x 23 = 483. Only the score decides; the true
  // midpoint serves just for the returned error.
  for (int p = pair == 0 ? 0 : -10; p <= (pair == 0 ? 5 : 10); ++p) {
    for (int q = pair == 0 ? 0 : -2; q <= (pair == 0 ? 10 : 20); ++q) {
      const V delta{(float(p) * b.x + float(q) * a.x) / 256, (float(p) * b.y + float(q) * a.y) / 256};
      velmora::sampleEyeWork(patch.work, fan.data(), velmora::kFanInputs, kPx * delta.x, kPx * delta.y,
                             samples.data());
      const float score = velmora::rateSamples(model, samples.data(), velmora::kFanInputs);
      if (score > bestScore) {
        bestScore = score;
        bestDelta = delta;
      }
    }
  }
  return kPx * std::hypot(g.x + bestDelta.x - tg.x, g.y + bestDelta.y - tg.y);
}

float searchArc(const EyePatch& patch, const float start[12], velmora::NeuralNetwork3* model) {
  float outline[12], truthOutline[12], region[24], truthRegion[24];
  std::memcpy(outline, start, sizeof outline);
  std::memcpy(truthOutline, patch.outline, sizeof truthOutline);
  regionOutline(outline, region);
  regionOutline(truthOutline, truthRegion);
  std::vector<float> rings, samples(velmora::kArcInputs);
  float bestScore = -10000.0f, bestD = 0;
  forEachArcCandidate([&](int s, int k, int b) {
    float R[12];
    arcCandidate(region, s, k, b, R);
    arcRings(outline, region, R, &rings);
    velmora::sampleEyeWork(patch.work, rings.data(), velmora::kArcInputs, 0, 0, samples.data());
    const float score = velmora::rateSamples(model, samples.data(), velmora::kArcInputs);
    // bestD follows the best score, not the smallest distance, so the result is the error of the
    // arc the model picked.
    if (score > bestScore) {
      bestScore = score;
      bestD = arcDistancePx(R, truthRegion);
    }
  });
  return bestD;
}

}  // namespace networks
