// The cheek fit of the head outline model: for each side the four cheek
// points are reshaped by a radius R and a reach W, candidates are checked
// against the boundary image (edge test) and the sample-shape table
// (plausibility) and rated by two networks blended by mode 5's output.
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "facekit/analysis/cal/cal_draw.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/candidate_batch.h"
#include "facekit/contract.h"
#include "facekit/analysis/head.h"
#include "facekit/analysis/neural_network3.h"

namespace velmora {

namespace {

constexpr float kPi = 3.1415927f;
// The starting pair. When the coarse pass picks nothing, the fine pass searches around it, at R
// 45..47 and W -20..-16.
constexpr int kDefaultR = 46, kDefaultW = -18;
// Each retry widens the limit by one step, so the hundredth uses 1.14 when counting starts at step
// 0 and 1.15 when it starts at step 1.
constexpr float kFirstTolerance = 0.15f, kToleranceStep = 0.01f;

// The W window of a radius R.
void reachWindow(int R, int* lo, int* hi) {
  struct Window {
    int belowR, lo, hi;
  };
  // Rows must stay in ascending belowR because the first match is taken: R 46 gets -85..58, R 47
  // already gets -90..40, and R 57 or more falls through to -95..30.
  static const Window windows[] = {{32, -68, 32}, {37, -72, 36}, {43, -75, 50}, {47, -85, 58},
                                   {52, -90, 40}, {57, -95, 36}};
  for (const Window& w : windows) {
    if (R < w.belowR) {
      *lo = w.lo;
      *hi = w.hi;
      return;
    }
  }
  *lo = -95;
  *hi = 30;
}

int clampPixel(int v) { return clampIndex(v, head::kPatchSide); }

// The side's four cheek points, in order.
void cheekPoints(int side, const float* points, float* out) {
  const int first = side == 0 ? 2 : 8;
  for (int i = 0; i < 8; ++i) out[i] = points[2 * first + i];
}

}  // namespace

// One entry per (R, W) of the coarse and fine windows (R 27..65, W -97..59).
struct head::CheekCache {
  // The coarse pass spans R 28..64 and W -95..57; the fine pass can reach 1 further in R and 2
  // further in W, hence 39 by 157 entries. A change to the ranges in cheekSearchPass has to be
  // carried over here.
  static constexpr int kRFrom = 27, kRCount = 39, kWFrom = -97, kWCount = 157;
  struct Entry {
    // known covers the edge test and the table distance. scored is kept apart because a candidate
    // is rated only once its distance is under the tolerance, which may first happen on a later
    // retry.
    bool known = false;
    bool edgeOk = false;
    float edge = 0.0f;
    float tableDistance = 0.0f;
    bool scored = false;
    float score = 0.0f;
  };
  std::vector<Entry> entries = std::vector<Entry>(kRCount * kWCount);
  Entry* at(int R, int W) {
    const int r = R - kRFrom, w = W - kWFrom;
    if (r < 0 || r >= kRCount || w < 0 || w >= kWCount) return nullptr;
    return &entries[r * kWCount + w];
  }
};

// Carried from the coarse pass into the fine one. bestScore stays, so a fine candidate has to beat
// the coarse winner; evaluated stays true once set; passedEdge is rewritten by each pass.
struct head::CheekSearch {
  int bestR = kDefaultR;
  int bestW = kDefaultW;
  float bestScore = -100.0f;
  bool evaluated = false;
  bool passedEdge = false;
};

// Rewrites only the u of the side's four cheek points; their v and the other points are copied
// from the working gauge. The new u is the straight line between anchors a and b at that v, plus a
// bulge scaled by R and a push placed by W, both outward: +u for side 0, -u for side 1.
void head::cheekCandidate(int side, int R, int W, float* g) const {
  const int a = side == 0 ? 1 : 0, b = side == 0 ? 6 : 7;
  const float va = gauge[2 * a + 1], vb = gauge[2 * b + 1], ua = gauge[2 * a], ub = gauge[2 * b];
  const float H = (va + vb) * 0.5f, I = (ua + ub) * 0.5f;
  // Divides by the anchors' difference in v, so the caller has to refuse level anchors first.
  const float G = 1.0f / (va - vb), F = (ua - ub) * G, D = 1.0f / (0.9f * (va - vb));
  const float s = 0.005f * static_cast<float>(R);
  const float sign = side == 0 ? 1.0f : -1.0f;
  const int first = side == 0 ? 2 : 8;
  for (int i = 0; i < 2 * kPoints; ++i) g[i] = gauge[i];
  const float vLast = g[2 * (first + 3) + 1];
  // One push shared by all four points, greatest when the last cheek point's v is H + W / 128 (W
  // -18 puts that 0.14 below H) and cut to zero rather than pulling the cheek inward.
  const float push = std::fmax(0.0f, s * std::cos(kPi * D * (vLast - H - static_cast<float>(W) / 128.0f)));
  for (int k = first; k < first + 4; ++k) {
    const float v = g[2 * k + 1];
    // For R 46, s is 0.23: the bulge is 2.5 s = 0.575 halfway between the anchors and about 1.46 s
    // = 0.34 at either of them.
    const float bulge = s + 1.5f * s * std::cos(0.8f * kPi * (v - H) * G);
    g[2 * k] = I + (v - H) * F + sign * bulge + sign * push;
  }
}

bool head::edgeTest(const unsigned char* boundary, int side, const float* points, float* edgeValue) const {
  float cheek[8], samples[2 * 24];
  cheekPoints(side, points, cheek);
  const int count = cal_getSplineNL(4, 2, cheek, samples, 8);
  // With 24 curve samples, 4 rows and 4 offsets the sum holds 384 differences, which is the
  // divisor below. A curve with 255 inside and 0 outside throughout gives 255 / 256, and a flat
  // area gives 0, which fails.
  long sum = 0;
  for (int i = 0; i < count; ++i) {
    const int x = truncatedPixel(samples[2 * i] * kPatchSide), y = truncatedPixel(samples[2 * i + 1] * kPatchSide);
    for (int k = 1; k <= 4; ++k) {
      // The four pixels outside the curve must also respect the side's limit. With limits[0] at
      // 0.1 (12.8 pixels) x has to be at least 17. These early returns leave edgeValue unwritten.
      if (side == 1 && static_cast<float>(x - k) / kPatchSide < limits[0]) return false;
      if (side == 0 && static_cast<float>(x + k) / kPatchSide > limits[1]) return false;
    }
    for (int row = y - 2; row <= y + 1; ++row) {
      const int r = clampPixel(row);
      for (int k = 1; k <= 4; ++k) {
        // Side 1 lies at the smaller x: its face side is toward larger x.
        const int inward = boundary[r * kPatchSide + clampPixel(side == 1 ? x + k : x - k)];
        const int outward = boundary[r * kPatchSide + clampPixel(side == 1 ? x - k : x + k)];
        sum += inward - outward;
      }
    }
  }
  *edgeValue = static_cast<float>(sum) / 384.0f / 256.0f;
  return *edgeValue > 0.0f;
}

// The smallest L1 distance of the side's cheek curve to a table entry
// (a large value without a table).
float head::tableDistance(int side, const float* points) const {
  const float* table = side == 0 ? rightSideTable : leftSideTable;
  // The large value is under no tolerance, so without a table or side frame no candidate is rated
  // and the fit ends in -1.
  if (!table || sideTableSize <= 0 || !sideTAxis || !sideNAxis || !sideOrigin) return 1.0e30f;
  float cheek[8], tn[8], curve[2 * 36];
  cheekPoints(side, points, cheek);
  XY2TN(4, cheek, tn, sideTAxis, sideNAxis, sideTAxis[2], sideNAxis[2], sideOrigin);
  const int count = cal_getSplineNL(4, 2, tn, curve, 12);
  // The curve is reduced to its x near three heights of the side frame and compared with each
  // triple: differences of 0.05, 0.06 and 0.03 give 0.14, just inside the first tolerance.
  const float x1 = GetXNearY(count, curve, 1.0f), x2 = GetXNearY(count, curve, 0.5f), x3 = GetXNearY(count, curve, 0.0f);
  float best = 1.0e30f;
  for (int i = 0; i < sideTableSize; ++i) {
    const float* q = table + 3 * i;
    const float d = std::fabs(x1 - q[0]) + std::fabs(x2 - q[1]) + std::fabs(x3 - q[2]);
    if (d < best) best = d;
  }
  return best;
}

// Works in three stages: measure every candidate of the pass, rate in batches those that pass the
// gates and have no score yet, then choose in visit order. Choosing last keeps the result the same
// whether a score is new or cached.
void head::cheekSearchPass(const unsigned char* boundary, int side, float blend, NeuralNetwork3* first,
                           NeuralNetwork3* second, float tolerance, bool coarse, CheekSearch* search) {
  const int rFrom = coarse ? 28 : search->bestR - 1, rTo = coarse ? 64 : search->bestR + 1;
  const int rStep = coarse ? 2 : 1, wStep = coarse ? 4 : 1;
  const int wFrom = coarse ? -95 : search->bestW - 2, wTo = coarse ? 57 : search->bestW + 2;
  // The candidates in search order, each with its entry: the cache's, or
  // one of the pass's own while no cache is kept.
  struct Visit {
    int R, W;
    CheekCache::Entry* e;
  };
  std::vector<Visit> visits;
  for (int R = rFrom; R <= rTo; R += rStep) {
    int lo, hi;
    reachWindow(R, &lo, &hi);
    for (int W = wFrom; W <= wTo; W += wStep) {
      // The window trims the grid: R 28 allows -68..32, so the coarse pass visits W -67, -63 ..
      // 29, 25 candidates.
      if (W >= lo && W <= hi) visits.push_back({R, W, cheekCache ? cheekCache->at(R, W) : nullptr});
    }
  }
  // Sized once and never grown, since visits hold pointers into it; toScore likewise points into
  // visits, which must not change from here on.
  std::vector<CheekCache::Entry> own(visits.size());
  std::vector<const Visit*> toScore;
  for (size_t i = 0; i < visits.size(); ++i) {
    Visit& v = visits[i];
    if (!v.e) v.e = &own[i];
    CheekCache::Entry& e = *v.e;
    cheekCandidate(side, v.R, v.W, candidateGauge);
    if (!e.known) {
      float points[2 * kPoints];
      makeDataFromGauge2(candidateGauge, points);
      // Tested even while the edge is not required, so that the entry answers for both settings of
      // edgeRequired.
      e.edgeOk = edgeTest(boundary, side, points, &e.edge);
      e.tableDistance = tableDistance(side, points);
      e.known = true;
    }
    // Written as a negated comparison so that a NaN distance is rejected too.
    if ((edgeRequired && !e.edgeOk) || !(e.tableDistance < tolerance) || e.scored) continue;
    toScore.push_back(&v);
  }
  // The networks rate kForwardLanes candidates at a time, both reading one
  // sampling of a candidate's side grid.
  const int inputs = kSideRows * kSideSamples;
  CandidateBatch batch(inputs);
  std::vector<float> samples(static_cast<size_t>(kForwardLanes) * inputs);
  for (size_t from = 0; from < toScore.size(); from += kForwardLanes) {
    const int n = static_cast<int>(std::min<size_t>(kForwardLanes, toScore.size() - from));
    for (int k = 0; k < n; ++k) {
      // The shape is rebuilt because the measuring loop has left candidateGauge at its last
      // candidate.
      cheekCandidate(side, toScore[from + k]->R, toScore[from + k]->W, candidateGauge);
      makeCoordFromIndex4(side, -0.5f, 0.5f, candidateGauge, kPatchSide, kPatchSide);
      sampleOnGrid(patchCells, sideGrid, inputs, samples.data() + static_cast<size_t>(k) * inputs);
    }
    float rated[2][kForwardLanes];
    for (int m = 0; m < 2; ++m) {
      // The order is swapped here: rated[0] comes from the second network and rated[1] from the
      // first. A blend of 0.25 therefore gives the second network a quarter of the score and the
      // first three quarters.
      batch.rate(m == 0 ? second : first, n,
                 [&](int k, float* in) {
                   const float* sampled = samples.data() + static_cast<size_t>(k) * inputs;
                   std::copy(sampled, sampled + inputs, in);
                 },
                 rated[m]);
    }
    for (int k = 0; k < n; ++k) {
      CheekCache::Entry& e = *toScore[from + k]->e;
      e.score = blend * rated[0][k] + (1.0f - blend) * rated[1][k];
      e.scored = true;
    }
  }
  // The working candidate left as the last one visited.
  if (!visits.empty()) cheekCandidate(side, visits.back().R, visits.back().W, candidateGauge);
  bool passed = false;
  int bestR = search->bestR, bestW = search->bestW;
  for (const Visit& v : visits) {
    const CheekCache::Entry& e = *v.e;
    const float edge = edgeRequired ? e.edge : 0.0f;
    if (edgeRequired && !e.edgeOk) continue;
    // Records the edge test alone, before the tolerance is looked at, so the caller can tell a
    // missing edge from an implausible shape.
    passed = true;
    if (!(e.tableDistance < tolerance)) continue;
    float score = e.score;
    // The bonus is added here and not stored, so a cached score also serves the retries without
    // the edge test. An edge value of 0.4 adds 4.
    if (edgeRequired) score += 10.0f * edge;
    search->evaluated = true;
    // Strictly greater, so the earliest visited candidate wins a tie.
    if (score > search->bestScore) {
      search->bestScore = score;
      bestR = v.R;
      bestW = v.W;
    }
  }
  search->bestR = bestR;
  search->bestW = bestW;
  search->passedEdge = passed;
}

int head::doEvalMode567_LR2(const unsigned char* boundary, int side, float blend, NeuralNetwork3* first,
                            NeuralNetwork3* second, float tolerance) {
  const int a = side == 0 ? 1 : 0, b = side == 0 ? 6 : 7;
  if (gauge[2 * a + 1] == gauge[2 * b + 1]) return -1;  // anchors level: no cheek frame
  CheekSearch search;
  cheekSearchPass(boundary, side, blend, first, second, tolerance, true, &search);
  const bool coarsePassed = search.passedEdge;
  cheekSearchPass(boundary, side, blend, first, second, tolerance, false, &search);
  cheekCandidate(side, search.bestR, search.bestW, candidateGauge);
  // The gauge is overwritten even when -1 is returned. Retries still see the same candidates,
  // because cheekCandidate reads none of the u values it replaces; the cache depends on this.
  for (int i = 0; i < 2 * kPoints; ++i) gauge[i] = candidateGauge[i];
  makeDataFromGauge(P, gauge, outline);
  edgePassed = coarsePassed && search.passedEdge ? 1 : 0;
  return search.evaluated ? 0 : -1;
}

void head::doEvalMode5(NeuralNetwork3* n5, float* blend) {
  const int inputs = kMode5Rows * kMode5Columns;
  for (int side = 0; side < 2; ++side) {
    makeCoordFromIndex5(side);
    for (int i = 0; i < inputs; ++i) {
      // Takes the pixel the point falls in, without interpolation or clamping, so the mode 5 grid
      // has to lie inside the patch.
      const int x = static_cast<int>(mode5Grid[2 * i]), y = static_cast<int>(mode5Grid[2 * i + 1]);
      n5->SetInput(i, static_cast<float>(patch[y * kPatchSide + x]) / 255.0f);
    }
    n5->FeedForward();
    blend[side] = n5->GetOutput(0);
  }
}

int head::doEvalMode567_2(const unsigned char* boundary, NeuralNetwork3* n5, NeuralNetwork3* n6,
                          NeuralNetwork3* n7) {
  VL_REQUIRE(boundary && patch && n5 && n6 && n7, "boundary %p patch %p", (const void*)boundary, (void*)patch);
  // Taken before either side is fitted, so a failure on side 1 also undoes side 0.
  float before[2 * kPoints];
  for (int i = 0; i < 2 * kPoints; ++i) before[i] = gauge[i];
  float blend[2];
  doEvalMode5(n5, blend);
  for (int side = 0; side < 2; ++side) {
    // The side's candidates give the same answers at every tolerance: keep them.
    auto cache = std::make_unique<CheekCache>();
    cheekCache = cache.get();
    // Clears the pointer on every way out of the iteration, including continue and return.
    // Declared after cache, it runs before the cache is freed.
    struct Release {
      head* model;
      ~Release() { model->cheekCache = nullptr; }
    } release{this};
    edgeRequired = 1;
    // Cleared because the call below can return on level anchors without setting it.
    edgePassed = 0;
    const int r = doEvalMode567_LR2(boundary, side, blend[side], n6, n7, kFirstTolerance);
    int firstStep;
    if (!edgePassed) {
      // A result that lacks the edge in either pass is discarded, even if a shape was fitted.
      edgeRequired = 0;
      firstStep = 0;  // again from the first tolerance, without the edge test
    } else if (r == -1) {
      // The edge was found but no shape lay within 0.15, so the retries begin at 0.16.
      edgeRequired = 1;
      firstStep = 1;
    } else {
      continue;
    }
    bool fitted = false;
    for (int i = 0; i < kMaxToleranceRetries && !fitted; ++i) {
      const float tolerance = kFirstTolerance + kToleranceStep * static_cast<float>(firstStep + i);
      fitted = doEvalMode567_LR2(boundary, side, blend[side], n6, n7, tolerance) == 0;
    }
    if (!fitted) {
      for (int i = 0; i < 2 * kPoints; ++i) gauge[i] = before[i];
      makeDataFromGauge(P, gauge, outline);
      return -1;
    }
  }
  return 0;
}

}  // namespace velmora
