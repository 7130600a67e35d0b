// The twelve-point eye-region outline: derived from the eye outline, its two
// corner pairs and its upper arc refined with modes 51, 52 and 54, then the
// lower arc matched to the upper one and the upper lid kept inside the
// region. Patch units (see eye_parts.h).
#include <cmath>
#include <cstring>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/candidate_batch.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/catmull_rom.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/eye_parts.h"

namespace velmora {

namespace {

constexpr float kPatch = static_cast<float>(kEyePatchSide);
constexpr float kPi = 3.1415927f;
constexpr float kRegionStart = -10000.0f;

struct V2 {
  float x, y;
};
V2 pt(const float* a, int k) { return {a[2 * k], a[2 * k + 1]}; }
void put(float* a, int k, V2 v) {
  a[2 * k] = v.x;
  a[2 * k + 1] = v.y;
}
// Coinciding points give the axis (1, 0) instead of a division by zero, so callers always get a
// usable direction.
V2 unitOf(float dx, float dy) {
  const float len = std::hypot(dx, dy);
  return len > 0 ? V2{dx / len, dy / len} : V2{1.0f, 0.0f};
}
V2 mix(V2 a, float wa, V2 b, float wb) { return {wa * a.x + wb * b.x, wa * a.y + wb * b.y}; }
// A point moved away from the line through a and b by the factor f.
V2 fromLine(V2 p, V2 a, V2 b, float f) {
  const float P[2] = {p.x, p.y}, A[2] = {a.x, a.y}, B[2] = {b.x, b.y};
  float foot[2];
  cal_distToLine2D(P, A, B, foot);
  // Only the offset from the foot is scaled: f = 2 doubles it, and f = 1 leaves the point where it
  // was.
  return {foot[0] + (p.x - foot[0]) * f, foot[1] + (p.y - foot[1]) * f};
}

// Clamps one coordinate of the outline to a bound.
void atLeast(float& v, float bound) {
  if (v < bound) v = bound;
}
void atMost(float& v, float bound) {
  if (v > bound) v = bound;
}

// y of the line through a and b at x; false for a vertical line.
bool lineYAt(V2 a, V2 b, float x, float* y) {
  // On false y is left unwritten, so the callers skip their clamp.
  if (a.x == b.x) return false;
  *y = a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x);
  return true;
}

// Moves a pair of region points together on the fan of their network.
void refinePair(EyeSearch& search, int first, int second, int mode, int pFrom, int pTo, int qFrom, int qTo,
                bool inner) {
  float C[2];
  eyeCentre(search.P, C);
  const V2 G = mix(pt(search.Q, first), 0.5f, pt(search.Q, second), 0.5f);
  // a points from the lid centre to the pair's midpoint, so q moves a candidate outward and p
  // moves it across that direction.
  const V2 a = unitOf(G.x - C[0], G.y - C[1]);
  std::vector<float> fan(2 * kFanInputs);
  const float mid[2] = {G.x, G.y};
  buildFanRings(C, mid, fan.data());
  // The inner corner has the larger x, so the inner pair must stay more than 3 pixels beyond P0,
  // and the outer pair more than 3 pixels beyond P3 on the other side.
  const float bound = inner ? search.P[0] + 3 / kPatch : search.P[6] - 3 / kPatch;
  std::vector<V2> shifts;  // the admitted candidates, in search order
  for (int p = pFrom; p <= pTo; ++p) {
    for (int q = qFrom; q <= qTo; ++q) {
      // One step of p or q is 1/256 patch unit, half a pixel: q = 10 moves the pair 5 pixels
      // outward.
      const V2 d{(static_cast<float>(p) * -a.y + static_cast<float>(q) * a.x) / 256,
                 (static_cast<float>(p) * a.x + static_cast<float>(q) * a.y) / 256};
      const float x1 = search.Q[2 * first] + d.x, x2 = search.Q[2 * second] + d.x;
      const bool admitted = inner ? (x1 > bound && x2 > bound) : (x1 < bound && x2 < bound);
      if (admitted) shifts.push_back(d);
    }
  }
  const int count = static_cast<int>(shifts.size());
  std::vector<float> outputs(shifts.size());
  CandidateBatch batch(kFanInputs);
  batch.rate(search.nets->partMode(mode), count,
             [&](int c, float* in) {
               // The fan is built once around the unshifted midpoint; each candidate only offsets
               // its samples, converted from patch units to pixels.
               sampleEyeCells(search.cells, fan.data(), kFanInputs, shifts[c].x * kPatch, shifts[c].y * kPatch, in);
             },
             outputs.data());
  const int best = firstGreatest(outputs, kRegionStart);
  // A negative index means no candidate scored above kRegionStart, and the pair then stays where
  // it is.
  const V2 bestShift = best < 0 ? V2{0, 0} : shifts[static_cast<size_t>(best)];
  for (int k : {first, second}) put(search.Q, k, {search.Q[2 * k] + bestShift.x, search.Q[2 * k + 1] + bestShift.y});
}

// The upper arc's frame and the candidate points of one (sigma, kappa, beta).
struct ArcFrame {
  // The frame has its origin at Q5: a runs to Q0 and b is a turned by 90 degrees, towards the
  // upper lid. t is the position along a from the middle of the corners in units of their
  // distance, 0.5 at Q0 and -0.5 at Q5.
  V2 a, b, q5;
  float t[6], along[12], across[12];

  void candidate(int sigma, int kappa, int beta, float* R) const {
    // kappa stretches the heights and sigma lifts them in half pixels: kappa = 20 gives f = 1.78,
    // sigma = 14 a lift of 7 pixels.
    const float f = 1 + static_cast<float>(kappa) * 5 / 128;
    const float shift = static_cast<float>(sigma) / 256;
    for (int k = 0; k < 6; ++k) {
      // beta tilts the arc, raising one end and lowering the other, less so as f grows. The sine
      // boosts the raised end: beta = 10, kappa = 0 and t = 0.5 give 1.25, which becomes 1 +
      // sin(0.25 pi) = 1.71.
      float g = 1 + 0.05f * static_cast<float>(beta) * t[k] / f;
      if (g > 1) g = 1 + std::sin((g - 1) * kPi);
      float across2 = (across[k] + shift) * f * g;
      // The two corners may follow the lift but not the stretch, so they end no higher than their
      // own height plus the shift.
      if ((k == 0 || k == 5) && across2 > across[k] + shift) across2 = across[k] + shift;
      R[2 * k] = q5.x + across2 * b.x + along[k] * a.x;
      R[2 * k + 1] = q5.y + across2 * b.y + along[k] * a.y;
    }
  }
};

ArcFrame arcFrame(const float* Q) {
  ArcFrame f{};
  const V2 q0 = pt(Q, 0), q5 = pt(Q, 5);
  f.a = unitOf(q0.x - q5.x, q0.y - q5.y);
  f.b = {-f.a.y, f.a.x};
  f.q5 = q5;
  const V2 M = mix(q0, 0.5f, q5, 0.5f);
  const float D = std::hypot(q0.x - q5.x, q0.y - q5.y);
  // With coinciding corners t is 0 throughout, which avoids the division by D.
  for (int k = 0; k < 6; ++k)
    f.t[k] = D > 0 ? ((Q[2 * k] - M.x) * f.a.x + (Q[2 * k + 1] - M.y) * f.a.y) / D : 0.0f;
  for (int k = 0; k < 12; ++k) {
    const float dx = Q[2 * k] - q5.x, dy = Q[2 * k + 1] - q5.y;
    f.along[k] = dx * f.a.x + dy * f.a.y;
    f.across[k] = dx * f.b.x + dy * f.b.y;
  }
  // The heights of Q1..Q4 are replaced by a cosine arch with their greatest height h at the
  // middle, falling to about 0.16 h at t = 0.5 or -0.5. Even the candidate (0, 0, 0) therefore
  // reshapes the arc; the corners keep their own heights.
  float h = f.across[1];
  for (int k = 2; k <= 4; ++k) h = std::fmax(h, f.across[k]);
  for (int k = 1; k <= 4; ++k) f.across[k] = h * std::cos(0.9f * kPi * f.t[k]);
  return f;
}

bool belowBrow(const EyeSearch& search, const float* R) {
  const float c = search.axisC, s = search.axisS;
  // The brow offset is relative to the patch centre, so the points are measured from 0.5 too. Both
  // middle points, Q2 and Q3, must stay more than a pixel short of the brow along the search axis.
  const float limit = search.browOffset[0] * c + search.browOffset[1] * s - 1 / kPatch;
  for (int k : {2, 3})
    if ((R[2 * k] - 0.5f) * c + (R[2 * k + 1] - 0.5f) * s >= limit) return false;
  return true;
}

// The region mask: the closed curve of the twelve points filled and shrunk
// twice.
void regionMask(const float* Q, unsigned char* mask) {
  std::memset(mask, 0, kEyePatchPixels);
  cal_drawSpline(12, 2, Q, 128, mask, kEyePatchSide, kEyePatchSide);
  cal_fill(64, 64, 128, mask, kEyePatchSide - 1, kEyePatchSide, kEyePatchSide);
  cal_shrink(mask, kEyePatchSide, kEyePatchSide);
  cal_shrink(mask, kEyePatchSide, kEyePatchSide);
}

// The eye-outline pixels that lie outside the region mask, in walk order.
std::vector<int> outlinePixelsOutside(const float* P, const unsigned char* mask) {
  std::vector<int> pixels;
  for (int k = 0; k < 6; ++k) {
    const CurvePoint p0{P[2 * ((k + 5) % 6)], P[2 * ((k + 5) % 6) + 1]}, p1{P[2 * k], P[2 * k + 1]};
    const CurvePoint p2{P[2 * ((k + 1) % 6)], P[2 * ((k + 1) % 6) + 1]};
    const CurvePoint p3{P[2 * ((k + 2) % 6)], P[2 * ((k + 2) % 6) + 1]};
    // This takes 1.5 samples per pixel of the chord: 20 pixels are 0.15625 units and give 30
    // samples. Coinciding points give n = 0, so the loop is skipped and nothing is divided by n.
    const int n = static_cast<int>(192 * std::hypot(p2.x - p1.x, p2.y - p1.y) + 0.5f);
    for (int m = 0; m < n; ++m) {
      const CurvePoint q = catmullRom(p0, p1, p2, p3, static_cast<float>(m) / static_cast<float>(n));
      const int x = clampIndex(truncatedPixel(q.x * kPatch), kEyePatchSide);
      const int y = clampIndex(truncatedPixel(q.y * kPatch), kEyePatchSide);
      const int index = y * kEyePatchSide + x;
      // Only consecutive repeats are dropped; a pixel met again later is harmless because the
      // caller takes a maximum.
      if (mask[index] == 0 && (pixels.empty() || pixels.back() != index)) pixels.push_back(index);
    }
  }
  return pixels;
}

// How far an outline pixel lies beyond the region along the search axis:
// lambda / lambda' with lambda' the first position inward (steps of 0.5)
// inside the mask; 0 when the walk reaches the patch centre line or leaves
// the patch first. Pixels on the far side of the centre (lambda <= 0) give 0.
float outsideRatio(int index, float c, float s, const unsigned char* mask) {
  const float ex = static_cast<float>(index % kEyePatchSide) - 64, ey = static_cast<float>(index / kEyePatchSide) - 64;
  // lambda is the pixel's distance from the centre along the axis, mu its distance across it. The
  // walk keeps mu fixed, so a pixel at lambda = 20 that first meets the mask at 16 returns 1.25.
  const float lambda = ex * c + ey * s, mu = ex * -s + ey * c;
  if (lambda <= 0) return 0.0f;
  for (float l = lambda; l > 0; l -= 0.5f) {
    const int x = static_cast<int>(std::lround(64 + l * c - mu * s));
    const int y = static_cast<int>(std::lround(64 + l * s + mu * c));
    if (x < 0 || y < 0 || x >= kEyePatchSide || y >= kEyePatchSide) return 0.0f;
    if (mask[y * kEyePatchSide + x] != 0) return lambda / l;
  }
  return 0.0f;
}

}  // namespace

void scaleEyeShape(const float in[12], float out[12], float f) {
  for (int i = 0; i < 12; ++i) out[i] = in[i];
  const V2 p0 = pt(in, 0), p3 = pt(in, 3);
  for (int k : {1, 2, 4, 5}) put(out, k, fromLine(pt(out, k), p0, p3, f));
  // These midpoints are taken after the lids have moved by f. The second pass then widens all six
  // points by 1.5 whatever f is, so f sets the height alone.
  const V2 upper = mix(pt(out, 1), 0.5f, pt(out, 2), 0.5f), lower = mix(pt(out, 4), 0.5f, pt(out, 5), 0.5f);
  for (int k = 0; k < 6; ++k) put(out, k, fromLine(pt(out, k), upper, lower, 1.5f));
}

void eyeRegionOutline(float P[12], float Q[24]) {
  const float m = 1 / kPatch;
  // Each corner's y is held between its two lid points with a pixel to spare. The upper bound
  // comes second and wins when the lids are less than two pixels apart.
  atLeast(P[1], P[11] + m);
  atMost(P[1], P[3] - m);
  atLeast(P[7], P[9] + m);
  atMost(P[7], P[5] - m);
  atLeast(P[0], P[2] + m);
  atLeast(P[0], P[10] + m);
  atMost(P[6], P[4] - m);
  atMost(P[6], P[8] - m);
  float U[12], W[12];
  scaleEyeShape(P, U, 1.5f);
  // The upper arc is built from U and the lower arc from W, whose lids lie farther from the corner
  // line, so the region reaches farther below the eye than above it.
  scaleEyeShape(P, W, 2.0f);
  put(Q, 1, {0.5f * U[0] + 0.5f * U[2], 0.25f * U[1] + 0.75f * U[3]});
  put(Q, 2, mix(pt(U, 1), 0.75f, pt(U, 2), 0.25f));
  put(Q, 3, mix(pt(U, 1), 0.25f, pt(U, 2), 0.75f));
  put(Q, 4, {0.5f * U[4] + 0.5f * U[6], 0.75f * U[5] + 0.25f * U[7]});
  put(Q, 7, {0.5f * W[6] + 0.5f * W[8], 0.25f * W[7] + 0.75f * W[9]});
  put(Q, 8, mix(pt(W, 4), 0.75f, pt(W, 5), 0.25f));
  put(Q, 9, mix(pt(W, 4), 0.25f, pt(W, 5), 0.75f));
  put(Q, 10, {0.5f * W[10] + 0.5f * W[0], 0.75f * W[11] + 0.25f * W[1]});
  put(Q, 0, pt(U, 0));
  // This is the upward direction from Q10 to Q1, so both must be set before Q11 can be placed 7
  // pixels below the corner. Q6 needs Q4 and Q7 in the same way.
  const V2 inner = unitOf(Q[2] - Q[20], Q[3] - Q[21]);
  put(Q, 11, {U[0] - 7 / kPatch * inner.x, U[1] - 7 / kPatch * inner.y});
  put(Q, 5, pt(U, 3));
  const V2 outer = unitOf(Q[8] - Q[14], Q[9] - Q[15]);
  put(Q, 6, {U[6] - 7 / kPatch * outer.x, U[7] - 7 / kPatch * outer.y});
  float y = 0;
  // Q7 and Q10 are kept from rising above the chords of their neighbours, which would dent the
  // lower arc. Q6 and Q11 must already be in place.
  if (lineYAt(pt(Q, 6), pt(Q, 8), Q[14], &y)) atMost(Q[15], y - 1 / 256.0f);
  if (lineYAt(pt(Q, 9), pt(Q, 11), Q[20], &y)) atMost(Q[21], y);
}

void buildEyeRegionOutline(EyeSearch& search) { eyeRegionOutline(search.P, search.Q); }

void refineRegionInnerPair(EyeSearch& search) { refinePair(search, 0, 11, 51, 0, 5, 0, 10, true); }

// The outer pair may move 5 pixels either way across, and from 1 pixel inward to 10 outward.
void refineRegionOuterPair(EyeSearch& search) { refinePair(search, 5, 6, 52, -10, 10, -2, 20, false); }

void fitRegionUpperArc(EyeSearch& search) {
  const ArcFrame frame = arcFrame(search.Q);
  float C[2];
  eyeCentre(search.P, C);
  struct Arc {
    int sigma, kappa, beta;
  };
  std::vector<Arc> arcs;  // the admitted candidates, in search order
  for (int sigma = 0; sigma <= 14; sigma += 2) {
    for (int kappa = 0; kappa <= 20; kappa += 2) {
      // The sum limits lift and stretch together; it also leaves out the plain arch with both at
      // 0, which is used only as the fallback below.
      if (sigma + kappa < 2 || sigma + kappa > 20) continue;
      for (int beta = -10; beta <= 10; beta += 2) {
        if (beta == 10 && sigma + kappa == 2) continue;
        float R[12];
        frame.candidate(sigma, kappa, beta, R);
        if (belowBrow(search, R)) arcs.push_back({sigma, kappa, beta});
      }
    }
  }
  std::vector<float> rings(2 * kArcInputs), outputs(arcs.size());
  CandidateBatch batch(kArcInputs);
  batch.rate(search.nets->partMode(54), static_cast<int>(arcs.size()),
             [&](int c, float* in) {
               float R[12];
               frame.candidate(arcs[c].sigma, arcs[c].kappa, arcs[c].beta, R);
               // Q11 and Q6 enter the rings as fixed points, so both pairs must be refined before
               // this fit.
               buildArcRings(R, search.Q + 22, search.Q + 12, C, rings.data());
               sampleEyeCells(search.cells, rings.data(), kArcInputs, 0, 0, in);
             },
             outputs.data());
  const int best = firstGreatest(outputs, kRegionStart);
  const Arc chosen = best < 0 ? Arc{0, 0, 0} : arcs[static_cast<size_t>(best)];
  const int bestSigma = chosen.sigma, bestKappa = chosen.kappa, bestBeta = chosen.beta;
  // Writing into Q is possible because the frame holds its own copy of the points; only Q0..Q5
  // change.
  frame.candidate(bestSigma, bestKappa, bestBeta, search.Q);
}

void finishEyeOutlines(EyeSearch& search) {
  float* Q = search.Q;
  const V2 inner = mix(pt(Q, 0), 0.5f, pt(Q, 11), 0.5f), outer = mix(pt(Q, 5), 0.5f, pt(Q, 6), 0.5f);
  const V2 a = unitOf(inner.x - outer.x, inner.y - outer.y), b{-a.y, a.x};
  float along[12], across[12];
  for (int k = 0; k < 12; ++k) {
    along[k] = Q[2 * k] * a.x + Q[2 * k + 1] * a.y;
    across[k] = Q[2 * k] * b.x + Q[2 * k + 1] * b.y;
  }
  // Q0 moves half a pixel outward before the loop below, so Q11 takes over the moved position.
  along[0] += 1 / 256.0f;
  put(Q, 0, {across[0] * b.x + along[0] * a.x, across[0] * b.y + along[0] * a.y});
  // Each lower point keeps its height but takes the position along a of the upper point facing it:
  // Q6 that of Q5, Q11 that of Q0.
  for (int i = 0; i < 6; ++i)
    put(Q, 6 + i, {across[6 + i] * b.x + along[5 - i] * a.x, across[6 + i] * b.y + along[5 - i] * a.y});
  std::vector<unsigned char> mask(kEyePatchPixels);
  regionMask(Q, mask.data());
  float rho = -100.0f;
  for (int index : outlinePixelsOutside(search.P, mask.data()))
    rho = std::fmax(rho, outsideRatio(index, search.axisC, search.axisS, mask.data()));
  // With no outline pixel outside the mask rho stays at -100, and walks that find no mask give 0;
  // both leave the lid as it is.
  if (rho < 1) return;
  const float c = search.axisC, s = search.axisS;
  for (int k : {1, 2}) {
    const float dx = search.P[2 * k] - 0.5f, dy = search.P[2 * k + 1] - 0.5f;
    // The largest ratio pulls both upper lid points towards the centre along the axis only: rho =
    // 1.25 turns 0.1 into 0.08, while mu is kept.
    const float lam = (dx * c + dy * s) / rho, mu = dx * -s + dy * c;
    put(search.P, k, {0.5f + lam * c - mu * s, 0.5f + lam * s + mu * c});
  }
}

}  // namespace velmora
