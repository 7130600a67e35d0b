// The contour without a mask, phase 1: the mean contour shaped to the face,
// an inner and an outer outline around it, a band between them that the
// segmentation of the 64 x 64 colour square classifies as face or not, and
// each contour point moved along its normal to the class edge. Phase 2
// (contour_colour.cpp) refines the result on colour classes. Square units;
// the 64 x 64 work images have row = y * 64 (bottom-up).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/contour.h"
#include "facekit/analysis/contour_work.h"
#include "facekit/analysis/graph.h"

namespace velmora {

namespace {

// Fits a tabulated mean contour to one face by its eye and mouth points, then corrects it against
// a segmentation of the face square. estimateContour runs the steps: the placed contour yields two
// outlines, classifyBand turns the strip between them into the class image M2, and refineOnEdges
// moves the points on M2. ContourWork carries the masks, labels and segments from step to step, so
// the band must exist before the classification and M2 before the points move. Contours are flat
// x, y pairs in which point i faces point N - 1 - i, and the shaping steps rely on that pairing.
constexpr int kMaxExtension = 1024;

using Pts = std::vector<float>;

int pix(float v) { return truncatedPixel(v); }

void drawOpen(const float* pts, int n, unsigned char value, unsigned char* img) {
  cal_drawSplineNL(n, 2, pts, value, img, kW, kW);
}

// Ties the first points and the last points of two open outlines together, so that a fill started
// between the outlines has a closed border.
void joinEnds(const Pts& a, const Pts& b, unsigned char value, unsigned char* img) {
  const int na = static_cast<int>(a.size() / 2), nb = static_cast<int>(b.size() / 2);
  auto line = [&](const float* p, const float* q) {
    cal_drawLine(img, pix(p[0] * kW), pix(p[1] * kW), pix(q[0] * kW), pix(q[1] * kW), kW, kW, value);
  };
  line(&a[0], &b[0]);
  line(&a[2 * (na - 1)], &b[2 * (nb - 1)]);
}

// Step 1: the face mask F, 0 inside the head outline, 255 outside.
void faceMask(const float* H, unsigned char* F) {
  std::memset(F, 0, kWW);
  cal_drawSpline(12, 2, H, 255, F, kW, kW);
  // The seed row is the mean height of outline points 3 and 10 in pixels: heights 0.5 and 0.7 give
  // 32 * 1.2 = 38.4, so row 38.
  cal_fill(32, pix(32 * (H[7] + H[21])), 255, F, kW - 1, kW, kW);
  // The shrink has to come before the inversion, while the head is still the 255 region.
  cal_shrink(F, kW, kW);
  for (int i = 0; i < kWW; ++i) F[i] = static_cast<unsigned char>(255 - F[i]);
}

// Step 2: the mean contour in square units, extended down to y = 0.02 when
// its ends stop above the bottom.
Pts meanContour(const AnalysisState& s) {
  const EyeMouthFrame f = setEyeMouthFrame(s);
  const int n = s.tables->meanContourCount;
  Pts P(2 * static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    const float x = s.tables->meanContour[2 * i], y = s.tables->meanContour[2 * i + 1];
    // A table x of 1 lands on the first eye's centre and a table y of 1 on the mouth point,
    // because d and dm are the distances of those two from the point between the eyes.
    for (int k = 0; k < 2; ++k) P[2 * i + k] = f.mid[k] + x * f.d * f.e[k] + y * f.dm * f.m[k];
  }
  const float yFirst = P[1], yLast = P[2 * n - 1], yMin = std::min(yFirst, yLast), yMid = P[2 * (n / 2) + 1];
  if (!(yMin > 0) || !(yMid - yMin > 0)) return P;
  // The number of added points follows the contour's own vertical spacing. With yMin 0.25, yMid
  // 0.75 and n / 2 = 40, k is 0.25 / 0.5 * 40 = 20. Both ends get the same k, which keeps the
  // pairing of i with N - 1 - i.
  const int k = std::clamp(pix(yMin / (yMid - yMin) * static_cast<float>(n / 2)), 0, kMaxExtension);
  if (k == 0) return P;
  Pts out;
  out.reserve(P.size() + 4 * static_cast<size_t>(k));
  for (int j = 0; j < k; ++j) {
    const float back = static_cast<float>(k - j);
    out.push_back(P[0] - 0.003f * back);
    out.push_back(yFirst - back * (yFirst - 0.02f) / static_cast<float>(k));
  }
  out.insert(out.end(), P.begin(), P.end());
  for (int j = 1; j <= k; ++j) {
    out.push_back(P[2 * (n - 1)] + 0.003f * static_cast<float>(j));
    out.push_back(yLast - static_cast<float>(j) * (yLast - 0.02f) / static_cast<float>(k));
  }
  return out;
}

// Averages each point with its partner on the other side. Index i of the result therefore matches
// index i of one side and N - 1 - i of the other; for an odd N the middle point is left out.
Pts midline(const Pts& P) {
  const int N = static_cast<int>(P.size() / 2), h = N / 2;
  Pts mid(2 * static_cast<size_t>(h));
  for (int i = 0; i < h; ++i)
    for (int k = 0; k < 2; ++k) mid[2 * i + k] = (P[2 * i + k] + P[2 * (N - 1 - i) + k]) / 2;
  return mid;
}

float& X(Pts& p, int i) { return p[2 * i]; }
float& Y(Pts& p, int i) { return p[2 * i + 1]; }

// Step 3: the inner outline.
Pts innerOutline(const Pts& P, const Pts& mid) {
  Pts A = P;
  const int N = static_cast<int>(A.size() / 2), h = N / 2;
  // Negative strengths shrink: at full weight, -0.55 leaves a point 45 percent of its distance
  // from the midline. The midline is the one of the unshaped contour in all these calls, so it
  // does not follow the points as they move.
  scaleContourHeights(N, A.data(), -0.15f, mid[2 * (h - 20) + 1]);
  for (int side = 0; side < 2; ++side) pullSideTowardMidline(side, N, A.data(), -0.55f, mid.data());
  for (int side = 0; side < 2; ++side) scaleSideHeights(side, N, A.data(), -0.3f);
  for (int side = 0; side < 2; ++side) pullSideEndTowardMidline(side, N, A.data(), -0.3f, mid.data());
  for (int mirror = 0; mirror < 2; ++mirror) {
    auto at = [&](int i) { return mirror ? N - 1 - i : i; };
    // Needs h of at least 24, since point h - 24 is read below. These points copy the x of h - 16
    // before the last loop shifts it by one pixel of the 64 x 64 image, so they stay unshifted.
    for (int i = h - 22; i <= h - 17; ++i) X(A, at(i)) = X(A, at(h - 16));
    X(A, at(h - 23)) = (X(A, at(h - 24)) + X(A, at(h - 16))) / 2;
    for (int i = h - 16; i < h; ++i) X(A, at(i)) += mirror ? 1.0f / 64 : -1.0f / 64;
  }
  clampContourPoints128(A.data(), N);
  // The ends are set after the clamp, which would lift them to 1 / 128.
  Y(A, 0) = 0;
  Y(A, N - 1) = 0;
  return A;
}

// Step 4: the outer outline.
Pts outerOutline(const Pts& P, const Pts& mid) {
  Pts B = P;
  const int N = static_cast<int>(B.size() / 2), h = N / 2;
  scaleContourHeights(N, B.data(), 0.45f, mid[2 * 20 + 1]);
  for (int side = 0; side < 2; ++side) {
    pullSideTowardMidline(side, N, B.data(), 0.25f, mid.data());
    scaleSideHeights(side, N, B.data(), 0.35f);
    pullSideEndTowardMidline(side, N, B.data(), 1.1f, mid.data());
  }
  for (int mirror = 0; mirror < 2; ++mirror) {
    auto at = [&](int i) { return mirror ? N - 1 - i : i; };
    for (int i = h - 24; i <= h - 17; ++i) X(B, at(i)) = X(B, at(h - 16));
    // The points next to the middle take the height of h - 3, which gives the outer outline a flat
    // top.
    Y(B, at(h - 2)) = Y(B, at(h - 3));
    Y(B, at(h - 1)) = Y(B, at(h - 3));
  }
  clampContourPoints128(B.data(), N);
  Y(B, 0) = 0;
  Y(B, N - 1) = 0;
  return B;
}

// Step 5: the band between A and B (128), the region below it (255).
void bandImage(const Pts& A, const Pts& B, unsigned char* band) {
  std::memset(band, 0, kWW);
  drawOpen(A.data(), static_cast<int>(A.size() / 2), 128, band);
  drawOpen(B.data(), static_cast<int>(B.size() / 2), 128, band);
  joinEnds(A, B, 128, band);
  // Both outlines end at y = 0, so the joining lines occupy row 0 and the seed goes on row 1,
  // halfway between the two first points.
  cal_fill(pix((A[0] + B[0]) / 2 * kW), 1, 128, band, kW - 1, kW, kW);
  cal_fill(32, 0, 255, band, kW - 1, kW, kW);
}

// Step 9's prior image Q.
void priorImage(const unsigned char* band, unsigned char* Q) {
  std::vector<unsigned char> q(kWW, 0);
  for (int r = 28; r < kW; ++r) {
    for (int c = 0; c < kW; ++c) {
      if (band[r * kW + c] == 0 || band[r * kW + c] == 255) continue;
      const float dr = static_cast<float>(r - std::min(r, 42)), dc = static_cast<float>(c - 32);
      const float delta = std::sqrt(dr * dr + dc * dc) / 32;
      // The prior peaks at delta 0.35 and falls eight times as steeply inside that radius as
      // outside. On row 42, column 48 gives delta 0.5 and 255 - 0.0225 * 4080 = 163, while delta
      // 0.25 already clamps to 0.
      float v = 255 - (delta - 0.35f) * (delta - 0.35f) * (delta < 0.35f ? 32640.0f : 4080.0f);
      if (r < 42) {
        const float t = static_cast<float>(42 - r) / 255;
        // Fades the prior out below row 42: row 36 loses about 145, and from row 34 down the loss
        // exceeds 255, so nothing is left.
        v -= t * t * 255 * 1024;
      }
      q[r * kW + c] = static_cast<unsigned char>(std::clamp(v, 0.0f, 255.0f));
    }
  }
  simple_filter2(q.data(), Q, 1, kW, kW);
}

// A scale of 64 suits one height. A scale of 32 suits the sum of two, giving the row of their
// mean: 0.6 + 0.7 gives 41.
int rowOf(float y, int scale) { return std::clamp(pix(static_cast<float>(scale) * y), 0, kW - 1); }

// Step 11: the top region W and the three votes.
void topRegionVotes(ContourWork& w, const Pts& A, const Pts& B) {
  const int N = static_cast<int>(A.size() / 2), h = N / 2;
  Pts C = A;
  for (int i = 0; i < h; ++i) {
    // The weight of A is 0.5 near the top and grows down the sides, to 0.78 at h - 20, the lowest
    // point drawn here.
    const float wt = i < h - 12 ? std::min(0.8f, 0.5f + 0.04f * static_cast<float>(h - 13 - i)) : 0.5f;
    for (int idx : {i, N - 1 - i})
      for (int k = 0; k < 2; ++k) C[2 * idx + k] = (1 - wt) * B[2 * idx + k] + wt * A[2 * idx + k];
  }
  const int from = std::max(0, h - 20), count = std::min(40, N - from);
  std::vector<unsigned char> img(kWW, 0);
  drawOpen(&A[2 * from], count, 255, img.data());
  // C is drawn in 64 and not 255, so that it bounds the fill without counting as part of W.
  drawOpen(&C[2 * from], count, 64, img.data());
  const Pts a(A.begin() + 2 * from, A.begin() + 2 * (from + count)), c(C.begin() + 2 * from, C.begin() + 2 * (from + count));
  joinEnds(a, c, 255, img.data());
  cal_fill(pix((A[2 * h] + C[2 * h]) / 2 * kW), pix((A[2 * h + 1] + C[2 * h + 1]) / 2 * kW), 255, img.data(), kW - 1,
           kW, kW);
  auto inW = [&](int i) { return img[i] == 255; };
  auto vote = [&](std::vector<int>& v) {
    graph::erase_segment_isolation(1, w.segmentCount, w.segments, w.labels.data(), kW, kW);
    for (int i = 0; i < kWW; ++i) v[i] = inW(i) ? w.characterAt(i) : 0;
  };
  std::vector<int> v1(kWW), v2(kWW), v3(kWW);
  vote(v1);
  auto centroidInW = [&](const segment* sg) {
    const int cx = std::clamp(pix(sg->meanX), 0, kW - 1), cy = std::clamp(pix(sg->meanY), 0, kW - 1);
    return inW(cy * kW + cx);
  };
  for (int k = 0; k < w.segmentCount; ++k)
    if (centroidInW(w.segments[k]) && w.segments[k]->character > 0) w.segments[k]->character = 255;
  vote(v2);
  // Must follow the raise to 255 above; the other way round, segments of character 0 would become
  // 128 and then 255.
  for (int k = 0; k < w.segmentCount; ++k)
    if (centroidInW(w.segments[k]) && w.segments[k]->character == 0) w.segments[k]->character = 128;
  vote(v3);
  // Where the isolation step changes nothing, a segment with its centroid in W and character 0
  // votes 0, 0, 128 and ends at 42; one at 128 votes 128, 255, 255 and ends at 212. Pixels already
  // at 255 are kept.
  for (int i = 0; i < kWW; ++i)
    if (inW(i) && w.M2[i] != 255) w.M2[i] = static_cast<unsigned char>((v1[i] + v2[i] + v3[i]) / 3);
}

// Steps 9-10: segmentation, piece selection and the segments' characters.
int classifyBand(const AnalysisState& s, ContourWork& w, const Pts& A, const Pts& B) {
  Image<rgb> I64(kW, kW);
  if (!I64.ok()) return -5;
  for (int r = 0; r < kW; ++r)
    for (int c = 0; c < kW; ++c) {
      const uint32_t px = s.squareColour128[(2 * r) * 128 + 2 * c];
      I64.at(c, r) = {static_cast<unsigned char>(px & 255), static_cast<unsigned char>((px >> 8) & 255),
                      static_cast<unsigned char>((px >> 16) & 255)};
    }
  int regions = 0;
  forest* fr = nullptr;
  std::unique_ptr<Image<rgb>> segmented(graph::segment_image(&I64, 0.1f, 35, 2, &regions, &fr));
  std::unique_ptr<forest> trees(fr);
  if (!segmented || !trees) return -5;
  w.segmentCount = graph::make_segments(segmented.get(), trees.get(), &w.segments, w.labels.data(), kW, kW);
  std::vector<int> roots(kWW, 0);
  std::vector<unsigned char> M1(kWW, 0), Q(kWW, 0);
  std::unique_ptr<Image<rgb>> pieces(graph::select_piece_1(segmented.get(), w.band.data(), M1.data(), roots.data(), trees.get()));
  priorImage(w.band.data(), Q.data());
  graph::find_isolation0(kW, kW, M1.data(), w.M2.data(), roots.data(), trees.get());
  graph::update_segment_character(kW, kW, w.M2.data(), w.labels.data(), w.segmentCount, w.segments);
  // Each pass goes from M2 to M1 and back, so the result ends in M2, where the next steps read it.
  for (int pass = 0; pass < 2; ++pass) {
    graph::select_piece_2(kW, kW, 10, segmented.get(), w.M2.data(), M1.data(), roots.data(), trees.get());
    graph::select_piece_2(kW, kW, 10, segmented.get(), M1.data(), w.M2.data(), roots.data(), trees.get());
  }
  trees.reset();
  // The prior's vote on the undecided upper rows: the sum (not the mean) of
  // 2v over them, divided by 2,048.
  float sum = 0;
  for (int r = 32; r < kW; ++r)
    for (int c = 0; c < kW; ++c)
      if (w.M2[r * kW + c] == 128) sum += 2 * (static_cast<float>(Q[r * kW + c]) / 255 - 0.5f);
  // The divisor is the pixel count of the upper half, so a few undecided pixels cannot pass: ten
  // with Q = 255 give 0.0049 and fail, eleven give 0.0054 and pass.
  if (sum / 2048 > 0.005f)
    for (int r = 32; r < kW; ++r)
      for (int c = 0; c < kW; ++c)
        if (w.M2[r * kW + c] == 128 && Q[r * kW + c] > 128) w.M2[r * kW + c] = Q[r * kW + c];
  graph::update_segment_character(kW, kW, w.M2.data(), w.labels.data(), w.segmentCount, w.segments);
  const int N = static_cast<int>(A.size() / 2), h = N / 2;
  const int ya = rowOf(A[2 * (h - 16) + 1] + A[2 * (N - 1 - (h - 16)) + 1], 32);
  const int yb = rowOf(0.85f * B[2 * h + 1] + 0.15f * A[2 * h + 1], 64);
  const int yc = rowOf(A[2 * (h - 21) + 1] + A[2 * (N - 1 - (h - 21)) + 1], 32);
  graph::modify_segment_character1(-1, ya, yb, ya, 63, w.segmentCount, w.segments);
  graph::modify_segment_character0(1, 0, yc, 0, yc, w.segmentCount, w.segments);
  // M2 is rebuilt from the segments' characters, so the pixel changes above count only through
  // update_segment_character.
  for (int i = 0; i < kWW; ++i) w.M2[i] = static_cast<unsigned char>(w.characterAt(i));
  topRegionVotes(w, A, B);
  return 0;
}

// Step 12: each point moved along its normal to the strongest class edge,
// the moves spread to the neighbours.
void refineOnEdges(Pts& P, const unsigned char* M2) {
  const int N = static_cast<int>(P.size() / 2);
  std::vector<float> nx(N), ny(N), t(N), sum(N, 0), count(N, 0);
  const EdgeRatioImage classes(M2, kW, kW);
  for (int i = 0; i < N; ++i) {
    const int a = std::max(0, i - 1), b = std::min(N - 1, i + 1);
    const float dx = P[2 * b] - P[2 * a], dy = P[2 * b + 1] - P[2 * a + 1], len = std::hypot(dx, dy);
    // On a contour that climbs the low-x side and descends the other, this normal points outward.
    // If the neighbours coincide it is zero, and the point stays where it is.
    nx[i] = len > 0 ? -dy / len : 0;
    ny[i] = len > 0 ? dx / len : 0;
    float best = -100000.0f;
    t[i] = 0;
    // Offsets run from -0.03 to 0.2, about 2 pixels inward and 13 outward on the class image.
    for (int k = 0; k < 461; ++k) {
      const float off = -0.03f + 0.0005f * static_cast<float>(k);
      // The score is high where the inward side is bright and the outward side dark: 16320 / 8192
      // = 1.99 at a full edge, against 16320 / 24512 = 0.67 in a uniform 255 area.
      const float v = edgeRatioScore(classes, P[2 * i] + off * nx[i], P[2 * i + 1] + off * ny[i], nx[i], ny[i]);
      // The strict comparison keeps the lowest offset among equal scores, so a uniform surrounding
      // gives -0.03.
      if (v > best) {
        best = v;
        t[i] = off;
      }
    }
  }
  for (int i = 0; i < N; ++i) {
    for (int j = std::max(0, i - 5); j <= std::min(N - 1, i + 5); ++j) {
      if (j == i) continue;
      // The weight reaches zero at distance 5 and for normals at right angles or more, so a move
      // does not spread round a sharp corner.
      const float weight = (1 - static_cast<float>(std::abs(j - i)) / 5) * (nx[i] * nx[j] + ny[i] * ny[j]);
      if (weight <= 0) continue;
      sum[j] += weight * t[i];
      count[j] += 1;
    }
  }
  for (int i = 0; i < N; ++i) {
    if (count[i] == 0) continue;
    // The sum is divided by the number of contributors, not by their weights. With parallel
    // normals and every t at 0.1, an inner point gets 0.4 / 8 = 0.05 from its neighbours and moves
    // 0.075.
    const float move = 0.5f * sum[i] / count[i] + 0.5f * t[i];
    P[2 * i] += move * nx[i];
    P[2 * i + 1] += move * ny[i];
  }
}

}  // namespace

// A label outside the segment list reads as character 0.
int ContourWork::characterAt(int i) const {
  const int l = labels[i];
  return l >= 0 && l < segmentCount ? segments[l]->character : 0;
}

ContourWork::~ContourWork() { graph::close_segments(&segments, segmentCount); }

int estimateContour(AnalysisState& s) {
  s.contourCount = 0;
  s.contour = nullptr;
  // The outlines index down to h - 24, so they need at least 48 points. An early return here
  // leaves an empty contour and still reports 0.
  if (s.tables->meanContourCount < kMinContourPoints) return 0;
  auto w = std::make_unique<ContourWork>();
  const float* H = &s.parts2[kSlotHeadOutline].points[0][0];
  faceMask(H, w->F.data());
  Pts P = meanContour(s);
  const Pts mid = midline(P);
  const Pts A = innerOutline(P, mid), B = outerOutline(P, mid);
  bandImage(A, B, w->band.data());
  for (int i = 0; i < kWW; ++i) w->K[i] = w->band[i] == 128 && w->F[i] == 255 ? 255 : 0;
  if (classifyBand(s, *w, A, B) != 0) return -5;
  for (int i = 0; i < kWW; ++i) {
    const bool edge = i / kW == kW - 1 || i % kW == kW - 1;
    w->D[i] = edge ? 0 : (w->F[i] == 0 ? 255 : w->M2[i]);
  }
  computeSideEvidence(s, *w);
  refineOnEdges(P, w->M2.data());
  const int np = static_cast<int>(P.size() / 2);
  // Room for one new point between each two: 5 points become 9.
  Pts dense(2 * static_cast<size_t>(2 * np - 1));
  const int n = doubleContourDensity(np, P.data(), dense.data());
  // Clamping first keeps every point within the 256 columns and rows that pushContourOutOfHead
  // looks up.
  clampNormPoints(n, dense.data());
  pushContourOutOfHead(n, dense.data(), H);
  // Works on a copy because M2 is still needed. What stays 255 after four shrinks lies deep inside
  // the class and is taken out of K.
  std::vector<unsigned char> core(w->M2.begin(), w->M2.end());
  for (int k = 0; k < 4; ++k) cal_shrink(core.data(), kW, kW);
  for (int i = 0; i < kWW; ++i)
    if (core[i] == 255) w->K[i] = 0;
  if (w->segmentCount <= 256) refineOnColour(s, *w, &dense);
  // Sized from dense only now, since refineOnColour receives the vector by pointer. The buffer
  // comes from malloc, so its owner must release it with free.
  s.contour = static_cast<float*>(std::malloc(sizeof(float) * dense.size()));
  if (!s.contour) return -5;
  std::memcpy(s.contour, dense.data(), sizeof(float) * dense.size());
  s.contourCount = static_cast<int>(dense.size() / 2);
  return 0;
}

}  // namespace velmora
