// The mouth line: the inverted face grey turned so that the eye line is
// level and centred on the mouth point, the dark line between the lips (a
// bright ridge there) found by a row and a tilt search, bent to the ridge
// with a line chain and turned back into five face-frame points (part 3).
#include <cmath>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/lines.h"

namespace velmora {

namespace {

// The code below also writes the scale 512 and the centre 256 as literals, so they have to change
// together with this side.
constexpr int kR = kFaceSide;

// The turned picture, row by row, with the turn that made it: (ux, uy) is the face direction of
// its rows, and the mouth point (mx, my) lies at its pixel (256, 256).
struct Turned {
  std::vector<unsigned char> R = std::vector<unsigned char>(kR * kR);
  float ux = 1, uy = 0, mx = 0, my = 0;

  int at(int x, int y) const { return R[clampIndex(y, kR) * kR + clampIndex(x, kR)]; }
  int ridge(int x, int y) const {
    return 4 * at(x, y) + (at(x, y - 1) >> 1) + (at(x, y + 1) >> 1) - at(x, y - 2) - at(x, y + 2);
  }
  // The face-512 pixel of R's pixel (x, y).
  void toFace(float x, float y, float* X, float* Y) const {
    *X = 512 * mx + (x - 256) * ux - (y - 256) * uy;
    *Y = 512 * my + (x - 256) * uy + (y - 256) * ux;
  }
};

void turnAroundMouth(const AnalysisState& s, Turned* t) {
  const float dx = s.eyes[0] - s.eyes[2], dy = s.eyes[1] - s.eyes[3];
  const float len = std::hypot(dx, dy);
  // The direction runs from the second eye to the first. Coinciding eyes give no direction, and
  // the picture is then left unturned.
  t->ux = len > 0 ? dx / len : 1.0f;
  t->uy = len > 0 ? dy / len : 0.0f;
  t->mx = s.mouth[0];
  t->my = s.mouth[1];
  std::vector<float> points(2 * kR), values(kR);
  for (int r = 0; r < kR; ++r) {
    for (int c = 0; c < kR; ++c) {
      const float a = static_cast<float>(c) / 512 - 0.5f, b = static_cast<float>(r) / 512 - 0.5f;
      // The same mapping as toFace in normalised units; the two must stay in step, or the fitted
      // line returns to the wrong place in the face.
      points[2 * c] = t->mx + a * t->ux - b * t->uy;
      points[2 * c + 1] = t->my + a * t->uy + b * t->ux;
    }
    cal_interpoPoints(s.inverted512, kR, kR, points.data(), kR, 512, values.data());
    for (int c = 0; c < kR; ++c) t->R[r * kR + c] = static_cast<unsigned char>(values[c]);
  }
}

// Sums the ridge response over a window 16 columns wide and 10 rows high, at three heights around
// the mouth point. Equal scores keep the upper row.
int searchRow(const Turned& t) {
  int best = -10000, row = 256;
  for (int dy = -1; dy <= 1; ++dy) {
    int score = 0;
    for (int v = -5; v <= 4; ++v)
      for (int h = -8; h <= 7; ++h) score += t.ridge(256 + h, 256 + dy + v);
    if (score > best) {
      best = score;
      row = 256 + dy;
    }
  }
  return row;
}

int searchTilt(const Turned& t, int Y0, int D) {
  int best = -10000, tilt = 0;
  for (int k = -5; k <= 5; ++k) {
    // The line pivots about Y0 at column 256: for D 100 and k 5 it starts at Y0 - 5 with rise 10,
    // and halfway f is 5, back at Y0. D must be at least 1 for the division.
    const int y0 = Y0 - k, rise = (Y0 + k) - (Y0 - k);
    int score = 0;
    for (int x = 256 - D; x < 256 + D; ++x) {
      const float f = static_cast<float>(rise) / static_cast<float>(2 * D) * static_cast<float>(x - (256 - D));
      score += t.ridge(x, static_cast<int>(f + 0.5f) + y0);
    }
    if (score > best) {
      best = score;
      tilt = k;
    }
  }
  return tilt;
}

// Row of the fitted polyline at every column between its ends; -1 outside.
std::vector<int> polylineRows(const LINES& chain) {
  std::vector<int> rows(kR, -1);
  for (int i = 0; i + 1 < chain.nodeCount; ++i) {
    const int x0 = truncatedPixel(chain.nodes[i]->x * 512), y0 = truncatedPixel(chain.nodes[i]->y * 512);
    const int x1 = truncatedPixel(chain.nodes[i + 1]->x * 512), y1 = truncatedPixel(chain.nodes[i + 1]->y * 512);
    // Taking the smaller and larger end lets a segment run either way, and clipping keeps the
    // index inside rows.
    for (int x = std::max(0, std::min(x0, x1)); x <= std::min(kR - 1, std::max(x0, x1)); ++x) {
      const float f = x1 == x0 ? 0.0f : static_cast<float>(x - x0) / static_cast<float>(x1 - x0);
      rows[x] = static_cast<int>(static_cast<float>(y0) + f * static_cast<float>(y1 - y0) + 0.5f);
    }
  }
  return rows;
}

// Fills the entries <= 0 between from and to from their filled neighbours.
void fillGaps(float* table, int from, int to) {
  auto next = [&](int i, int step) {
    for (int j = i + step; j >= from && j <= to; j += step)
      if (table[j] > 0) return j;
    return -1;
  };
  // Gaps are filled in a copy while next reads the original, so filled values never feed other
  // gaps: a gap between 100 and 110 becomes 105 throughout.
  std::vector<float> filled(table, table + kR);
  for (int i = from; i <= to; ++i) {
    if (table[i] > 0) continue;
    const int left = next(i, -1), right = next(i, 1);
    if (left >= 0 && right >= 0) filled[i] = (table[left] + table[right]) / 2;
    else if (right >= 0) filled[i] = table[right];
    else if (left >= 0) filled[i] = table[left];
  }
  for (int i = from; i <= to; ++i) table[i] = filled[i];
}

}  // namespace

void fitMouthLine(AnalysisState& s) {
  Turned t;
  turnAroundMouth(s, &t);
  // Both eyes are projected onto the row direction, so D is about half the eye distance in pixels:
  // p1 0.7 and p2 0.3 give (358 - 153) / 2 = 102.
  const float p1 = 0.5f + (s.eyes[0] - s.mouth[0]) * t.ux + (s.eyes[1] - s.mouth[1]) * t.uy;
  const float p2 = 0.5f + (s.eyes[2] - s.mouth[0]) * t.ux + (s.eyes[3] - s.mouth[1]) * t.uy;
  const int D = std::max(1, (truncatedPixel(512 * p1) - truncatedPixel(512 * p2)) / 2);
  const int Y0 = searchRow(t);
  const int tilt = searchTilt(t, Y0, D);
  LINES chain;
  chain.add(-2, static_cast<float>(256 - D) / 512, static_cast<float>(Y0 - tilt) / 512);
  chain.add(-2, 256.0f / 512, static_cast<float>(Y0) / 512);
  chain.add(-2, static_cast<float>(256 + D) / 512, static_cast<float>(Y0 + tilt) / 512);
  // Two subdivisions take the chain from 3 to 5 to 9 nodes, with the middle one still at column
  // 256.
  chain.subdivide();
  chain.subdivide();
  // Bending comes before shrinking, because the shrink slides nodes along the bent shape and
  // scores the ridge at its ends.
  chain.ax_fitFromCenter1(t.R.data(), 5, kR);
  chain.ax_fitByShrink1(t.R.data(), 0.6f, 1.1f, kR);
  const std::vector<int> rows = polylineRows(chain);

  float table[kR] = {};
  const int first = truncatedPixel(chain.nodes[0]->x * 512), last = truncatedPixel(chain.nodes[chain.nodeCount - 1]->x * 512);
  float Xl = 0, Xr = 0, unused = 0;
  t.toFace(static_cast<float>(first), static_cast<float>(rows[clampIndex(first, kR)]), &Xl, &unused);
  t.toFace(static_cast<float>(last), static_cast<float>(rows[clampIndex(last, kR)]), &Xr, &unused);
  for (int x = 0; x < kR; ++x) {
    // Columns the chain does not reach hold -1 and are skipped.
    if (rows[x] < 1) continue;
    float X = 0, Y = 0;
    t.toFace(static_cast<float>(x), static_cast<float>(rows[x]), &X, &Y);
    const int column = X < 0 ? 0 : truncatedPixel(X);
    // Turning back can send two columns to one face column, where the later wins, or leave a face
    // column empty for fillGaps.
    if (column < kR) table[column] = Y;
  }
  // The turned left end may land right of the other in the face, hence the min and max in the next
  // step.
  const int xl = clampIndex(truncatedPixel(Xl), kR), xr = clampIndex(truncatedPixel(Xr), kR);
  fillGaps(table, std::min(xl, xr), std::max(xl, xr));
  const int x0 = xl, x4 = xr, x2 = clampIndex(truncatedPixel((Xl + Xr) / 2), kR);
  // The ends, the middle and the points halfway between: ends 200 and 300 give 200, 225, 250, 275
  // and 300. All lie in the range just filled.
  const int xs[5] = {x0, (x0 + x2) / 2, x2, (x4 + x2) / 2, x4};
  synthParamPart& part = s.parts[kSlotMouthLine];
  part.count = 5;
  for (int k = 0; k < 5; ++k) {
    part.points[k][0] = static_cast<float>(xs[k]) / 512;
    part.points[k][1] = table[xs[k]] / 512;
  }
}

}  // namespace velmora
