// Grouping of scan candidates in fixed arrays of kMaxGroups groups.
#include "facekit/finder/scan_grouping.h"

#include <cmath>
#include <cstring>

#include "facekit/finder/finder_assert.h"
#include "facekit/finder/st_image.h"

namespace velmora {

namespace {

// Reduces a scan's overlapping candidates in place, within the arrays of one scanParam. Both
// groupings first add the candidates up in groups on the stack, then write the results over the
// front of the arrays and lower the count. A group is matched by its first member alone, so the
// outcome depends on candidate order. The double-detection pass averages nothing: of two near
// entries it keeps the data of the better one.
struct group {
  float anchorX, anchorY, anchorWidth;
  int anchorAngle;
  float centreSum[2];
  int rectSum[4];
  float scoreSum;
  int members;
  int childMembers[kMaxChildAngles];
  float childScore[kMaxChildAngles];
};

bool near(float ax, float ay, float aw, float cx, float cy, float w, float posTol, float sizeTol) {
  return std::fabs(cx - ax) / aw < posTol && std::fabs(cy - ay) / aw < posTol &&
         std::fabs(w - aw) / aw < sizeTol;
}

int childIndexOf(const scanParam* r, int angle) {
  for (int c = 0; c < r->treeCount && c < kMaxChildAngles; ++c) {
    if (r->childAngle[c] == angle) return c;
  }
  return -1;
}

// Steps shared by both groupings: candidates into groups.
int collectGroups(const scanParam* r, float posTol, float sizeTol, group* groups) {
  int n = 0;
  for (int i = 0; i < r->count; ++i) {
    const float cx = r->centre[i][0];
    const float cy = r->centre[i][1];
    const float w = float(r->rect[i][2]);
    int g = 0;
    while (g < n && !near(groups[g].anchorX, groups[g].anchorY, groups[g].anchorWidth, cx, cy, w,
                          posTol, sizeTol)) {
      ++g;
    }
    if (g == n) {
      // With all groups taken the candidate is dropped, but the loop goes on because later ones
      // may still join an existing group.
      if (n == kMaxGroups) continue;
      std::memset(&groups[n], 0, sizeof groups[n]);
      groups[n].anchorX = cx;
      groups[n].anchorY = cy;
      groups[n].anchorWidth = w;
      groups[n].anchorAngle = r->angle[i];
      ++n;
    }
    group& gr = groups[g];
    gr.centreSum[0] += cx;
    gr.centreSum[1] += cy;
    for (int k = 0; k < 4; ++k) gr.rectSum[k] += r->rect[i][k];
    gr.scoreSum += r->score[i];
    ++gr.members;
    const int c = childIndexOf(r, r->angle[i]);
    if (c >= 0) {
      ++gr.childMembers[c];
      gr.childScore[c] += r->score[i];
    }
  }
  return n;
}

void storeGroup(scanParam* r, int i, const group& g, int members, float score, int angle) {
  r->centre[i][0] = g.centreSum[0] / float(members);
  r->centre[i][1] = g.centreSum[1] / float(members);
  // Truncates toward zero: widths 40 and 41 average 40.5 and are stored as 40, while the centre
  // keeps its fraction.
  for (int k = 0; k < 4; ++k) r->rect[i][k] = int(float(g.rectSum[k]) / float(members));
  r->score[i] = score;
  r->angle[i] = angle;
}

}  // namespace

void groupRects(scanParam* r, float posTol, float sizeTol, int mode) {
  VL_REQUIRE(r && r->count >= 0 && r->count <= kMaxCandidates, "count %d", r ? r->count : -1);
  if (r->count == 0) return;
  // Sorted input makes the best-scoring member of each group its anchor and gives the strongest
  // candidates first claim on the limited groups.
  if (mode == 1) sortScanParam(r);
  group groups[kMaxGroups];
  const int n = collectGroups(r, posTol, sizeTol, groups);
  for (int g = 0; g < n; ++g) {
    storeGroup(r, g, groups[g], groups[g].members, groups[g].scoreSum, groups[g].anchorAngle);
  }
  r->count = n;
}

void groupRectsTree(scanParam* r, float posTol, float sizeTol) {
  VL_REQUIRE(r && r->count >= 0 && r->count <= kMaxCandidates, "count %d", r ? r->count : -1);
  if (r->count == 0) return;
  group groups[kMaxGroups];
  const int n = collectGroups(r, posTol, sizeTol, groups);
  for (int g = 0; g < n; ++g) {
    const group& gr = groups[g];
    int members = 0;
    float score = 0.0f;
    float weighted = 0.0f;
    for (int c = 0; c < 3 && c < kMaxChildAngles; ++c) {
      members += gr.childMembers[c];
      score += gr.childScore[c];
      weighted += gr.childScore[c] * float(r->childAngle[c]);
    }
    // Members whose angle is no child angle are not counted; a group of
    // only such members keeps the plain mean.
    if (members == 0) members = gr.members;
    // Scores of 1 at 0 degrees and 3 at 20 degrees give 60 / 4 = 15. The test also prevents a
    // division by zero when no member has a child angle; score and angle are then both 0.
    const int angle = score > 0.0f ? int(weighted / score) : 0;
    storeGroup(r, g, gr, members, score, angle);
  }
  r->count = n;
}

void groupDoubleDetectionTree(scanParam* r, float posTol, float sizeTol) {
  VL_REQUIRE(r && r->count >= 0 && r->count <= kMaxCandidates, "count %d", r ? r->count : -1);
  bool kept[kMaxCandidates];
  for (int i = 0; i < r->count; ++i) kept[i] = true;
  for (int j = 0; j < r->count; ++j) {
    if (!kept[j]) continue;
    for (int k = j + 1; k < r->count; ++k) {
      // An entry already merged away is gone: it must not merge again.
      if (!kept[k]) continue;
      // Read again for each k, because a merge may have replaced j's rectangle and centre; later
      // entries are compared with the new data.
      const float w = float(r->rect[j][2]);
      if (near(r->centre[j][0], r->centre[j][1], w, r->centre[k][0], r->centre[k][1],
               float(r->rect[k][2]), posTol, sizeTol)) {
        kept[k] = false;
        mergeRotScanParamElemTree(r, j, k);
      }
    }
  }
  int n = 0;
  for (int i = 0; i < r->count; ++i) {
    if (!kept[i]) continue;
    // n never exceeds i, so moving entries forward overwrites none that is still to be read.
    if (n != i) copyScanParamElem(r, n, i);
    ++n;
  }
  r->count = n;
}

void mergeRotScanParamElemTree(scanParam* r, int j, int k) {
  if (r->score[j] < r->score[k]) copyScanParamElem(r, j, k);
}

void sortScanParam(scanParam* r) {
  VL_REQUIRE(r && r->count >= 0 && r->count <= kMaxCandidates, "count %d", r ? r->count : -1);
  const int n = r->count;
  if (n < 2) return;
  float scores[kMaxCandidates];
  int order[kMaxCandidates];
  for (int i = 0; i < n; ++i) {
    scores[i] = r->score[i];
    order[i] = i;
  }
  simpleSort_des(n, scores, order);
  // order[i] is the old slot of the entry that belongs at i. Permuting within r would overwrite
  // entries still needed, hence the full copy, about 16 KB of stack.
  const scanParam copy = *r;
  for (int i = 0; i < n; ++i) copyScanParamElemEachOtherTree(r, &copy, i, order[i]);
}

// machine[1] to machine[3] and spare keep what dst had, as do its candidate slots from src->count
// on.
void copyScanParam(scanParam* dst, const scanParam* src) {
  for (int k = 0; k < 4; ++k) dst->searchRect[k] = src->searchRect[k];
  dst->count = src->count;
  dst->rotMode = src->rotMode;
  dst->mirror = src->mirror;
  dst->machine[0] = src->machine[0];
  dst->treeCount = src->treeCount;
  for (int c = 0; c < kMaxChildAngles; ++c) dst->childAngle[c] = src->childAngle[c];
  for (int i = 0; i < src->count; ++i) copyScanParamElemEachOtherTree(dst, src, i, i);
}

void copyScanParamElem(scanParam* r, int to, int from) {
  copyScanParamElemEachOtherTree(r, r, to, from);
}

// The slots are checked against the array size, not against count, which is left to the caller.
// dst and src may be the same record.
void copyScanParamElemEachOtherTree(scanParam* dst, const scanParam* src, int to, int from) {
  VL_REQUIRE(to >= 0 && to < kMaxCandidates && from >= 0 && from < kMaxCandidates, "to %d from %d",
             to, from);
  dst->score[to] = src->score[from];
  dst->angle[to] = src->angle[from];
  for (int k = 0; k < 4; ++k) dst->rect[to][k] = src->rect[from][k];
  dst->centre[to][0] = src->centre[from][0];
  dst->centre[to][1] = src->centre[from][1];
}

}  // namespace velmora
