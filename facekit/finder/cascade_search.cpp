// The cascade searches over an integral image (rows from row 0). One scan
// loop serves every variant; the variants differ in how a window is
// evaluated (windowOutcome).
#include "facekit/finder/cascade_search.h"

#include <new>

#ifdef __SSE2__
#include <emmintrin.h>  // four margins at a time
#endif

#include "facekit/finder/cascade_eval.h"
#include "facekit/finder/cascade_eval_wide.h"
#include "facekit/contract.h"
#include "facekit/finder/pixdif_feature.h"

namespace velmora {

namespace {

enum class Variant { kIndependent, kInherit, kReal, kTree, kRealTree };

// What one window gave: up to three accepting children with their scores,
// or (single cascades and direct trees) one score.
struct windowOutcome {
  int accepted;            // number of candidates to store
  float score[3];
  int angleIndex[3];       // child index for the angle, -1 for none
  const machineParam* keyFrom;
};

// Extent of the reads of m's scaled squares, relative to the window.
void growExtent(const machineParam* m, int side, int* maxX, int* maxY) {
  for (int j = 0; j < m->nWeak; ++j) {
    const int* c = m->scaledCoord + j * m->nCoord;
    for (int p = 0; p < 2; ++p) {
      if (c[2 * p] + side > *maxX) *maxX = c[2 * p] + side;
      if (c[2 * p + 1] + side > *maxY) *maxY = c[2 * p + 1] + side;
    }
  }
}

bool isTree(Variant v) { return v == Variant::kTree || v == Variant::kRealTree; }

// The cascades a variant uses, in evaluation order: for trees the parent,
// child 0, child 1 and (treeCount >= 3) child 2.
int cascadesOf(const scanParam* r, Variant v, machineParam** out) {
  if (!isTree(v)) {
    out[0] = r->machine[0];
    return out[0] ? 1 : 0;
  }
  int n = 0;
  out[n++] = r->machine[1];
  out[n++] = r->machine[0];
  out[n++] = r->machine[2];
  if (r->treeCount >= 3) out[n++] = r->machine[3];
  for (int i = 0; i < n; ++i) {
    if (!out[i]) return 0;
  }
  return n;
}

// The results of one row of windows through the cascades of a kind-1
// search: the first cascade's margins and totals for every window, each
// child's margins, and for children run on a list, the offsets in the row
// and parent totals of the windows the parent passes. One allocation per
// scan, room for a row.
struct rowScratch {
  int room;
  float* block;  // owned: every array below, one after the other
  float* margin;
  float* total;
  float* parentTotal;
  float* childMargin[3];
  float* childTotal;
  int* at;

  rowScratch() : room(0), block(nullptr), margin(nullptr), total(nullptr), parentTotal(nullptr), childMargin{},
                 childTotal(nullptr), at(nullptr) {}
  // Room for rows of up to width windows; false when there is none.
  bool reserve(int width) {
    const size_t n = size_t(width > 0 ? width : 1);
    block = new (std::nothrow) float[7 * n];
    at = new (std::nothrow) int[n];
    if (!block || !at) return false;
    room = int(n);
    margin = block;
    total = block + n;
    parentTotal = block + 2 * n;
    for (int c = 0; c < 3; ++c) childMargin[c] = block + (3 + c) * n;
    childTotal = block + 6 * n;
    return true;
  }
  ~rowScratch() {
    delete[] block;
    delete[] at;
  }
  rowScratch(const rowScratch&) = delete;
  rowScratch& operator=(const rowScratch&) = delete;
};

// The cascades of a kind-1 search over square sums, prepared per scale;
// empty (count 0) for the other searches or when there was no room.
struct boxSumPlan {
  boxSumCascade cascades[4];
  int count;
  int* offsets;  // owned: every cascade's offsets, one after the other
  rowScratch row;

  boxSumPlan(const searchImage* img, machineParam* const* list, int n, Variant v)
      : cascades{}, count(0), offsets(nullptr), row() {
    if (!img->boxSums || (v != Variant::kReal && v != Variant::kRealTree) || !row.reserve(img->width)) return;
    long long total = 0;
    for (int i = 0; i < n; ++i) total += 2LL * list[i]->nWeak;
    offsets = new (std::nothrow) int[size_t(total > 0 ? total : 1)];
    if (!offsets) return;
    int* next = offsets;
    for (int i = 0; i < n; ++i) {
      cascades[i] = {list[i], next};
      next += 2 * list[i]->nWeak;
    }
    count = n;
  }
  ~boxSumPlan() { delete[] offsets; }
  boxSumPlan(const boxSumPlan&) = delete;
  boxSumPlan& operator=(const boxSumPlan&) = delete;

  void prepare(int stride) {
    for (int i = 0; i < count; ++i) makeBoxSumOffsets(cascades[i].m, stride, const_cast<int*>(cascades[i].offsets));
  }
};

// Kind-1 cascade i (m) of the variant on the window: from the prepared
// offsets where the plan has them, else as evalRealStages.
float realMargin(const boxSumPlan& plan, int i, const machineParam* m, const featureWindow* w, float start,
                 float* finalTotal) {
  if (i < plan.count) {
    const int* window = w->boxSums + w->y * w->stride + w->x;
    return evalRealStagesAt(&plan.cascades[i], window, w->reciprocal, start, finalTotal);
  }
  return evalRealStages(m, w, start, finalTotal);
}

float singleMargin(const boxSumPlan& plan, const machineParam* m, const featureWindow* w, Variant v,
                   float* finalSum) {
  switch (v) {
    case Variant::kIndependent: return evalDiscreteStages(m, w, 0, 0, 0.0f, finalSum);
    case Variant::kReal:
    case Variant::kRealTree: return realMargin(plan, 0, m, w, 0.0f, finalSum);
    default: return evalDiscreteStages(m, w, 1, 0, 0.0f, finalSum);
  }
}

// The outcome of a window whose first cascade gave margin and finalSum.
windowOutcome finishWindow(const scanParam* r, machineParam* const* cascades, int nCascades,
                           const boxSumPlan& plan, Variant v, int direct, const featureWindow* w, float margin,
                           float finalSum) {
  windowOutcome out{};
  out.keyFrom = cascades[0];
  if (!isTree(v) || direct) {
    if (margin > 0.0f) {
      out.accepted = 1;
      out.score[0] = margin;
      out.angleIndex[0] = -1;
    }
    return out;
  }
  if (margin < 0.0f) return out;
  const float parentSum = finalSum;
  float childScore[3] = {-1.0f, -1.0f, -1.0f};
  for (int c = 0; c + 1 < nCascades; ++c) {
    const machineParam* child = cascades[c + 1];
    float childSum = 0.0f;
    const float childMargin =
        v == Variant::kRealTree
            ? realMargin(plan, c + 1, child, w, parentSum - child->parentThr, &childSum)
            : evalDiscreteStages(child, w, 1, 1, parentSum, &childSum);
    childScore[c] = childMargin > 0.0f ? childMargin : -1.0f;
    out.keyFrom = child;
  }
  for (int c = 0; c < r->treeCount && c < 3; ++c) {
    if (childScore[c] > 0.0f) {
      out.score[out.accepted] = childScore[c];
      out.angleIndex[out.accepted] = c;
      ++out.accepted;
    }
  }
  return out;
}

windowOutcome evaluateWindow(const scanParam* r, machineParam* const* cascades, int nCascades,
                             const boxSumPlan& plan, Variant v, int direct, const featureWindow* w) {
  float finalSum = 0.0f;
  const float margin = singleMargin(plan, cascades[0], w, v, &finalSum);
  return finishWindow(r, cascades, nCascades, plan, v, direct, w, margin, finalSum);
}

void storeCandidate(scanParam* r, const scaleParam& p, int x, int y, float score, int angle,
                    const machineParam* keyFrom) {
  if (r->count >= kMaxCandidates) return;
  const int i = r->count++;
  r->score[i] = score;
  r->angle[i] = angle;
  int width = int(float(p.winWidth) * p.stretch);
  int height = p.winHeight;
  if (r->rotMode == 1 || r->rotMode == 2) {
    const int t = width;
    width = height;
    height = t;
  }
  r->rect[i][0] = x;
  r->rect[i][1] = y;
  r->rect[i][2] = width;
  r->rect[i][3] = height;
  r->centre[i][0] = float(x) + p.halfScale + float(keyFrom->scaledKey[0]) * p.scale;
  r->centre[i][1] = float(y) + p.halfScale + float(keyFrom->scaledKey[1]) * p.scale;
}

// Whether any of margins[c][q .. q + 3], c < children, is above 0.
bool anyAboveZero(float* const* margins, int children, int q) {
#ifdef __SSE2__
  __m128 above = _mm_setzero_ps();
  for (int c = 0; c < children; ++c) above = _mm_or_ps(above, _mm_cmpgt_ps(_mm_loadu_ps(margins[c] + q), _mm_setzero_ps()));
  return _mm_movemask_ps(above) != 0;
#else
  for (int c = 0; c < children; ++c) {
    for (int k = 0; k < 4; ++k) {
      if (margins[c][q + k] > 0.0f) return true;
    }
  }
  return false;
#endif
}

// One row of n windows (the first at x0, y; `first` the square-sum image
// there) through a kind-1 search, storing what the plain loop would in its
// order: the first cascade over the whole row, then (trees) each child over
// the windows the parent passes, then the candidates window by window.
// firstNarrow: the narrowed square sums there, when they serve the scale.
void scanRealRow(scanParam* r, const scaleParam& p, machineParam* const* cascades, int nCascades,
                 boxSumPlan& plan, Variant v, const int* first, const int16_t* firstNarrow, int n, int x0, int y,
                 float reciprocal) {
  rowScratch& s = plan.row;
  VL_REQUIRE(n <= s.room, "row of %d windows, room for %d", n, s.room);
  if (firstNarrow) {
    evalRealStagesRowNarrow(&plan.cascades[0], firstNarrow, p.step, n, reciprocal, s.margin, s.total);
  } else {
    evalRealStagesRow(&plan.cascades[0], first, p.step, n, reciprocal, s.margin, s.total);
  }
  if (v == Variant::kReal) {
    for (int i = 0; i < n; ++i) {
      if (s.margin[i] > 0.0f) storeCandidate(r, p, x0 + i * p.step, y, s.margin[i], 0, cascades[0]);
    }
    return;
  }
  // The children run where the parent's margin is not below 0: over the
  // row, leaving the others out, or (when few pass) gathered into a list.
  // A list reads by gathers; 16-bit rows of 32 cost little more than a list
  // as long as about one window in 32 passes.
  const int passed = gatherPassed(s.margin, s.total, n, p.step, s.at, s.parentTotal);
  if (passed == 0) return;
  const bool gathered = passed * (firstNarrow ? 32 : 8) < n;
  for (int c = 0; c + 1 < nCascades; ++c) {
    const float offset = cascades[c + 1]->parentThr;
    if (gathered) {
      evalRealStagesList(&plan.cascades[c + 1], first, s.at, passed, reciprocal, s.parentTotal, offset,
                         s.childMargin[c], s.childTotal);
    } else if (firstNarrow) {
      evalRealStagesRowWhereNarrow(&plan.cascades[c + 1], firstNarrow, p.step, n, s.margin, reciprocal, s.total,
                                   offset, s.childMargin[c], s.childTotal);
    } else {
      evalRealStagesRowWhere(&plan.cascades[c + 1], first, p.step, n, s.margin, reciprocal, s.total, offset,
                             s.childMargin[c], s.childTotal);
    }
  }
  // The centre takes the key point of the last child evaluated.
  const machineParam* keyFrom = cascades[nCascades - 1];
  const int children = r->treeCount < nCascades - 1 ? r->treeCount : nCascades - 1;
  // Children's margins are -1 where they did not run, so only the rare
  // accepted windows take the branch.
  const int count = gathered ? passed : n;
  for (int q = 0; q < count; ++q) {
    // Four windows at a time skip when none of them is accepted.
    if ((q & 3) == 0 && q + 4 <= count && !anyAboveZero(s.childMargin, children < 3 ? children : 3, q)) {
      q += 3;
      continue;
    }
    unsigned hits = 0;
    for (int c = 0; c < children && c < 3; ++c) hits |= unsigned(s.childMargin[c][q] > 0.0f) << c;
    if (!hits) continue;
    const int x = x0 + (gathered ? s.at[q] : q * p.step);
    for (int c = 0; c < children && c < 3; ++c) {
      if (hits & (1u << c)) storeCandidate(r, p, x, y, s.childMargin[c][q], r->childAngle[c], keyFrom);
    }
  }
}

bool narrowServesAll(const boxSumPlan& plan, float reciprocal) {
  for (int i = 0; i < plan.count; ++i) {
    if (!narrowRowsServe(plan.cascades[i].m, reciprocal)) return false;
  }
  return plan.count > 0;
}

void prepareScale(scanParam* r, machineParam* const* cascades, int n, Variant v, float s,
                  float stretch) {
  for (int i = 0; i < n; ++i) {
    // The tree's third child is the +20-degree cascade turned into -20.
    const int mirror = isTree(v) && i == 3 ? 1 : r->mirror;
    scaleMachineFeatures(cascades[i], s, stretch, mirror, r->rotMode);
  }
}

// The windows of one scale: top-left corners x0 .. lastX, y0 .. lastY (in
// steps of the scale's step), and how far right of and below its corner a
// window reads (maxX, maxY pixels).
struct scaleWindows {
  int x0, y0, lastX, lastY;
  int maxX, maxY;
};

// Prepares the used cascades for scale p and places its windows; false
// when the scale is skipped.
bool placeWindows(int width, int height, scanParam* r, machineParam* const* cascades, int used, Variant v,
                  const scaleParam& p, scaleWindows* out) {
  if (p.side == 0 || !(p.stretch > 0.0f)) return false;
  prepareScale(r, cascades, used, v, p.scale, p.stretch);
  scaleWindows g{};
  for (int c = 0; c < used; ++c) growExtent(cascades[c], p.side, &g.maxX, &g.maxY);
  g.y0 = p.y > 1 ? p.y : 1;
  g.x0 = p.x > 1 ? p.x : 1;
  g.lastX = g.x0 + p.xRange < width - g.maxX ? g.x0 + p.xRange : width - g.maxX;
  g.lastY = g.y0 + p.yRange < height - g.maxY ? g.y0 + p.yRange : height - g.maxY;
  *out = g;
  return true;
}

int usedCascadesOf(const scanParam* r, Variant v, int direct, machineParam** cascades) {
  const int n = cascadesOf(r, v, cascades);
  return n > 0 && isTree(v) && direct ? 1 : n;
}

int scan(const searchImage* img, scanParam* r, const scaleParam* t, int n, int direct, Variant v) {
  VL_REQUIRE(img && img->integral && img->width >= 1 && img->height >= 1 && r && (n == 0 || t),
             "image %dx%d n %d", img ? img->width : -1, img ? img->height : -1, n);
  machineParam* cascades[4] = {nullptr, nullptr, nullptr, nullptr};
  const int usedCascades = usedCascadesOf(r, v, direct, cascades);
  if (usedCascades == 0) return r->count;
  boxSumPlan plan(img, cascades, usedCascades, v);
  for (int i = 0; i < n; ++i) {
    const scaleParam& p = t[i];
    scaleWindows g;
    if (!placeWindows(img->width, img->height, r, cascades, usedCascades, v, p, &g)) continue;
    const int maxY = g.maxY;
    const int x0 = g.x0;
    const int y0 = g.y0;
    const int lastX = g.lastX;
    featureWindow w{img->integral, img->width, 0, 0, p.side, pixdifReciprocal(p.side), nullptr};
    const bool rows = plan.count > 0 && plan.cascades[0].m->range >= 1 && (v == Variant::kReal || !direct);
    int16_t* narrow = nullptr;
    if (img->boxSums) {
      // Only the squares the windows of this scale read: from the first
      // window's corner to the farthest square of the last window.
      const int area[4] = {x0, y0, lastX + g.maxX - p.side, g.lastY + maxY - p.side};
      plan.prepare(img->width);
      if (rows && p.step <= 2 && img->narrowSums && narrowServesAll(plan, w.reciprocal)) narrow = img->narrowSums;
      fillBoxSumsIn(img->integral, img->width, img->height, p.side, area, img->boxSums, narrow);
      w.boxSums = img->boxSums;
    }
    for (int y = y0; y <= y0 + p.yRange && y + maxY <= img->height; y += p.step) {
      if (rows) {
        const int n = lastX >= x0 ? (lastX - x0) / p.step + 1 : 0;
        const int at = y * img->width + x0;
        scanRealRow(r, p, cascades, usedCascades, plan, v, img->boxSums + at, narrow ? narrow + at : nullptr, n, x0, y,
                    w.reciprocal);
        continue;
      }
      w.y = y;
      for (int x = x0; x <= lastX; x += p.step) {
        w.x = x;
        const windowOutcome o = evaluateWindow(r, cascades, usedCascades, plan, v, direct, &w);
        for (int k = 0; k < o.accepted; ++k) {
          const int angle = o.angleIndex[k] >= 0 ? r->childAngle[o.angleIndex[k]] : 0;
          storeCandidate(r, p, x, y, o.score[k], angle, o.keyFrom);
        }
      }
    }
  }
  return r->count;
}

int readArea(int width, int height, scanParam* r, const scaleParam* t, int n, int direct, Variant v, int area[4]) {
  VL_REQUIRE(r && area && width >= 1 && height >= 1 && (n == 0 || t), "image %dx%d n %d", width, height, n);
  machineParam* cascades[4] = {nullptr, nullptr, nullptr, nullptr};
  const int used = usedCascadesOf(r, v, direct, cascades);
  int found = 0;
  for (int i = 0; i < n && used > 0; ++i) {
    scaleWindows g;
    if (!placeWindows(width, height, r, cascades, used, v, t[i], &g)) continue;
    if (g.lastX < g.x0 || g.lastY < g.y0) continue;
    const int box[4] = {g.x0, g.y0, g.lastX + g.maxX - 1, g.lastY + g.maxY - 1};
    for (int k = 0; k < 2; ++k) {
      area[k] = found && area[k] < box[k] ? area[k] : box[k];
      area[k + 2] = found && area[k + 2] > box[k + 2] ? area[k + 2] : box[k + 2];
    }
    found = 1;
  }
  return found;
}

}  // namespace

int searchReadArea(int width, int height, scanParam* r, const scaleParam* t, int n, int tree, int direct,
                   int area[4]) {
  return readArea(width, height, r, t, n, direct, tree ? Variant::kRealTree : Variant::kReal, area);
}

void scalePixdifFeatures(scanParam* r, float s, float stretch) {
  scaleMachineFeatures(r->machine[0], s, stretch, r->mirror, r->rotMode);
}

void scalePixdifFeaturesTree(scanParam* r, machineParam* m, float s, float stretch, int mirror) {
  scaleMachineFeatures(m, s, stretch, mirror, r->rotMode);
}

int searchByCascade(const searchImage* img, scanParam* r, const scaleParam* t, int n, int direct) {
  return scan(img, r, t, n, direct, Variant::kIndependent);
}

int searchByCascadeInherit(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                           int direct) {
  return scan(img, r, t, n, direct, Variant::kInherit);
}

int searchByCascadeReal(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                        int direct) {
  return scan(img, r, t, n, direct, Variant::kReal);
}

int searchByCascadeTree(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                        int direct) {
  return scan(img, r, t, n, direct, Variant::kTree);
}

int searchByCascadeRealTree(const searchImage* img, scanParam* r, const scaleParam* t, int n,
                            int direct) {
  return scan(img, r, t, n, direct, Variant::kRealTree);
}

}  // namespace velmora
