// Line chains: insertion, subdivision, backups, shrinking about the centre
// node and the two ridge fits.
#include "facekit/analysis/lines.h"

#include <new>

#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/contract.h"

namespace velmora {

namespace {

// The row offset is formed after both indices are clamped, so callers may pass rows and columns
// beyond the borders, as the y - 2 and y + 2 reads do.
unsigned char pixelAt(const unsigned char* edge, int x, int y, int size) {
  return edge[static_cast<long>(clampIndex(y, size)) * size + clampIndex(x, size)];
}

// A normalised coordinate in pixels, converted toward zero.
int toPixel(float v, int size) { return truncatedPixel(v * static_cast<float>(size)); }

// The y of the line through a and b at x (a's y when the line is vertical).
float yAt(const NODE& a, const NODE& b, float x) {
  if (b.x == a.x) return a.y;
  // An x outside a .. b extends the line, which a chain widened by a factor above 1 relies on.
  return a.y + (x - a.x) * (b.y - a.y) / (b.x - a.x);
}

// The ridge across a chain end, five columns inward from the end along the
// slope of its last segment: per column (up >> 1) + 4 centre + (down >> 1) - 2 up - 2 down.
int ridgeAcrossEnd(const unsigned char* edge, NODE end, NODE next, int direction, int size) {
  const float dx = end.x - next.x;
  // Both axes scale by the same size, so this normalised slope is also the slope in pixels. A
  // vertical last segment counts as level.
  const float slope = dx != 0.0f ? (end.y - next.y) / dx : 0.0f;
  int sum = 0;
  for (int k = 0; k < 5; ++k) {
    const int x = toPixel(end.x, size) + direction * k;
    const int y = truncatedPixel(end.y * static_cast<float>(size) + slope * static_cast<float>(direction * k));
    // The weights add up to 3, so plain brightness scores too: an even grey of 100 gives 50 + 400
    // + 50 - 100 - 100 = 300 a column, a one-pixel line of 200 on black 800.
    sum += (pixelAt(edge, x, y - 1, size) >> 1) + 4 * pixelAt(edge, x, y, size) +
           (pixelAt(edge, x, y + 1, size) >> 1) - pixelAt(edge, x, y - 2, size) - pixelAt(edge, x, y + 2, size);
  }
  return sum;
}

// A best of 0 fails this test and the next one, which leaves the caller's default index in place.
bool ratioAtLeast(int entry, int best, float ratio) {
  return best != 0 && static_cast<float>(entry) / static_cast<float>(best) >= ratio;
}

bool ratioBelow(int entry, int best, float ratio) {
  return best != 0 && static_cast<float>(entry) / static_cast<float>(best) < ratio;
}

// The factor of one side from its score table: the middle of the range of
// factors that score at least 0.8 of the best, narrowed by 0.79.
float factorFromScores(const int scores[LINES::kShrinkCapacity], float from, int defaultIndex) {
  constexpr int kExamined = 64;
  int best = 0;
  for (int i = 1; i < kExamined; ++i) {
    if (scores[i] > scores[best]) best = i;
  }
  const int top = scores[best];
  // Searching down from the end finds the last factor that still reaches 0.8 of the best. Slot
  // best itself has ratio 1, so the default survives only when the best score is 0.
  int hi = defaultIndex;
  for (int j = kExamined - 1; j >= best; --j) {
    if (ratioAtLeast(scores[j], top, 0.8f)) {
      hi = j;
      break;
    }
  }
  // Here the search runs upward from the best to the first factor that drops under 0.8.
  int lo = defaultIndex;
  for (int j = best + 1; j < kExamined; ++j) {
    if (ratioBelow(scores[j], top, 0.8f)) {
      lo = j;
      break;
    }
  }
  // With from 0.6, hi 35 and lo 36 the factors are 0.95 and 0.96, their mean 0.955 and the result
  // about 0.754. An all-zero table leaves both at the default, factor 1.0, and gives 0.79.
  return ((from + 0.01f * static_cast<float>(lo)) * 0.5f + (from + 0.01f * static_cast<float>(hi)) * 0.5f) * 0.79f;
}

}  // namespace

// Swings the line about its fixed end and sums the pixels under it for each offset. Only the
// fitted fields are written; the chain copies the y into the node.
void LINE::ax_fitFromCenter1(int side, const unsigned char* edge, int range, int size) {
  VL_REQUIRE(first && second && edge && size >= 1 && range >= 0, "first %p second %p edge %p size %d range %d",
             (void*)first, (void*)second, (const void*)edge, size, range);
  const int xa = toPixel(first->x, size), ya = toPixel(first->y, size);
  const int xb = toPixel(second->x, size), yb = toPixel(second->y, size);
  const int dx = xb - xa;
  const bool moveFirst = side < 0;
  int bestOffset = -range;
  long bestScore = -10000;
  for (int d = -range; d <= range; ++d) {
    const int start = moveFirst ? ya + d : ya;
    // With ya 100, yb 110 and d 3, moving the first node runs from 103 with rise 7, moving the
    // second from 100 with rise 13.
    const int rise = moveFirst ? yb - ya - d : yb - ya + d;
    long score = 0;
    for (int x = xa; x <= xb; ++x) {
      const int k = x - xa;
      const int row = start + (dx != 0 ? static_cast<int>(static_cast<long>(k) * rise / dx) : 0);
      score += pixelAt(edge, x, row, size);
    }
    // Strictly greater, so among equal sums the smallest offset, the highest row, wins.
    if (score > bestScore) {
      bestScore = score;
      bestOffset = d;
    }
  }
  if (moveFirst) {
    fittedFirstX = first->x;
    fittedFirstY = static_cast<float>(ya + bestOffset) / static_cast<float>(size);
  } else {
    fittedSecondX = second->x;
    fittedSecondY = static_cast<float>(yb + bestOffset) / static_cast<float>(size);
  }
}

LINES::~LINES() {
  for (int i = 0; i < kCapacity; ++i) {
    delete nodes[i];
    delete lines[i];
    nodes[i] = nullptr;
    lines[i] = nullptr;
  }
  deleteBackup();
}

// Lines are not tied to particular nodes: after an insertion shifts the node slots, line i must
// again join nodes i and i + 1.
void LINES::relink() {
  for (int i = 0; i < lineCount; ++i) lines[i]->setNode(nodes[i], nodes[i + 1]);
}

int LINES::add(int where, NODE* node) {
  if (!node || nodeCount >= kCapacity) return -1;
  int at;
  if (where == -1) at = 0;
  else if (where == -2) at = nodeCount;
  else if (where >= 0 && where < nodeCount) at = where + 1;
  else return -1;
  // The line is allocated before anything shifts, so a failure leaves the chain as it was. The
  // first node needs no line.
  if (nodeCount >= 1) {
    LINE* line = new (std::nothrow) LINE();
    if (!line) return -1;
    lines[lineCount] = line;
  }
  for (int i = nodeCount; i > at; --i) nodes[i] = nodes[i - 1];
  nodes[at] = node;
  // n nodes carry n - 1 lines, so the old node count is the new line count and must be taken
  // before the increment.
  lineCount = nodeCount;
  ++nodeCount;
  relink();
  return nodeCount;
}

int LINES::add(int where, float x, float y) {
  NODE* node = new (std::nothrow) NODE{x, y};
  const int result = add(where, node);
  if (result == -1) delete node;
  return result;
}

void LINES::subdivide() {
  if (nodeCount < 2 || 2 * nodeCount - 1 > kCapacity) return;
  const int oldLines = lineCount;
  for (int i = 0; i < oldLines; ++i) {
    // Each earlier insertion moved the remaining nodes up one slot, so old node i now sits at 2i
    // and its right neighbour at 2i + 1.
    const NODE& a = *nodes[2 * i];
    const NODE& b = *nodes[2 * i + 1];
    add(2 * i, (a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
  }
}

void LINES::copy_(LINES* other) const {
  for (int i = 0; i < nodeCount; ++i) other->add(-2, nodes[i]->x, nodes[i]->y);
}

void LINES::copy_value(LINES* other) const {
  VL_REQUIRE(other && other->nodeCount == nodeCount, "other %p nodes %d vs %d", (void*)other,
             other ? other->nodeCount : -1, nodeCount);
  const int n = other->nodeCount < nodeCount ? other->nodeCount : nodeCount;
  for (int i = 0; i < n; ++i) *other->nodes[i] = *nodes[i];
}

// The new backup is empty, which backMyselfUp needs because copy_ appends. It stays null when
// allocation fails, and the copying calls then do nothing.
void LINES::makeBackup() {
  deleteBackup();
  backup = new (std::nothrow) LINES();
}

void LINES::backMyselfUp() {
  if (backup) copy_(backup);
}

void LINES::justCopyValuesToBackup() {
  if (backup) copy_value(backup);
}

void LINES::deleteBackup() {
  delete backup;
  backup = nullptr;
}

void LINES::ax_shrinkAtCenter(int side, float factor) {
  const int n = nodeCount;
  if (n < 2 || n > kShrinkCapacity) return;
  NODE saved[kShrinkCapacity];
  // Heights are read from this snapshot, since nodes moved earlier in the loop would otherwise
  // bend the shape that later ones are placed on.
  for (int i = 0; i < n; ++i) saved[i] = *nodes[i];
  const int c = (n - 1) / 2;
  const float cx = saved[c].x;
  for (int j = 0; j < c; ++j) {
    const int moved = side < 0 ? j : n - 1 - j;
    const float x = cx + (saved[moved].x - cx) * factor;
    float y;
    if (side < 0) {
      // Walks left from the centre to the segment holding x. For node x values 0.3, 0.4, 0.5, 0.6,
      // 0.7 and factor 0.75, node 0 goes to 0.35, on the segment of nodes 0 and 1. With no such
      // segment the end one is extended.
      int k = c;
      while (k >= 0 && !(saved[k].x <= x)) --k;
      y = k >= 0 ? yAt(saved[k], saved[k + 1], x) : yAt(saved[0], saved[1], x);
    } else {
      int k = c + 1;
      while (k < n && !(saved[k].x >= x)) ++k;
      y = k < n ? yAt(saved[k - 1], saved[k], x) : yAt(saved[n - 2], saved[n - 1], x);
    }
    nodes[moved]->x = x;
    nodes[moved]->y = y;
  }
}

void LINES::ax_fitFromCenter1(const unsigned char* edge, int range, int size) {
  VL_REQUIRE(edge && size >= 1, "edge %p size %d", (const void*)edge, size);
  const int m = lineCount / 2;
  for (int i = 0; i < m; ++i) {
    LINE* outerLeft = lines[m - 1 - i];
    outerLeft->ax_fitFromCenter1(-1, edge, range, size);
    nodes[m - 1 - i]->y = outerLeft->fittedFirstY;
    LINE* outerRight = lines[m + i];
    outerRight->ax_fitFromCenter1(1, edge, range, size);
    nodes[m + 1 + i]->y = outerRight->fittedSecondY;
    if (i == m - 1) break;
    // The next node outward starts on a continuation at half the change just found: centre 0.50
    // and fitted 0.48 give 0.47. The next pass searches around that.
    nodes[m - 2 - i]->y = nodes[m - 1 - i]->y + 0.5f * (nodes[m - 1 - i]->y - nodes[m - i]->y);
    if (m + 2 + i < nodeCount) {
      nodes[m + 2 + i]->y = nodes[m + 1 + i]->y + 0.5f * (nodes[m + 1 + i]->y - nodes[m + i]->y);
    }
  }
}

void LINES::ax_fitByShrink1(const unsigned char* edge, float from, float to, int size) {
  VL_REQUIRE(edge && size >= 1, "edge %p size %d", (const void*)edge, size);
  const int n = nodeCount;
  if (n < 3 || n > kShrinkCapacity) return;
  // The slot of factor 1.0: from 0.6 gives 40.
  const int defaultIndex = static_cast<int>((1.0f - from) / 0.01f + 0.5f);
  int left[kShrinkCapacity] = {}, right[kShrinkCapacity] = {};
  makeBackup();
  if (!backup) return;
  backMyselfUp();
  // A node that could not be allocated leaves the copy short, and copying values needs equal
  // counts.
  if (backup->nodeCount != n) {
    deleteBackup();
    return;
  }
  int step = 0;
  for (float f = from; f <= to && step < kShrinkCapacity; f += 0.01f, ++step) {
    // Shrinking moves the backup's nodes, so it is reset before each side and each factor; the
    // chain itself moves only after all scores are in.
    justCopyValuesToBackup();
    backup->ax_shrinkAtCenter(-1, f);
    left[step] = ridgeAcrossEnd(edge, *backup->nodes[0], *backup->nodes[1], 1, size);
    justCopyValuesToBackup();
    backup->ax_shrinkAtCenter(1, f);
    right[step] = ridgeAcrossEnd(edge, *backup->nodes[n - 1], *backup->nodes[n - 2], -1, size);
  }
  const float leftFactor = factorFromScores(left, from, defaultIndex);
  const float rightFactor = factorFromScores(right, from, defaultIndex);
  ax_shrinkAtCenter(-1, leftFactor);
  ax_shrinkAtCenter(1, rightFactor);
  deleteBackup();
}

}  // namespace velmora
