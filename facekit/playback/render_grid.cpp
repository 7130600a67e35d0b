// Renderer grid knots and the cell lookup.
#include "facekit/playback/render_grid.h"

#include <cmath>

#include "facekit/contract.h"

namespace velmora {
namespace {

// Builds one process-wide grid of unevenly spaced knots and finds the cell that holds a
// coordinate. initRendEng fills the knots first and then two start tables derived from them;
// getXIndex and getYIndex scale a clamped coordinate to hundredths, take a start from the table
// and step along the knots. The grid must be built before a lookup.
vlBaseMesh g_grid{};

// The pieces meet with equal value and slope: at b = 1 both give 3/9. With 40 columns, i = 8 gives
// b = 1 and the knot 1/3.
float columnKnot(int i, int columns) {
  const float b = 5.0f * float(i) / float(columns);
  if (b < 1.0f) return (b * b * b - 4 * b * b + 6 * b) / 9.0f;
  if (b < 4.0f) return (b + 2.0f) / 9.0f;
  const float e = 5.0f - b;
  return (9.0f - (e * e * e - 4 * e * e + 6 * e)) / 9.0f;
}

float rowKnotFromBottom(int j, int rows) {
  const float d = 4.0f * float(j) / float(rows);
  float v;
  if (d < 1.0f) v = d * d * d - 3 * d * d + 4 * d;
  else if (d < 3.0f) v = d + 1.0f;
  else {
    const float e = 4.0f - d;
    v = 6.0f - (e * e * e - 3 * e * e + 4 * e);
  }
  return v / 6.0f;
}

float clamp01(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }  // NaN gives 0

}  // namespace

void initRendEng(int columns, int rows) {
  VL_REQUIRE(columns >= kGridMin && columns <= kGridMax && rows >= kGridMin && rows <= kGridMax,
             "grid %d x %d", columns, rows);
  vlBaseMesh& g = g_grid;
  g.columns = columns;
  g.rows = rows;
  g.xTableSize = g.yTableSize = kGridTable;
  for (int i = 0; i <= columns; ++i) g.colKnots[i] = columnKnot(i, columns);
  for (int j = 0; j <= rows; ++j) g.rowKnots[rows - j] = rowKnotFromBottom(j, rows);
  for (int j = 0; j < kGridTable; ++j) {
    const float x = float(j) / 100.0f;
    int entry = columns - 1;
    if (x < g.colKnots[0]) entry = 0;
    else
      for (int k = 0; k < columns; ++k)
        if (x < g.colKnots[k + 1]) {
          entry = k;
          break;
        }
    g.colIndex[j] = entry;
  }
  for (int k = 0; k < kGridTable; ++k) {
    const float y = float(k) / 100.0f;
    int entry = 0;
    // Finds the lowest row knot still above y and starts one cell before it, because a larger y in
    // the same hundredth can lie in an earlier row.
    for (int f = rows; f >= 2; --f)
      if (y < g.rowKnots[f - 1]) {
        entry = f - 2;
        break;
      }
    g.rowIndex[k] = entry < 0 ? 0 : entry;
  }
}

const vlBaseMesh& vlGrid() { return g_grid; }
int vlGridColumns() { return g_grid.columns; }
int vlGridRows() { return g_grid.rows; }
int vlGridVertices() { return (g_grid.columns + 1) * (g_grid.rows + 1); }

int getXIndex(float x) {
  x = clamp01(x);
  const int C = g_grid.columns;
  int i = g_grid.colIndex[int(x * 100.0f)];
  if (i >= C) return i - 1;
  while (i < C && !(x < g_grid.colKnots[i])) ++i;
  // The loop stops at the first knot above x, so the cell is the one before; x = 1 runs to i = C
  // and gives C - 1.
  return i > 0 ? i - 1 : 0;
}

int getYIndex(float y) {
  y = clamp01(y);
  const int R = g_grid.rows;
  int i = g_grid.rowIndex[int(y * 100.0f)];
  if (i >= R) return i - 1;
  while (i < R && !(y > g_grid.rowKnots[i])) ++i;
  return i > 0 ? i - 1 : 0;
}

}  // namespace velmora
