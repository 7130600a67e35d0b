/*
 * Trains one cascade stage at a time by real boosting and converts the finished model to the
 * finder's record. trainStage repeatedly asks bestRule for the pixel-difference rule that best
 * separates the weighted sets, adds its output to every sample's total, and resets the stage
 * threshold from the positives. The totals are the shared state: they give the next round's
 * weights, decide who survives the stage, and carry on into later stages. Binning goes through a
 * table filled by the finder's own weak output, so training and detection agree on bin edges.
 */
#include "tools/cascades/real_boost.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "facekit/finder/pixdif_feature.h"
#include "tools/cascades/parallel_for.h"

namespace cascades {

void SampleSet::add(const int* s, float rec, float t) {
  // s must hold units ints; the three vectors grow together so that index i means the same sample
  // in each.
  sums.insert(sums.end(), s, s + units);
  reciprocal.push_back(rec);
  total.push_back(t);
}

// Compacts in place. The write position never passes the read position, so no unread sample is
// overwritten: flags 1, 0, 1 move sample 2 into slot 1. The vectors shrink only after the loop
// because size() reads total.
void SampleSet::keep(const std::vector<char>& flags) {
  long out = 0;
  for (long i = 0; i < size(); ++i) {
    if (!flags[size_t(i)]) continue;
    if (out != i) {
      std::copy(at(i), at(i) + units, sums.begin() + out * units);
      reciprocal[size_t(out)] = reciprocal[size_t(i)];
      total[size_t(out)] = total[size_t(i)];
    }
    ++out;
  }
  sums.resize(size_t(out) * size_t(units));
  reciprocal.resize(size_t(out));
  total.resize(size_t(out));
}

namespace {

// Bin of every integer feature value -255 .. 255, from the finder's output
// of a rule whose table row is the bin index itself.
struct BinTable {
  int bin[511];
  BinTable() {
    velmora::machineParam probe;
    velmora::allocMachineParam(&probe, velmora::kCascadeReal, 1, 1, kBins);
    probe.range = kRange;
    probe.shift = kShift;
    for (int b = 0; b < kBins; ++b) probe.table[b] = float(b);
    // The index is shifted by 255, so value -255 lands in entry 0 and 255 in entry 510.
    for (int v = -255; v <= 255; ++v) bin[v + 255] = int(velmora::realWeakOutput(&probe, 0, float(v)));
    velmora::deleteCascadeMachineParamInherit(&probe);
  }
};

// The static local is built once, on first use, and its initialisation is thread-safe; that
// matters because histogram calls this from several workers.
const BinTable& bins() {
  static const BinTable table;
  return table;
}

inline int binAt(const int* sums, int a, int b, float rec) {
  const int v = int(velmora::pixdifValue(sums[a], sums[b], rec));
  return bins().bin[v + 255];
}

}  // namespace

// The fraction is cut towards zero and values outside the table are clamped to its ends, so 300
// gets the bin of 255. binAt has no such clamp and relies on the feature value staying within -255
// .. 255.
int binOfValue(float v) {
  const int i = int(v);
  return bins().bin[std::clamp(i, -255, 255) + 255];
}

float ruleOutput(const WeakRule& r, const int* sums, float reciprocal) {
  return r.table[binAt(sums, r.a, r.b, reciprocal)];
}

int toMachineParam(const CascadeModel& model, velmora::machineParam* m) {
  const int stages = int(model.perStage.size());
  const int weak = int(model.weak.size());
  if (velmora::allocMachineParam(m, velmora::kCascadeReal, stages, weak, kBins)) return 1;
  m->winW = model.winW;
  m->winH = model.winH;
  m->keyX = model.keyX;
  m->keyY = model.keyY;
  m->range = kRange;
  m->shift = kShift;
  m->parentThr = model.parentThr;
  m->winArea = model.winW * model.winH;
  for (int k = 0; k < stages; ++k) {
    m->weakPerStage[k] = model.perStage[size_t(k)];
    m->stageThr[k] = model.stageThr[size_t(k)];
    m->prevThr[k] = 0.0f;
  }
  for (int j = 0; j < weak; ++j) {
    const WeakRule& r = model.weak[size_t(j)];
    int* c = m->coord + 4 * j;
    // Units are numbered row by row, so the remainder is the column and the quotient the row: with
    // winW 20, unit 47 is x = 7, y = 2.
    c[0] = r.a % model.winW;
    c[1] = r.a / model.winW;
    c[2] = r.b % model.winW;
    c[3] = r.b / model.winW;
    std::copy(r.table, r.table + kBins, m->table + size_t(j) * kBins);
  }
  // A record that fails the check is released here, so the caller deletes m only after a return of
  // 0.
  if (velmora::checkMachineParam(m)) {
    velmora::deleteCascadeMachineParamInherit(m);
    return 1;
  }
  return 0;
}

std::vector<std::pair<int, int>> allUnitPairs(int units) {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < units; ++a) {
    for (int b = a + 1; b < units; ++b) pairs.emplace_back(a, b);
  }
  return pairs;
}

namespace {

// Boosting weights exp(-y * total), scaled so the class sums to 0.5 whatever its size. Samples on
// the wrong side weigh more: positives with totals 0 and -1 get about 0.13 and 0.37. Clamping the
// exponent keeps one extreme total from overflowing the sum.
std::vector<double> classWeights(const SampleSet& set, float y) {
  std::vector<double> w(size_t(set.size()));
  double sum = 0.0;
  for (long i = 0; i < set.size(); ++i) {
    w[size_t(i)] = std::exp(std::clamp(-double(y) * set.total[size_t(i)], -30.0, 30.0));
    sum += w[size_t(i)];
  }
  for (double& v : w) v = sum > 0 ? 0.5 * v / sum : 0.0;
  return w;
}

// A set's sums unit by unit (unit u of every sample in sample order), so
// that a feature's histogram reads two runs of memory instead of two ints
// of every sample's row. Built once per stage: the samples change only
// when a stage ends.
struct UnitColumns {
  long samples = 0;
  std::vector<int> sums;
  explicit UnitColumns(const SampleSet& set) : samples(set.size()), sums(set.sums.size()) {
    for (long i = 0; i < samples; ++i) {
      const int* row = set.at(i);
      for (int u = 0; u < set.units; ++u) sums[size_t(u) * size_t(samples) + size_t(i)] = row[u];
    }
  }
  const int* unit(int u) const { return sums.data() + size_t(u) * size_t(samples); }
};

// The weighted bins of feature (a, b), summed in sample order.
void histogram(const SampleSet& set, const UnitColumns& columns, const std::vector<double>& w, int a, int b,
               double* h) {
  std::fill(h, h + kBins, 0.0);
  const int* sa = columns.unit(a);
  const int* sb = columns.unit(b);
  const float* rec = set.reciprocal.data();
  // Pointing at the middle entry lets negative feature values index the table directly.
  const int* bin = bins().bin + 255;
  for (long i = 0; i < set.size(); ++i) {
    h[bin[int(velmora::pixdifValue(sa[i], sb[i], rec[i]))]] += w[size_t(i)];
  }
}

// Tries count features drawn with repeats and returns the one with the lowest loss, its table
// fitted to the current weights. features must not be empty and count must be at least 1.
WeakRule bestRule(const SampleSet& pos, const UnitColumns& posColumns, const SampleSet& neg,
                  const UnitColumns& negColumns, const std::vector<std::pair<int, int>>& features,
                  std::mt19937* rng, int count) {
  const std::vector<double> wp = classWeights(pos, 1.0f);
  const std::vector<double> wn = classWeights(neg, -1.0f);
  std::vector<int> pick(static_cast<size_t>(count));
  std::uniform_int_distribution<int> any(0, int(features.size()) - 1);
  // All draws happen before the parallel loop, so the random sequence does not depend on thread
  // timing. Each worker then writes only its own loss entry, and a tie goes to the earliest pick.
  for (int& p : pick) p = any(*rng);
  std::vector<double> loss(static_cast<size_t>(count));
  parallelFor(count, [&](long i, int) {
    double hp[kBins];
    double hn[kBins];
    const auto& f = features[size_t(pick[size_t(i)])];
    histogram(pos, posColumns, wp, f.first, f.second, hp);
    histogram(neg, negColumns, wn, f.first, f.second, hn);
    // The loss measures how far the classes overlap: 0 when no bin holds both, 0.5 when their
    // histograms are equal.
    double z = 0.0;
    for (int b = 0; b < kBins; ++b) z += std::sqrt(hp[b] * hn[b]);
    loss[size_t(i)] = z;
  });
  const long best = std::min_element(loss.begin(), loss.end()) - loss.begin();
  WeakRule rule;
  rule.a = features[size_t(pick[size_t(best)])].first;
  rule.b = features[size_t(pick[size_t(best)])].second;
  double hp[kBins];
  double hn[kBins];
  histogram(pos, posColumns, wp, rule.a, rule.b, hp);
  histogram(neg, negColumns, wn, rule.a, rule.b, hn);
  // The small term keeps the logarithm finite for empty bins and gives 0 where both are empty.
  // With hp 0.1 and hn 0 the half log is about 3.45, which the clamp cuts to 2 so that one rule
  // cannot dominate the total.
  const double eps = 1e-4;
  for (int b = 0; b < kBins; ++b) {
    const double h = 0.5 * std::log((hp[b] + eps) / (hn[b] + eps));
    rule.table[b] = float(std::clamp(h, -2.0, 2.0));
  }
  return rule;
}

// The threshold that keeps at least minHit of the positives.
float hitThreshold(const SampleSet& pos, float minHit) {
  std::vector<float> t = pos.total;
  std::sort(t.begin(), t.end());
  // With 1000 positives and minHit 0.997 drop is 3, so the threshold sits just below the fourth
  // lowest total and at most three are lost. An empty set gives 0.
  const long drop = long(std::floor(double(1.0f - minHit) * double(t.size())));
  return t.empty() ? 0.0f : t[size_t(std::clamp<long>(drop, 0, long(t.size()) - 1))] - 1e-4f;
}

float passShare(const SampleSet& set, float thr) {
  long n = 0;
  for (float t : set.total) n += t >= thr;
  return set.size() ? float(n) / float(set.size()) : 0.0f;
}

}  // namespace

float trainStage(CascadeModel* model, SampleSet* pos, SampleSet* neg, const StageGoal& goal,
                 const std::vector<std::pair<int, int>>& features, std::mt19937* rng) {
  int added = 0;
  float thr = 0.0f;
  float falseShare = 1.0f;
  const UnitColumns posColumns(*pos);
  const UnitColumns negColumns(*neg);
  while (added < goal.maxWeak) {
    const WeakRule rule = bestRule(*pos, posColumns, *neg, negColumns, features, rng, goal.featuresPerRound);
    // Both sets must be updated before the next round, since bestRule derives its weights from
    // these totals. The unit columns stay valid because the sums are untouched until keep runs.
    for (SampleSet* set : {pos, neg}) {
      parallelFor(set->size(), [&](long i, int) {
        set->total[size_t(i)] += ruleOutput(rule, set->at(i), set->reciprocal[size_t(i)]);
      });
    }
    model->weak.push_back(rule);
    ++added;
    thr = hitThreshold(*pos, goal.minHit);
    falseShare = passShare(*neg, thr);
    // Reaching the false share early is not enough before minWeak rules. If maxWeak comes first,
    // the stage closes with its share still above the goal.
    if (added >= goal.minWeak && falseShare <= goal.maxFalse) break;
  }
  model->perStage.push_back(added);
  model->stageThr.push_back(thr);
  for (SampleSet* set : {pos, neg}) {
    std::vector<char> flags(size_t(set->size()));
    // The same >= test as in passShare, so the share returned matches the negatives that remain.
    for (long i = 0; i < set->size(); ++i) flags[size_t(i)] = set->total[size_t(i)] >= thr;
    set->keep(flags);
  }
  std::fprintf(stderr, "  stage %zu: %d weak, threshold %.3f, %.4f of negatives pass, %ld positives left\n",
               model->perStage.size(), added, double(thr), double(falseShare), pos->size());
  return falseShare;
}

}  // namespace cascades
