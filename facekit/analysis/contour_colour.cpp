// The contour without a mask: the side evidence of phase 1 (where the
// cheeks' colour edges run beside the head outline, the side and neck
// masks) and phase 2, which moves each contour point along a fixed
// direction to the edge of a colour-class image made from four Fisher
// discriminants (skin, eye region and two lower-face classes against the
// background). Square units; 64 x 64 masks and 128 x 128 score images,
// row = y * side (bottom-up).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/contour.h"
#include "facekit/analysis/contour_work.h"

namespace velmora {

namespace {

// Side of the score images and of the colour square; each mask cell covers a 2 x 2 block of its
// pixels.
constexpr int kC = 128;
constexpr int kCC = kC * kC;

// Truncates toward zero, so values just below 0 also give 0; callers clamp where the result
// becomes an index.
int pix(float v) { return truncatedPixel(v); }
int row64(int r) { return std::clamp(r, 0, kW - 1); }

int channel(uint32_t px, int k) { return static_cast<int>((px >> (8 * k)) & 255); }

// The largest channel difference between two packed pixels.
int colourEdge(uint32_t a, uint32_t b) {
  // Only the low three bytes are compared. Channel differences of 32, 8 and 0 give 32, so a change
  // in one channel is enough to make an edge.
  int e = 0;
  for (int k = 0; k < 3; ++k) e = std::max(e, std::abs(channel(a, k) - channel(b, k)));
  return e;
}

// A colour class: its samples' three channels.
struct ColourClass {
  // Kept as three separate arrays because the cal_ Fisher functions take one pointer per channel.
  // add() grows them together, so the size of c[0] is the size of the class.
  std::vector<unsigned char> c[3];
  void add(uint32_t px) {
    for (int k = 0; k < 3; ++k) c[k].push_back(static_cast<unsigned char>(channel(px, k)));
  }
  int size() const { return static_cast<int>(c[0].size()); }
  // Scatter and mean; false for an empty class (no statistics).
  bool stats(float* scatter, float* mean) const {
    if (size() == 0) return false;
    cal_mkFisherMatrix(scatter, mean, size(), c[0].data(), c[1].data(), c[2].data());
    return true;
  }
};

// The Fisher coefficients of class a against class b; false when either
// class is empty.
bool fisherSet(const ColourClass& a, const ColourClass& b, float* coef) {
  // coef is written only when both classes have samples, so callers must test the result before
  // using it.
  float sa[9], ma[3], sb[9], mb[3];
  if (!a.stats(sa, ma) || !b.stats(sb, mb)) return false;
  cal_fisher_coef(coef, ma, mb, sa, sb);
  return true;
}

// Coordinates past the square read its nearest border pixel, so callers may pass sample positions
// without clamping.
uint32_t colourAt(const uint32_t* c128, int x, int y) {
  return c128[std::clamp(y, 0, kC - 1) * kC + std::clamp(x, 0, kC - 1)];
}

// Mask columns of the edges found in one row; -1 means none was found.
struct Edges {
  int left = -1, right = -1;
};

}  // namespace

// Finds the outer colour edge on each side row by row, then builds the side mask S and from it the
// neck mask R. The rows and masks it writes into w are read later by classImage and
// finishClassImage. It needs w.F filled beforehand. Rows run bottom-up, so a smaller row is lower
// in the face.
void computeSideEvidence(const AnalysisState& s, ContourWork& w) {
  const auto& H = s.parts2[kSlotHeadOutline].points;
  const auto& e1 = s.parts2[kSlotFirstEye].points[0];
  const auto& e2 = s.parts2[kSlotSecondEye].points[0];
  const float mouthY = s.parts2[kSlotMouthLine].points[2][1];
  w.chinRow = row64(pix(32 * (H[6][1] + H[7][1])));
  w.mouthRow = row64(pix(64 * mouthY));
  w.eyeRow = row64(std::min(63, pix(32 * (e1[1] + e2[1]))));
  // Mirrors the mouth row about the chin row: chin 13 and mouth 20 start at row 6. Chin 8 and
  // mouth 20 would give -4, so the scan starts at the chin row instead.
  w.rowStart = 2 * w.chinRow - w.mouthRow;
  if (w.rowStart < 0) w.rowStart = std::max(w.chinRow, 0);
  // The limits leave room for the neighbour each scan compares with: c + 1 on the left, c - 1 on
  // the right.
  const int xL = std::clamp(pix(64 * e2[0]), 0, kW - 2), xR = std::clamp(pix(64 * e1[0]), 1, kW - 1);
  // T is the head outline as a mask, consulted only for a side where some row has no edge.
  std::vector<unsigned char> T(kWW, 0);
  cal_drawSpline(12, 2, &H[0][0], 255, T.data(), kW, kW);
  cal_fill(32, 32, 255, T.data(), kW - 1, kW, kW);
  cal_dilate_ff(T.data(), kW, kW);
  cal_dilate_ff(T.data(), kW, kW);
  // Takes mask coordinates and reads the even pixel of the matching 2 x 2 block in the 128 square.
  auto colour = [&](int c, int r) { return colourAt(s.squareColour128, 2 * c, 2 * r); };
  std::vector<Edges> edges(kW);
  bool leftOpen = false, rightOpen = false;
  // Each row is scanned from the picture's border inward as far as the eye's column, and the first
  // accepted edge ends the scan, so the outermost one is kept. A step must exceed 16 and lie where
  // F is 255.
  for (int r = w.rowStart; r <= w.eyeRow; ++r) {
    for (int c = 0; c <= xL && edges[r].left < 0; ++c)
      if (colourEdge(colour(c, r), colour(c + 1, r)) > 16 && w.F[r * kW + c] == 255) edges[r].left = c;
    for (int c = kW - 1; c >= xR && edges[r].right < 0; --c)
      if (colourEdge(colour(c, r), colour(c - 1, r)) > 16 && w.F[r * kW + c] == 255) edges[r].right = c;
  }
  int maxL = 0, maxR = 0;
  // The widest reach from centre column 32 between the mouth and the eyes, where a row without an
  // edge counts as 0.
  for (int r = w.mouthRow; r <= w.eyeRow; ++r) {
    maxL = std::max(maxL, edges[r].left < 0 ? 0 : 32 - edges[r].left);
    maxR = std::max(maxR, edges[r].right < 0 ? 0 : edges[r].right - 32);
  }
  // From the mouth down, an edge less than half as far out as the widest reach is replaced by that
  // reach. With maxL = 20, an edge at column 25 reaches only 7 and moves to column 12. Rows
  // without an edge stay at -1.
  for (int r = w.rowStart; r <= w.mouthRow; ++r) {
    if (edges[r].left >= 0 && 32 - edges[r].left < maxL / 2) edges[r].left = 32 - maxL;
    if (edges[r].right >= 0 && edges[r].right - 32 < maxR / 2) edges[r].right = 32 + maxR;
  }
  // A single row without an edge makes the whole side open. This runs after the adjustment above,
  // which never fills in a missing edge.
  for (int r = w.rowStart; r <= w.eyeRow; ++r) {
    leftOpen = leftOpen || edges[r].left < 0;
    rightOpen = rightOpen || edges[r].right < 0;
  }
  // Side mask S.
  std::fill(w.S.begin(), w.S.end(), 0);
  // Side 0 is the left half of the columns and side 1 the right; this is not the side numbering of
  // the point arrays in contour.h.
  for (int side = 0; side < 2; ++side) {
    const bool open = side == 0 ? leftOpen : rightOpen;
    const int c0 = side == 0 ? 0 : 32, c1 = side == 0 ? 31 : 63;
    // An open side has no complete edge to follow, so it takes the cells outside T and starts only
    // at the mouth row. A closed side starts at rowStart and takes the cells strictly outside its
    // edge.
    for (int r = open ? w.mouthRow : w.rowStart; r <= w.eyeRow; ++r) {
      for (int c = c0; c <= c1; ++c) {
        const bool set = open ? T[r * kW + c] == 0 : (side == 0 ? c < edges[r].left : c > edges[r].right);
        if (set) w.S[r * kW + c] = 255;
      }
    }
  }
  for (int r = 0; r < std::min(kW, w.chinRow - 2); ++r) {
    for (int c = 0; c < kW; ++c) {
      if (w.S[r * kW + c] == 0) continue;
      bool stays = true;
      // A low cell is kept only if its column is set without a gap up to two rows below the mouth.
      // The check looks upward while r rises, so cells already cleared do not affect later ones.
      for (int y = r; y <= w.mouthRow - 2 && stays; ++y) stays = w.S[y * kW + c] != 0;
      if (!stays) w.S[r * kW + c] = 0;
    }
  }
  // Neck mask R.
  std::fill(w.R.begin(), w.R.end(), 0);
  for (int side = 0; side < 2; ++side) {
    const bool open = side == 0 ? leftOpen : rightOpen;
    for (int c = side == 0 ? 0 : 32; c <= (side == 0 ? 31 : 63); ++c) {
      // On an open side, the neck is taken from the columns that S leaves blank at the mouth row.
      if (open) {
        if (w.S[w.mouthRow * kW + c] != 0) continue;
        w.R[w.mouthRow * kW + c] = 255;
        for (int r = 0; r <= w.mouthRow - 3; ++r) w.R[r * kW + c] = 255;
      } else {
        bool any = false;
        // On a closed side, the neck climbs from rowStart until it meets S. A column that starts
        // in S gets none; any other is also extended down to row 0.
        for (int r = w.rowStart; r < w.mouthRow - 2 && w.S[r * kW + c] == 0; ++r) {
          w.R[r * kW + c] = 255;
          any = true;
        }
        if (any)
          for (int r = 0; r < w.rowStart; ++r) w.R[r * kW + c] = 255;
      }
    }
  }
  cal_shrink(w.R.data(), kW, kW);
}

namespace {

// Steps 1-5: the merged class score image (128 x 128).
void classImage(const AnalysisState& s, const ContourWork& w, unsigned char* image1) {
  const uint32_t* c128 = s.squareColour128;
  ColourClass background, skin, eyes, lowerBackground, f2, f3;
  // The sample count is tested only between rows. A row adds at most 43 samples (columns 0 to 20
  // and 42 to 63), so the class ends with no more than 298.
  for (int r = kW - 1; r >= 33 && background.size() <= 255; --r)
    for (int c = 0; c < kW; ++c)
      if ((c < 21 || c > 41) && w.D[r * kW + c] == 0) background.add(colourAt(c128, 2 * c + 1, 2 * r + 1));
  const auto& H = s.parts2[kSlotHeadOutline].points;
  // Eight neighbouring points of the 12-point outline, running through its wrap from 11 to 0, so
  // they form one open curve.
  const int order[8] = {9, 10, 11, 0, 1, 2, 3, 4};
  // Sized exactly for cal_getSplineNL below: 8 points make 7 segments of 32 samples with two
  // floats each. Changing either count means changing this size too.
  float chain[16], samples[2 * 7 * 32];
  for (int k = 0; k < 8; ++k) {
    chain[2 * k] = H[order[k]][0];
    chain[2 * k + 1] = H[order[k]][1];
  }
  const int n = cal_getSplineNL(8, 2, chain, samples, 32);
  for (int i = 0; i < n; ++i)
    skin.add(colourAt(c128, std::clamp(pix(128 * samples[2 * i]), 0, 127), std::clamp(pix(128 * samples[2 * i + 1]), 0, 127)));
  const auto& e1 = s.parts2[kSlotFirstEye].points[0];
  const auto& e2 = s.parts2[kSlotSecondEye].points[0];
  const float mx = (e1[0] + e2[0]) / 2, my = (e1[1] + e2[1]) / 2;
  // Seeding here, right before the draws, makes the sample positions repeatable for the same eye
  // positions. The order of the x and y draws matters for the same reason.
  cal_srand(55);
  for (int i = 0; i < 512; ++i) {
    const float x = mx + 0.1f * cal_frandmp(), y = my + 0.2f * cal_frandmp();
    eyes.add(colourAt(c128, pix(128 * x), pix(128 * y)));
  }
  // Cells with D between 0 and 255 belong to neither class. Row mouthRow / 2 is sampled both here
  // and in the f3 loop.
  for (int r = w.mouthRow / 2; r <= w.mouthRow; ++r)
    for (int c = 0; c < kW; ++c) {
      const unsigned char d = w.D[r * kW + c];
      if (d == 0) lowerBackground.add(colourAt(c128, 2 * c + 1, 2 * r + 1));
      if (d == 255) f2.add(colourAt(c128, 2 * c + 1, 2 * r + 1));
    }
  for (int r = 0; r <= w.mouthRow / 2; ++r)
    for (int c = 0; c < kW; ++c)
      if (w.D[r * kW + c] == 255) f3.add(colourAt(c128, 2 * c + 1, 2 * r + 1));

  std::vector<unsigned char> planes[3];
  for (int k = 0; k < 3; ++k) {
    planes[k].resize(kCC);
    for (int i = 0; i < kCC; ++i) planes[k][i] = static_cast<unsigned char>(channel(c128[i], k));
  }
  struct Set {
    const ColourClass* a;
    const ColourClass* b;
    float ratio;
    bool lowOnly;
  };
  // The two lower-face classes are set against the background beside the lower face rather than
  // the one from the upper rows, and their scores count only below the mouth.
  const Set sets[4] = {{&skin, &background, 0.5f, false},
                       {&eyes, &background, 0.5f, false},
                       {&f2, &lowerBackground, 0.15f, true},
                       {&f3, &lowerBackground, 0.05f, true}};
  // Cleared first because scores are merged into it; if every class pair is skipped, the image
  // stays 0.
  std::memset(image1, 0, kCC);
  std::vector<unsigned char> score(kCC);
  const ColourClass& probe = lowerBackground;
  for (const Set& set : sets) {
    float coef[3];
    if (!fisherSet(*set.a, *set.b, coef)) continue;  // an empty class gives no score
    // The returned level becomes the cut for this score image. The probe samples are those of
    // lowerBackground for all four sets, including the two discriminants built against the upper
    // background.
    const float level = cal_fisher_image2(set.ratio, coef, planes[0].data(), planes[1].data(), planes[2].data(),
                                          score.data(), kCC, probe.c[0].data(), probe.c[1].data(), probe.c[2].data(),
                                          probe.size());
    cal_levelcut_image(std::clamp(static_cast<int>(level), 0, 255), score.data(), kCC);
    // Zeroes the rows from twice the mouth row upward: mouth row 20 clears from pixel row 40,
    // index 5120.
    if (set.lowOnly)
      for (int i = std::max(0, 2 * w.mouthRow) * kC; i < kCC; ++i) score[i] = 0;
    cal_merge_image(score.data(), image1, kCC);
  }
}

// Step 6-8: the masks painted in, the edge boost and the log map.
void finishClassImage(const AnalysisState& s, const ContourWork& w, unsigned char* image1) {
  for (int r = 0; r < kC; ++r)
    for (int c = 0; c < kC; ++c) {
      // Pixel (r 5, c 7) belongs to mask row 2, column 3, index 131.
      const int m = (r / 2) * kW + c / 2;
      unsigned char& v = image1[r * kC + c];
      // The order sets the priority: R overrides S, and F = 0 overrides both, except within four
      // pixels of the image border.
      if (w.S[m] == 255) v = 0;
      if (w.R[m] == 255) v = 128;
      if (w.F[m] == 0 && r >= 4 && r <= 123 && c >= 4 && c <= 123) v = 255;
    }
  std::vector<unsigned char> J(kWW);
  // Halved after the masks are painted in, so their borders count as edges in the boost below.
  cal_halfImage(image1, J.data(), kC);
  std::vector<int> boost(kWW, 0);
  auto at = [&](int x, int y) { return static_cast<int>(J[y * kW + x]); };
  for (int r = 0; r < kW; ++r) {
    for (int c = 0; c < kW; ++c) {
      if (at(c, r) > 64) continue;
      // Each array holds four sums of brightness steps: rises and falls before the cell, then
      // rises and falls after it. v runs along the column and h along the row.
      int v[4] = {0, 0, 0, 0}, h[4] = {0, 0, 0, 0};
      // Step k lies between cells k and k + 1, so -7 to -1 cover the seven steps before the cell
      // and 0 to 6 the seven after it. Three parallel lines are summed.
      for (int k = -7; k <= 6; ++k) {
        const int half = k < 0 ? 0 : 2;
        for (int o = -1; o <= 1; ++o) {
          const int y = r + k, x = c + o;
          if (y >= 0 && y <= kW - 2 && x >= 0 && x < kW) {
            const int d = at(x, y + 1) - at(x, y);
            v[half + (d < 0)] += std::abs(d);
          }
          const int x2 = c + k, y2 = r + o;
          if (x2 >= 0 && x2 <= kW - 2 && y2 >= 0 && y2 < kW) {
            const int d = at(x2 + 1, y2) - at(x2, y2);
            h[half + (d < 0)] += std::abs(d);
          }
        }
      }
      // Taking the smallest sum demands both rises and falls on both sides: sums 40, 50, 30, 60
      // give 30, while a single one-way edge gives 0. The stronger of the two axes counts.
      const int b = std::max(*std::min_element(v, v + 4), *std::min_element(h, h + 4));
      boost[r * kW + c] = std::min(255, b);
    }
  }
  for (int i = 0; i < kWW; ++i) J[i] = static_cast<unsigned char>(std::min(255, J[i] + boost[i]));
  for (int r = 0; r < kC; ++r)
    for (int c = 0; c < kC; ++c) {
      unsigned char& v = image1[r * kC + c];
      v = static_cast<unsigned char>(std::min(255, v + boost[(r / 2) * kW + c / 2]));
    }
  unsigned char table[256];
  // The log lifts low values and flattens high ones: 32 becomes 111, 64 becomes 133 and 255
  // becomes 177.
  for (int v = 0; v < 256; ++v) table[v] = static_cast<unsigned char>(std::min(255, static_cast<int>(32 * std::log(v + 1.0))));
  const float mouthRow128 = 128 * s.parts2[kSlotMouthLine].points[2][1];
  for (int r = 0; r < kC; ++r)
    for (int c = 0; c < kC; ++c) {
      unsigned char& v = image1[r * kC + c];
      // The cut applies to the value before the log map and is stricter above the mouth: a 40
      // becomes 0 there, but maps to 118 below it.
      if (v < (static_cast<float>(r) > mouthRow128 ? 64 : 32)) v = 0;
      v = table[v];
    }
}

struct V2 {
  float x, y;
};

V2 blend(V2 a, V2 b, float t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// Step 9: each point's search direction.
std::vector<V2> directions(int N, int a, int b, int a2, int b2) {
  const V2 lowL{-0.8910065f, 0.45399055f}, lowR{0.8910065f, 0.45399055f};
  const V2 sideL{-0.95105654f, 0.309017f}, sideR{0.95105654f, 0.309017f};
  std::vector<V2> d(static_cast<size_t>(N));
  for (int i = 0; i < N; ++i) {
    if (i < a2 - 6) d[i] = lowL;
    else if (i < a2 - 3) d[i] = blend(lowL, sideL, static_cast<float>(i - (a2 - 6) + 1) / 4);
    else if (i < a) d[i] = sideL;
    else if (i > b2 + 6) d[i] = lowR;
    else if (i > b2 + 3) d[i] = blend(lowR, sideR, static_cast<float>((b2 + 6) - i + 1) / 4);
    else if (i > b) d[i] = sideR;
    else {
      // The fan turns from 162 degrees at a to 18 at b, matching the side directions at both ends.
      // With a = 20 and b = 60, point 40 searches straight up.
      const float angle = b > a ? 2.8274336f - static_cast<float>(i - a) * 2.5132742f / static_cast<float>(b - a) : 1.5707964f;
      d[i] = {std::cos(angle), std::sin(angle)};
    }
  }
  return d;
}

// Step 11 for one run of points: restore them, or bridge the weak ones.
void repairRun(std::vector<float>& P, const std::vector<float>& before, const std::vector<float>& score, int from,
               int to, int lookFrom, int lookTo) {
  if (to <= from) return;
  int strong = 0;
  for (int i = from; i < to; ++i) strong += score[i] > 0.6f;
  // Too few strong points mean the whole run goes back to where it was before the search. Of 20
  // points, 5 strong ones restore the run and 7 keep it.
  if (static_cast<float>(strong) < 0.3f * static_cast<float>(to - from)) {
    for (int i = from; i < to; ++i) {
      P[2 * i] = before[2 * i];
      P[2 * i + 1] = before[2 * i + 1];
    }
    return;
  }
  const int N = static_cast<int>(P.size() / 2);
  // The look range may reach past the run, so points outside it can serve as anchors, but it must
  // stay inside the array.
  lookFrom = std::max(0, lookFrom);
  lookTo = std::min(N - 1, lookTo);
  for (int i = std::max(from, 1); i < to; ++i) {
    // Scores from 0.3 to 0.6 are left in place but are not used as anchors.
    if (score[i] >= 0.3f) continue;
    int lo = -1, hi = -1;
    for (int j = i - 1; j >= lookFrom; --j)
      if (score[j] > 0.6f) {
        lo = j;
        break;
      }
    for (int j = i + 1; j <= lookTo; ++j)
      if (score[j] > 0.6f) {
        hi = j;
        break;
      }
    // A weak point without a strong one on both sides keeps its searched position.
    if (lo < 0 || hi < 0) continue;
    // With anchors 4 and 8, point 5 gets t = 0.25. Anchors score above 0.6, so this loop never
    // moves them and the order of repairs does not matter.
    const float t = static_cast<float>(i - lo) / static_cast<float>(hi - lo);
    for (int k = 0; k < 2; ++k) P[2 * i + k] = P[2 * lo + k] + (P[2 * hi + k] - P[2 * lo + k]) * t;
  }
}

}  // namespace

// Builds the class image, moves each point to its best edge, repairs the weak low runs and
// replaces *pts with a denser contour. N points become 2N - 1, so indices and sizes held from
// before the call no longer fit.
void refineOnColour(const AnalysisState& s, ContourWork& w, std::vector<float>* pts) {
  std::vector<unsigned char> image1(kCC);
  classImage(s, w, image1.data());
  finishClassImage(s, w, image1.data());
  std::vector<float>& P = *pts;
  const int N = static_cast<int>(P.size() / 2), h = N / 2;
  const auto& e1 = s.parts2[kSlotFirstEye].points[0];
  const auto& e2 = s.parts2[kSlotSecondEye].points[0];
  const float mouthY = s.parts2[kSlotMouthLine].points[2][1];
  // The height halfway between the mouth and the eyes: 0.35 and 0.55 give 0.45.
  const float yq = (mouthY + (e1[1] + e2[1]) / 2) / 2;
  // The two searches stay in their own halves of the array and fall back to the points next to the
  // middle when none is high enough, so a lies before b.
  auto firstAtLeast = [&](float y) {
    for (int i = 0; i < h; ++i)
      if (P[2 * i + 1] >= y) return i;
    return h - 1;
  };
  auto lastAtLeast = [&](float y) {
    for (int i = N - 1; i >= h; --i)
      if (P[2 * i + 1] >= y) return i;
    return h;
  };
  const int a = firstAtLeast(yq), b = lastAtLeast(yq), a2 = firstAtLeast(mouthY), b2 = lastAtLeast(mouthY);
  const std::vector<V2> d = directions(N, a, b, a2, b2);
  // Copied before the search moves anything, since repairRun restores points from it.
  const std::vector<float> before = P;
  std::vector<float> score(static_cast<size_t>(N), 0.0f);
  // Built only once image1 is finished, because its sums are taken from the pixels at this moment.
  const EdgeRatioImage classes(image1.data(), kC, kC);
  for (int i = 0; i < N; ++i) {
    float best = -100000.0f, bestT = 0;
    // Points from a to b may move inward by only 0.025, the others by 0.15; all search outward to
    // just under 0.25. P[i] changes only after the loop, so every offset is measured from the same
    // start.
    for (float t = (i >= a && i <= b) ? -0.025f : -0.15f; t < 0.25f; t += 0.002f) {
      const float x = P[2 * i] + t * d[i].x, y = P[2 * i + 1] + t * d[i].y;
      const int kx = std::clamp(pix(64 * x), 0, kW - 1), ky = std::clamp(pix(64 * y), 0, kW - 1);
      const float v = w.K[ky * kW + kx] == 255 ? edgeRatioScore(classes, x, y, d[i].x, d[i].y) : 0.0f;
      // Strictly greater, so of equal scores the innermost offset wins.
      if (v > best) {
        best = v;
        bestT = t;
      }
    }
    P[2 * i] += bestT * d[i].x;
    P[2 * i + 1] += bestT * d[i].y;
    score[i] = best;
  }
  // Only the points below mouth height are repaired. Each look range reaches a few points beyond
  // its run, toward the head, to find anchors there.
  repairRun(P, before, score, 0, a2, 0, a2 + 4);
  repairRun(P, before, score, b2 + 1, N, b2 - 5, N - 1);
  const int n2 = 2 * N - 1;
  std::vector<float> dense(2 * static_cast<size_t>(n2));
  doubleContourDensity(N, P.data(), dense.data());
  clampNormPoints(n2, dense.data());
  // Comes after the doubling because it selects points by their share of the final count, and
  // after the clamp so that it works on the limited coordinates.
  pushContourOutOfHead(n2, dense.data(), &s.parts2[kSlotHeadOutline].points[0][0]);
  P.swap(dense);
}

}  // namespace velmora
