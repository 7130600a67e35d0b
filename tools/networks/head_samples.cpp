#include "tools/networks/head_samples.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "facekit/analysis/cal/cal_sample.h"
#include "tools/networks/head_tables.h"

namespace networks {

namespace {

constexpr int kChinInputs = velmora::head::kMode0Rows * velmora::head::kMode0Columns;
constexpr int kSideInputs = velmora::head::kSideRows * velmora::head::kSideSamples;

float gaussian(float d, float sigma) { return std::exp(-d * d / (2 * sigma * sigma)); }

// A chin candidate's target by its distance from the labelled chin in eye
// distances.
float chinTarget(float off) { return gaussian(off, 0.05f); }

void sampleTable(const unsigned char* patch, const float* table, int count, float* out) {
  for (int i = 0; i < count; ++i) {
    out[i] = cal_interpo(patch, table[2 * i], table[2 * i + 1], velmora::head::kPatchSide,
                         velmora::head::kPatchSide) / 255.0f;
  }
}

// The model's gauge of a patch point (its own frame).
void toGauge(const velmora::head& h, Point p, float* u, float* v) {
  const float dx = p.x - h.P[4], dy = p.y - h.P[5];
  *u = (dx * h.S[0] + dy * h.S[1]) / h.L;
  *v = (dx * h.T[0] + dy * h.T[1]) / h.L;
}

float eyeDistance(const velmora::head& h) { return std::hypot(h.P[0] - h.P[2], h.P[1] - h.P[3]); }

// The chin midpoint of a gauge moved by (k, t) hundredths, in patch units.
Point chinOf(const velmora::head& h, const float* g) {
  float pts[24];
  h.makeDataFromGauge2(g, pts);
  return {(pts[12] + pts[14]) / 2, (pts[13] + pts[15]) / 2};
}

void moved(const float* g, int k, int t, float* out) {
  std::memcpy(out, g, sizeof(float) * 24);
  for (int p : {6, 7}) {
    out[2 * p] += 0.01f * float(k);
    out[2 * p + 1] += 0.01f * float(t);
  }
}

// A gauge whose side's cheek points (2..5 for side 0, 8..11 for side 1) are
// shifted in u by offset, outward positive.
void cheekShifted(const float* g, int side, float offset, float* out) {
  std::memcpy(out, g, sizeof(float) * 24);
  for (int k = 2; k <= 5; ++k) {
    const int p = side == 0 ? k : 13 - k;
    out[2 * p] += side == 0 ? offset : -offset;
  }
}

float chinScore(HeadCase& c, const float* cand, velmora::NeuralNetwork3* const nets[3], std::vector<float>& s) {
  c.model.makeCoordFromIndex0(cand);
  c.model.makeCoordFromIndex10(cand);
  c.model.makeCoordFromIndex11(cand);
  float score = 1000.0f;
  for (int g = 0; g < 3; ++g) {
    sampleTable(c.model.patch, c.model.chinGrid(g), kChinInputs, s.data());
    for (int i = 0; i < kChinInputs; ++i) nets[g]->SetInput(i, s[size_t(i)]);
    nets[g]->FeedForward();
    score *= nets[g]->GetOutput(0);
  }
  return score;
}

// Every candidate of the mode-0 search (t = -20 .. 32, k = -4 .. 4 in
// steps of 2 hundredths of the gauge, in the search's order) with its score
// and its chin midpoint in patch units.
struct ChinCandidate {
  int t, k;
  float score;
  Point chin;
};

std::vector<ChinCandidate> scanChins(HeadCase& c, velmora::NeuralNetwork3* const nets[3]) {
  const float* g = c.model.gauge;
  c.model.makeCoordFromIndex0_(g);
  c.model.makeCoordFromIndex10_(g);
  c.model.makeCoordFromIndex11_(g);
  std::vector<float> s(kChinInputs);
  std::vector<ChinCandidate> all;
  for (int t = -20; t <= 32; ++t) {
    for (int k = -4; k <= 4; k += 2) {
      float cand[24];
      moved(g, k, t, cand);
      const float score = chinScore(c, cand, nets, s);
      all.push_back({t, k, score, chinOf(c.model, cand)});
    }
  }
  return all;
}

// One chin candidate (k, t) of the gauge as samples of the three chin grids
// (their relative members made from the gauge already), its target by the
// candidate's distance from the labelled chin.
void addChinCandidate(HeadCase& c, int k, int t, std::vector<float>& s, Dataset* data) {
  float cand[24];
  moved(c.model.gauge, k, t, cand);
  c.model.makeCoordFromIndex0(cand);
  c.model.makeCoordFromIndex10(cand);
  c.model.makeCoordFromIndex11(cand);
  const Point chin = chinOf(c.model, cand), truth = landmark(c.points, 8);
  const float target = chinTarget(std::hypot(chin.x - truth.x, chin.y - truth.y) / eyeDistance(c.model));
  for (int grid = 0; grid < 3; ++grid) {
    sampleTable(c.model.patch, c.model.chinGrid(grid), kChinInputs, s.data());
    data[grid].add(s.data(), target);
  }
}

}  // namespace

bool setUpHead(const Frame& frame, const Landmarks& squarePoints, const float* templateGauge, const Point* mouth,
               std::mt19937& rng, HeadCase* out) {
  if (out->model.init() != 0) return false;
  for (int k = 0; k < kLandmarks; ++k) {
    const Point p = frame.toFrame(landmark(squarePoints, k));
    out->points[size_t(2 * k)] = p.x;
    out->points[size_t(2 * k + 1)] = p.y;
  }
  std::memcpy(out->model.patch, frame.grey128.data(), 128 * 128);
  Point m = mouthCentre(out->points);
  if (mouth) {
    m = *mouth;
  } else {
    const float eyes = std::hypot(frame.eye1.x - frame.eye2.x, frame.eye1.y - frame.eye2.y);
    std::normal_distribution<float> jitter(0.0f, 0.03f * eyes);
    m.x += jitter(rng);
    m.y += jitter(rng);
  }
  const float P[6] = {frame.eye2.x, frame.eye2.y, frame.eye1.x, frame.eye1.y, m.x, m.y};
  std::memcpy(out->model.P, P, sizeof P);
  std::memcpy(out->model.templateGauge, templateGauge, sizeof(float) * 24);
  out->model.templateLoaded = true;
  out->model.evalPrepare();
  out->model.doEvalMode00();
  // The labelled chin and cheeks in this model's gauge.
  std::memcpy(out->trueGauge, templateGauge, sizeof(float) * 24);
  float u8, v8;
  toGauge(out->model, landmark(out->points, 8), &u8, &v8);
  const float dv = v8 - (templateGauge[13] + templateGauge[15]) / 2;
  out->trueGauge[13] += dv;
  out->trueGauge[15] += dv;
  for (int side = 0; side < 2; ++side) {
    float shift = 0;
    for (int k = 2; k <= 5; ++k) {
      const int p = side == 0 ? k : 13 - k;
      // The labelled jaw's u at this point's v, from the nearer jaw point.
      float best = 1e9f, bu = 0;
      for (int j = side == 0 ? 8 : 0; j <= (side == 0 ? 16 : 8); ++j) {
        float u, v;
        toGauge(out->model, landmark(out->points, j), &u, &v);
        if (std::fabs(v - templateGauge[2 * p + 1]) < best) {
          best = std::fabs(v - templateGauge[2 * p + 1]);
          bu = u;
        }
      }
      shift += (side == 0 ? bu - templateGauge[2 * p] : templateGauge[2 * p] - bu) / 4;
    }
    float shifted[24];
    cheekShifted(out->trueGauge, side, shift, shifted);
    std::memcpy(out->trueGauge, shifted, sizeof shifted);
  }
  return true;
}

void addChinSamples(HeadCase& c, int count, std::mt19937& rng, Dataset* data) {
  const float* g = c.model.gauge;
  c.model.makeCoordFromIndex0_(g);
  c.model.makeCoordFromIndex10_(g);
  c.model.makeCoordFromIndex11_(g);
  std::uniform_int_distribution<int> tPick(-20, 32), kPick(-4, 4);
  std::normal_distribution<float> near(0.0f, 3.0f);
  const int tTrue = int(std::lround((c.trueGauge[13] - g[13]) / 0.01f));
  std::vector<float> s(kChinInputs);
  for (int n = 0; n < count; ++n) {
    const int t = n % 2 ? tPick(rng) : tTrue + int(std::lround(near(rng)));
    const int k = n % 2 ? kPick(rng) : int(std::lround(near(rng) / 2));
    addChinCandidate(c, k, t, s, data);
  }
}

void addCheekSamples(HeadCase& c, int count, std::mt19937& rng, Dataset* data) {
  std::uniform_real_distribution<float> wide(-0.35f, 0.35f);
  std::normal_distribution<float> near(0.0f, 0.04f);
  std::vector<float> s(kSideInputs);
  const float eyes = eyeDistance(c.model);
  for (int n = 0; n < count; ++n) {
    const int side = n % 2;
    const float offset = (n / 2) % 2 ? wide(rng) : near(rng);
    float cand[24];
    cheekShifted(c.trueGauge, side, offset, cand);
    c.model.makeCoordFromIndex4(side, -0.5f, 0.5f, cand, 128, 128);
    sampleTable(c.model.patch, c.model.sideSamples(), kSideInputs, s.data());
    data->add(s.data(), gaussian(std::fabs(offset) * c.model.L / eyes, 0.05f));
  }
}

float searchChin(HeadCase& c, velmora::NeuralNetwork3* n0, velmora::NeuralNetwork3* n10,
                 velmora::NeuralNetwork3* n11) {
  velmora::NeuralNetwork3* const nets[3] = {n0, n10, n11};
  const std::vector<ChinCandidate> all = scanChins(c, nets);
  // The search keeps the first of equal scores.
  float best = -100.0f;
  Point found{0, 0};
  for (const ChinCandidate& k : all) {
    if (k.score > best) {
      best = k.score;
      found = k.chin;
    }
  }
  const Point truth = landmark(c.points, 8);
  return std::hypot(found.x - truth.x, found.y - truth.y) / eyeDistance(c.model);
}

int addChinMistakes(HeadCase& c, velmora::NeuralNetwork3* const nets[3], float tolerance, int most, Dataset* data) {
  const std::vector<ChinCandidate> all = scanChins(c, nets);
  const Point truth = landmark(c.points, 8);
  const float eyes = eyeDistance(c.model);
  auto offBy = [&](const ChinCandidate& k) { return std::hypot(k.chin.x - truth.x, k.chin.y - truth.y) / eyes; };
  size_t nearest = 0;
  for (size_t i = 1; i < all.size(); ++i) {
    if (offBy(all[i]) < offBy(all[nearest])) nearest = i;
  }
  // Far from the candidate nearest the labelled chin, not from the chin
  // itself: a frame whose chin no candidate reaches (a turned face, its chin
  // beyond the search's sideways steps) would else count its best
  // candidates as mistakes.
  const Point best = all[nearest].chin;
  std::vector<ChinCandidate> taken;
  for (const ChinCandidate& k : all) {
    const float apart = std::hypot(k.chin.x - best.x, k.chin.y - best.y) / eyes;
    if (k.score > all[nearest].score && apart > tolerance) taken.push_back(k);
  }
  if (most > 0 && taken.size() > size_t(most)) {
    // The highest-scoring first; equal scores keep the search's order.
    std::stable_sort(taken.begin(), taken.end(),
                     [](const ChinCandidate& a, const ChinCandidate& b) { return a.score > b.score; });
    taken.resize(size_t(most));
  }
  if (most > 0 && !taken.empty()) taken.push_back(all[nearest]);
  std::vector<float> s(kChinInputs);
  for (const ChinCandidate& k : taken) addChinCandidate(c, k.k, k.t, s, data);
  return int(taken.size());
}

float searchCheeks(HeadCase& c, velmora::NeuralNetwork3* n6, velmora::NeuralNetwork3* n7) {
  std::vector<float> s(kSideInputs);
  float error = 0;
  for (int side = 0; side < 2; ++side) {
    float best = -100.0f, bestOffset = 0;
    for (int step = -15; step <= 15; ++step) {
      const float offset = 0.02f * float(step);
      float cand[24];
      cheekShifted(c.trueGauge, side, offset, cand);
      c.model.makeCoordFromIndex4(side, -0.5f, 0.5f, cand, 128, 128);
      sampleTable(c.model.patch, c.model.sideSamples(), kSideInputs, s.data());
      float score = 0;
      for (velmora::NeuralNetwork3* net : {n6, n7}) {
        for (int i = 0; i < kSideInputs; ++i) net->SetInput(i, s[size_t(i)]);
        net->FeedForward();
        score += 0.5f * net->GetOutput(0);
      }
      if (score > best) {
        best = score;
        bestOffset = offset;
      }
    }
    error += 0.5f * std::fabs(bestOffset) * c.model.L / eyeDistance(c.model);
  }
  return error;
}

}  // namespace networks
