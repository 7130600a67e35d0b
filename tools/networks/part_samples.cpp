/*
 * Turns one eye's patch and true outline into scored training samples, and runs the same searches
 * with trained networks to measure how far they land from the truth. makeEyePatch comes first and
 * fills the patch that the sample makers and searches read. The shape side walks a fixed grid, a
 * height fit from the mean shape and then a width fit from its result; the point side shifts ring
 * patterns about one outline point. Steps and ranges are written out in both the shape sampler and
 * the shape search, so a change in one has to be made in the other.
 */
#include "tools/networks/part_samples.h"

#include <cmath>
#include <vector>

#include "facekit/analysis/network_grids.h"

namespace networks {

namespace {

// Patch units times kPx give pixels of the 128 by 128 patch: 0.5 is pixel 64, and one pixel is
// 1/128.
constexpr float kPx = 128.0f;

// The mean eye shape every search starts from (patch units).
constexpr float kMeanShape[12] = {0.640625f, 0.484375f, 0.578125f, 0.5546875f, 0.4453125f, 0.5546875f,
                                  0.375f,    0.4921875f, 0.453125f, 0.46875f,   0.5546875f, 0.4609375f};

// Landmark indices of P0..P5 for the first eye (42-47) and the second (36-41).
constexpr int kOutlineLandmarks[2][6] = {{42, 43, 44, 45, 46, 47}, {39, 38, 37, 36, 41, 40}};

// Rows that share a point stand together and carry the same reach, which lets searchPoint read
// both from the first row of a run. Only the ring factors differ: point 1 has (2, 2), (2, 1) and
// (1, 2).
const PointNetwork kPointNetworks[] = {
    {2, 0, 3.0f, 1.5f, 8},  {3, 0, 1.5f, 3.5f, 8},  {5, 3, 3.0f, 3.0f, 8},  {6, 3, 3.0f, 1.5f, 8},
    {9, 1, 2.0f, 2.0f, 5},  {10, 1, 2.0f, 1.0f, 5}, {11, 1, 1.0f, 2.0f, 5}, {13, 2, 2.0f, 2.0f, 5},
    {14, 2, 2.0f, 1.0f, 5}, {15, 2, 1.0f, 2.0f, 5}, {17, 4, 2.0f, 2.0f, 5}, {18, 4, 2.0f, 1.0f, 5},
    {19, 4, 1.0f, 2.0f, 5}, {21, 5, 2.0f, 2.0f, 5}, {22, 5, 2.0f, 1.0f, 5}, {23, 5, 1.0f, 2.0f, 5},
};

// Gives 1 at d = 0, about 0.61 at d = sigma and about 0.14 at twice sigma, so targets stay within
// 0 to 1.
float gaussian(float d, float sigma) { return std::exp(-d * d / (2 * sigma * sigma)); }

// A zero vector gives (1, 0) instead of a division by zero, so coinciding points still yield a
// unit axis.
void unit(float x, float y, float* out) {
  const float len = std::hypot(x, y);
  out[0] = len > 0 ? x / len : 1.0f;
  out[1] = len > 0 ? y / len : 0.0f;
}

// Lids moved toward (or from) the line through a and b so that their
// distance to it is multiplied by f.
void scaleLids(float* shape, const float* a, const float* b, float f, const int* lids, int count) {
  // t is how far along the line the foot of p lies; only the part of p across the line is scaled.
  // With f = 0.5 a lid 8 pixels off the line ends 4 off it. a and b may point into shape, as
  // heightCandidate passes them, provided lids does not list those points, because they are read
  // again for each lid.
  float d[2];
  unit(b[0] - a[0], b[1] - a[1], d);
  for (int k = 0; k < count; ++k) {
    float* p = shape + 2 * lids[k];
    const float t = (p[0] - a[0]) * d[0] + (p[1] - a[1]) * d[1];
    const float fx = a[0] + t * d[0], fy = a[1] + t * d[1];
    p[0] = fx + (p[0] - fx) * f;
    p[1] = fy + (p[1] - fy) * f;
  }
}

// One point 6 pixels off with the other five exact gives a mean of 1.
float meanDistancePx(const float* a, const float* b) {
  float sum = 0;
  for (int k = 0; k < 6; ++k) sum += std::hypot(a[2 * k] - b[2 * k], a[2 * k + 1] - b[2 * k + 1]);
  return kPx * sum / 6;
}

// The height fit's result for (v, sy) and the width fit's for (h, sx).
void heightCandidate(int v, float sy, float* out) {
  // Odd entries are y, so v = 3 adds 3/128 to each y. Corners P0 and P3 then define the line that
  // the four lid points are scaled about, and are not scaled themselves.
  for (int k = 0; k < 12; ++k) out[k] = kMeanShape[k] + (k % 2 ? float(v) / kPx : 0.0f);
  const int lids[4] = {1, 2, 4, 5};
  scaleLids(out, out, out + 6, sy, lids, 4);
}

// The line runs through the midpoints of P1, P2 and of P4, P5. Both midpoints are copied out
// first, because all six points, the lid points included, move during the scaling.
void widthCandidate(const float* current, int h, float sx, float* out) {
  for (int k = 0; k < 12; ++k) out[k] = current[k] + (k % 2 ? 0.0f : float(h) / kPx);
  const float top[2] = {(out[2] + out[4]) / 2, (out[3] + out[5]) / 2};
  const float bottom[2] = {(out[8] + out[10]) / 2, (out[9] + out[11]) / 2};
  const int all[6] = {0, 1, 2, 3, 4, 5};
  scaleLids(out, top, bottom, sx, all, 6);
}

// Corners P0 and P3 are left out: the centre is the mean of the four lid points.
void centreOf(const float* shape, float* c) {
  c[0] = (shape[2] + shape[4] + shape[8] + shape[10]) / 4;
  c[1] = (shape[3] + shape[5] + shape[9] + shape[11]) / 4;
}

}  // namespace

// (ux, uy) is the unit vector from eye2 to eye1, so the two eye points must differ. Each landmark
// is taken relative to the eye point, turned into that axis and its perpendicular, and placed with
// the eye point at 64. Eye 0 is mirrored in x, which puts the side towards the other eye at the
// larger x for both: along = -16 for eye 0 and along = 16 for eye 1 both give 80 / 128 = 0.625.
void makeEyePatch(const Frame& frame, const Landmarks& l, int eye, EyePatch* out) {
  const Point e = eye == 0 ? frame.eye1 : frame.eye2;
  const float L = std::hypot(frame.eye1.x - frame.eye2.x, frame.eye1.y - frame.eye2.y);
  const float ux = (frame.eye1.x - frame.eye2.x) / L, uy = (frame.eye1.y - frame.eye2.y) / L;
  unsigned char patch[128 * 128];
  const float ep[2] = {e.x, e.y};
  velmora::cutEyePatch(frame.grey512.data(), ep, ux, uy, eye, patch);
  velmora::prepareEyeWorkImage(patch, out->work);
  for (int k = 0; k < 6; ++k) {
    const Point q = frame.toFrame(landmark(l, kOutlineLandmarks[eye][k]));
    const float dx = 512 * (q.x - e.x), dy = 512 * (q.y - e.y);
    const float along = dx * ux + dy * uy, up = -dx * uy + dy * ux;
    out->outline[2 * k] = (eye == 0 ? 64 - along : 64 + along) / kPx;
    out->outline[2 * k + 1] = (64 + up) / kPx;
  }
}

// The table is static, so the caller must not free it.
const PointNetwork* pointNetworks(int* count) {
  *count = int(sizeof kPointNetworks / sizeof kPointNetworks[0]);
  return kPointNetworks;
}

// A corner's axis runs from the lid centre out to the corner. A lid point's axis follows the chord
// between its two neighbours, pointing to the P0 side: P0 minus P2 for point 1, P5 minus P3 for
// point 4.
void pointAxis(const float o[12], int point, float axis[2]) {
  float c[2];
  centreOf(o, c);
  switch (point) {
    case 0: unit(o[0] - c[0], o[1] - c[1], axis); break;
    case 3: unit(o[6] - c[0], o[7] - c[1], axis); break;
    case 1: unit(o[0] - o[4], o[1] - o[5], axis); break;
    case 2: unit(o[2] - o[6], o[3] - o[7], axis); break;
    case 4: unit(o[10] - o[6], o[11] - o[7], axis); break;
    default: unit(o[0] - o[8], o[1] - o[9], axis); break;
  }
}

// One jittered outline serves the whole call and sets only the axis. The rings are centred on the
// true point, so the offset (dx, dy) is itself the error that the target measures.
void addPointSamples(const EyePatch& patch, const PointNetwork& net, int count, std::mt19937& rng, Dataset* data) {
  std::normal_distribution<float> jitter(0.0f, 1.5f), near(0.0f, 2.5f);
  // Two pixels wider on each side than the search, so 10 for a reach of 8; the network also meets
  // offsets just past the edge.
  std::uniform_real_distribution<float> box(-net.reach - 2, net.reach + 2);
  std::vector<float> rings(2 * velmora::kCircleRingInputs), positions(2 * velmora::kCircleRingInputs),
      samples(velmora::kCircleRingInputs);
  float outline[12];
  for (int k = 0; k < 12; ++k) outline[k] = patch.outline[k] + jitter(rng) / kPx;
  float axis[2];
  pointAxis(outline, net.point, axis);
  velmora::buildCircleRings(axis, net.kA, net.kB, rings.data());
  const float tx = kPx * patch.outline[2 * net.point], ty = kPx * patch.outline[2 * net.point + 1];
  for (int s = 0; s < count; ++s) {
    // Even samples crowd round the truth and odd ones spread over the box, so high and low targets
    // both occur. An offset of (1.5, 2) is 2.5 pixels long and gets the target 0.61.
    const bool close = s % 2 == 0;
    const float dx = close ? near(rng) : box(rng), dy = close ? near(rng) : box(rng);
    for (int i = 0; i < velmora::kCircleRingInputs; ++i) {
      positions[size_t(2 * i)] = rings[size_t(2 * i)] + tx;
      positions[size_t(2 * i + 1)] = rings[size_t(2 * i + 1)] + ty;
    }
    velmora::sampleEyeWork(patch.work, positions.data(), velmora::kCircleRingInputs, dx, dy, samples.data());
    data->add(samples.data(), gaussian(std::hypot(dx, dy), 2.5f));
  }
}

float searchPoint(const EyePatch& patch, const PointNetwork* nets, velmora::NeuralNetwork3* const* models, int count,
                  const float outline[12]) {
  // Needs count of at least 1 and nets of one point, since point and reach come from nets[0].
  const int point = nets[0].point;
  std::vector<std::vector<float>> positions(size_t(count), std::vector<float>(2 * velmora::kCircleRingInputs));
  std::vector<float> rings(2 * velmora::kCircleRingInputs), samples(velmora::kCircleRingInputs);
  float axis[2];
  pointAxis(outline, point, axis);
  const float px = kPx * outline[2 * point], py = kPx * outline[2 * point + 1];
  // The axis stays fixed during the search, so each network's rings are built once and only the
  // offset changes below.
  for (int n = 0; n < count; ++n) {
    velmora::buildCircleRings(axis, nets[n].kA, nets[n].kB, rings.data());
    for (int i = 0; i < velmora::kCircleRingInputs; ++i) {
      positions[size_t(n)][size_t(2 * i)] = rings[size_t(2 * i)] + px;
      positions[size_t(n)][size_t(2 * i + 1)] = rings[size_t(2 * i + 1)] + py;
    }
  }
  const int reach = int(nets[0].reach);
  float best = -100.0f;
  int bx = 0, by = 0;
  // A reach of 8 tries 17 x 17 = 289 offsets. best starts below zero so that a product of 0 can
  // still win, and the strict comparison keeps the earliest of equal scores.
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      float score = 1.0f;
      for (int n = 0; n < count; ++n) {
        velmora::sampleEyeWork(patch.work, positions[size_t(n)].data(), velmora::kCircleRingInputs, float(dx),
                               float(dy), samples.data());
        score *= velmora::rateSamples(models[n], samples.data(), velmora::kCircleRingInputs);
      }
      if (score > best) {
        best = score;
        bx = dx;
        by = dy;
      }
    }
  }
  return std::hypot(px + float(bx) - kPx * patch.outline[2 * point], py + float(by) - kPx * patch.outline[2 * point + 1]);
}

void addShapeSamples(const EyePatch& patch, int count, std::mt19937& rng, Dataset* data) {
  std::uniform_int_distribution<int> vPick(-3, 3), syPick(0, 55), sxPick(0, 30);
  std::vector<float> rel(2 * velmora::kShapeRingInputs), positions(2 * velmora::kShapeRingInputs),
      samples(velmora::kShapeRingInputs);
  // The best height fit (as a perfect network would choose it), the start of
  // the width fit.
  float bestHeight[12], cand[12];
  // Tries 7 x 56 = 392 height candidates, sy from 0.20 to 1.30, against the true outline; dMin is
  // the error that even the best of them leaves.
  float dMin = 1e9f;
  for (int v = -3; v <= 3; ++v) {
    for (int k = 0; k < 56; ++k) {
      heightCandidate(v, 0.20f + 0.02f * float(k), cand);
      const float d = meanDistancePx(cand, patch.outline);
      if (d < dMin) {
        dMin = d;
        std::copy(cand, cand + 12, bestHeight);
      }
    }
  }
  // The same floor for the 7 x 31 = 217 width candidates, sx from 0.70 to 1.30, all built on
  // bestHeight.
  float wMin = 1e9f;
  for (int h = -3; h <= 3; ++h) {
    for (int k = 0; k < 31; ++k) {
      widthCandidate(bestHeight, h, 0.70f + 0.02f * float(k), cand);
      wMin = std::min(wMin, meanDistancePx(cand, patch.outline));
    }
  }
  for (int s = 0; s < count; ++s) {
    // Height and width candidates alternate in one set. The rings are built on the unscaled shape
    // and placed by centre and factors, while shape holds the resulting outline for the distance
    // alone.
    const bool height = s % 2 == 0;
    float centre[2], shape[12];
    float sx = 1, sy = 1, floorD;
    if (height) {
      const int v = vPick(rng);
      sy = 0.20f + 0.02f * float(syPick(rng));
      velmora::buildEyeShapeRings(kMeanShape, rel.data());
      centreOf(kMeanShape, centre);
      centre[1] += float(v) / kPx;
      heightCandidate(v, sy, shape);
      velmora::placeEyeShapeRings(kMeanShape, rel.data(), centre, sx, sy, positions.data());
      floorD = dMin;
    } else {
      const int h = vPick(rng);
      sx = 0.70f + 0.02f * float(sxPick(rng));
      velmora::buildEyeShapeRings(bestHeight, rel.data());
      centreOf(bestHeight, centre);
      centre[0] += float(h) / kPx;
      widthCandidate(bestHeight, h, sx, shape);
      velmora::placeEyeShapeRings(bestHeight, rel.data(), centre, sx, sy, positions.data());
      floorD = wMin;
    }
    const float d = meanDistancePx(shape, patch.outline);
    velmora::sampleEyeWork(patch.work, positions.data(), velmora::kShapeRingInputs, 0, 0, samples.data());
    // Taking the floor off in squares gives the best grid candidate a target of 1 although the
    // grid rarely meets the truth. With a floor of 2 and d = 2.5 the root is 1.5 and the target
    // 0.61. max keeps rounding from putting a negative value under the root.
    data->add(samples.data(), gaussian(std::sqrt(std::max(0.0f, d * d - floorD * floorD)), 1.5f));
  }
}

}  // namespace networks

namespace networks {

// The width fit starts from the height the network itself chose, not from the best one as in
// addShapeSamples, so an error of the first fit carries into the second.
float searchShape(const EyePatch& patch, velmora::NeuralNetwork3* model) {
  std::vector<float> rel(2 * velmora::kShapeRingInputs), positions(2 * velmora::kShapeRingInputs),
      samples(velmora::kShapeRingInputs);
  float centre[2], shape[12];
  velmora::buildEyeShapeRings(kMeanShape, rel.data());
  float best = -10000.0f;
  int bestV = -3;
  float bestSy = 0.2f;
  for (int v = -3; v <= 3; ++v) {
    for (int k = 0; k < 56; ++k) {
      const float sy = 0.20f + 0.02f * float(k);
      centreOf(kMeanShape, centre);
      centre[1] += float(v) / kPx;
      velmora::placeEyeShapeRings(kMeanShape, rel.data(), centre, 1.0f, sy, positions.data());
      velmora::sampleEyeWork(patch.work, positions.data(), velmora::kShapeRingInputs, 0, 0, samples.data());
      const float score = velmora::rateSamples(model, samples.data(), velmora::kShapeRingInputs);
      if (score > best) {
        best = score;
        bestV = v;
        bestSy = sy;
      }
    }
  }
  float current[12];
  heightCandidate(bestV, bestSy, current);
  // The rings must be rebuilt on the fitted outline, and best starts afresh because scores of the
  // two fits are not compared.
  velmora::buildEyeShapeRings(current, rel.data());
  best = -10000.0f;
  int bestH = -3;
  float bestSx = 0.7f;
  for (int h = -3; h <= 3; ++h) {
    for (int k = 0; k < 31; ++k) {
      const float sx = 0.70f + 0.02f * float(k);
      centreOf(current, centre);
      centre[0] += float(h) / kPx;
      velmora::placeEyeShapeRings(current, rel.data(), centre, sx, 1.0f, positions.data());
      velmora::sampleEyeWork(patch.work, positions.data(), velmora::kShapeRingInputs, 0, 0, samples.data());
      const float score = velmora::rateSamples(model, samples.data(), velmora::kShapeRingInputs);
      if (score > best) {
        best = score;
        bestH = h;
        bestSx = sx;
      }
    }
  }
  widthCandidate(current, bestH, bestSx, shape);
  return meanDistancePx(shape, patch.outline);
}

}  // namespace networks
