// The renderer grid: C columns and R rows of cells whose knots are denser in
// the middle of the face. Column knots rise from 0 to 1 left to right; row
// knots fall from 1 at row 0 (the top) to 0 at row R. Tables of 101 entries
// give a starting cell for the knot search.
#pragma once

namespace velmora {

constexpr int kGridMin = 20;
constexpr int kGridMax = 80;
constexpr int kGridTable = 101;

struct vlBaseMesh {
  int columns, rows;
  int xTableSize, yTableSize;
  float colKnots[kGridMax + 1];
  float rowKnots[kGridMax + 1];
  int colIndex[kGridTable];
  int rowIndex[kGridTable];
};

// requires: kGridMin <= columns, rows <= kGridMax.
// ensures:  the process-wide grid rebuilt in place (no tables are held on
//           the heap, so rebuilding leaks nothing).
void initRendEng(int columns, int rows);
const vlBaseMesh& vlGrid();
int vlGridColumns();
int vlGridRows();
// Vertices of the grid: (C + 1)(R + 1).
int vlGridVertices();

// ensures: the cell k with column knot k <= x < knot k + 1, in 0..C - 1
//          (x clamped to 0..1).
int getXIndex(float x);
// ensures: the cell i with row knot i >= y > knot i + 1, in 0..R - 1.
int getYIndex(float y);

}  // namespace velmora
