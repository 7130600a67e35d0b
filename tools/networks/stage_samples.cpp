/*
 * Turns labelled face frames into training samples for the mouth pair and the brow model, and runs
 * the same searches with trained networks. faceTruth comes first: its mouth and brow values set
 * the targets of the add functions. A candidate is an offset on the frame's eye line; it becomes a
 * sampling grid, then grey samples, which are either stored with a Gaussian target or rated by a
 * network. Training and search build their grids from the same eye-line frame and helpers, so a
 * change to one side must be made on the other. The mouth reads grey256, the brows grey128.
 */
#include "tools/networks/stage_samples.h"

#include <cmath>
#include <vector>

#include "facekit/analysis/network_grids.h"

namespace networks {

namespace {

// The frame's own eye points are used, not the labelled eyes, so samples and searches share one
// origin even where those points are off.
velmora::EyeLineFrame eyeLine(const Frame& frame) {
  const float eyes[4] = {frame.eye1.x, frame.eye1.y, frame.eye2.x, frame.eye2.y};
  return velmora::makeEyeLineFrame(eyes);
}

Point inFrame(const Frame& frame, const Landmarks& l, int k) { return frame.toFrame(landmark(l, k)); }

Point meanInFrame(const Frame& frame, const Landmarks& l, int first, int last) {
  return frame.toFrame(meanOf(l, first, last));
}

// Where the brow polyline first..last crosses the line through p along n,
// as a distance along n; the projection of the middle point when it does
// not cross.
float browAlongNormal(const Frame& frame, const Landmarks& l, int first, int last, Point p, float ux, float uy,
                      float nx, float ny) {
  for (int k = first; k < last; ++k) {
    const Point a = inFrame(frame, l, k), b = inFrame(frame, l, k + 1);
    // Signed distances of the segment's ends from the normal's line, measured along u; opposite
    // signs, or a zero, mean the segment meets that line.
    const float sa = (a.x - p.x) * ux + (a.y - p.y) * uy, sb = (b.x - p.x) * ux + (b.y - p.y) * uy;
    if ((sa <= 0 && sb >= 0) || (sa >= 0 && sb <= 0)) {
      // sa = -0.01 and sb = 0.03 give t = 0.25, a quarter of the way from a to b. Within this
      // branch the two are equal only when both are zero, where the division would be 0/0, so the
      // middle is taken.
      const float t = sa == sb ? 0.5f : sa / (sa - sb);
      const Point q{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)};
      return (q.x - p.x) * nx + (q.y - p.y) * ny;
    }
  }
  // The middle index is 24 for the brow 22..26 and 19 for 17..21.
  const Point m = inFrame(frame, l, (first + last) / 2);
  return (m.x - p.x) * nx + (m.y - p.y) * ny;
}

// Peaks at 1 for d = 0 and falls to about 0.61 at one sigma; d may have either sign.
float gaussian(float d, float sigma) { return std::exp(-d * d / (2 * sigma * sigma)); }

// Product of both networks' ratings, so a candidate must please both. grid and samples are scratch
// space that the wide pass overwrites, which is why the narrow rating is taken first.
float mouthScore(const Frame& frame, const velmora::EyeLineFrame& f, const float offset[2],
                 velmora::NeuralNetwork3* narrow, velmora::NeuralNetwork3* wide, std::vector<float>& grid,
                 std::vector<float>& samples) {
  velmora::makeNarrowSampleGrid(f, offset, grid.data());
  velmora::sampleGreyGrid(frame.grey256.data(), 256, grid.data(), velmora::kMouthGridInputs, samples.data());
  const float a = velmora::rateSamples(narrow, samples.data(), velmora::kMouthGridInputs);
  velmora::makeWideSampleGrid(f, offset, grid.data());
  velmora::sampleGreyGrid(frame.grey256.data(), 256, grid.data(), velmora::kMouthGridInputs, samples.data());
  return a * velmora::rateSamples(wide, samples.data(), velmora::kMouthGridInputs);
}

}  // namespace

FaceTruth faceTruth(const Frame& frame, const Landmarks& l) {
  FaceTruth t{};
  t.eye1 = meanInFrame(frame, l, 42, 47);
  t.eye2 = meanInFrame(frame, l, 36, 41);
  t.mouth = meanInFrame(frame, l, 60, 67);
  t.chin = inFrame(frame, l, 8);
  t.eyeDistance = std::hypot(t.eye1.x - t.eye2.x, t.eye1.y - t.eye2.y);
  const velmora::EyeLineFrame f = eyeLine(frame);
  // Measured from the frame's eye points rather than t.eye1 and t.eye2, because the brow
  // candidates step from those points.
  t.browT[0] = browAlongNormal(frame, l, 22, 26, frame.eye1, f.ux, f.uy, f.nx, f.ny);
  t.browT[1] = browAlongNormal(frame, l, 17, 21, frame.eye2, f.ux, f.uy, f.nx, f.ny);
  t.brow1 = {frame.eye1.x + t.browT[0] * f.nx, frame.eye1.y + t.browT[0] * f.ny};
  t.brow2 = {frame.eye2.x + t.browT[1] * f.nx, frame.eye2.y + t.browT[1] * f.ny};
  return t;
}

// The truth's offset (alpha, beta) in the mouth search's eye-line units.
void mouthOffset(const velmora::EyeLineFrame& f, const FaceTruth& truth, float* a, float* b) {
  // Projects the vector from (f.mx, f.my) on u and n, then divides by the eye line's length, which
  // must not be zero. The end of searchMouth applies the reverse mapping.
  const float dx = truth.mouth.x - f.mx, dy = truth.mouth.y - f.my;
  *a = (dx * f.ux + dy * f.uy) / f.length;
  *b = (dx * f.nx + dy * f.ny) / f.length;
}

// Adds the candidate at offset to both sets; its targets peak at the
// truth's offset (a, b): Gaussian of the distance, sigma 0.05 (narrow) and
// 0.08 (wide) eye distances.
void addMouthCandidate(const Frame& frame, const velmora::EyeLineFrame& f, const float offset[2], float a, float b,
                       std::vector<float>& grid, std::vector<float>& samples, Dataset* narrow, Dataset* wide) {
  // One distance serves both targets: at d = 0.05 the narrow target is about 0.61 and the wide one
  // about 0.82. Each call adds one sample to each set, which keeps their indices paired.
  const float d = std::hypot(offset[0] - a, offset[1] - b);
  velmora::makeNarrowSampleGrid(f, offset, grid.data());
  velmora::sampleGreyGrid(frame.grey256.data(), 256, grid.data(), velmora::kMouthGridInputs, samples.data());
  narrow->add(samples.data(), gaussian(d, 0.05f));
  velmora::makeWideSampleGrid(f, offset, grid.data());
  velmora::sampleGreyGrid(frame.grey256.data(), 256, grid.data(), velmora::kMouthGridInputs, samples.data());
  wide->add(samples.data(), gaussian(d, 0.08f));
}

// The search's grids as the stage steps them (in float, so the nodes are
// the stage's to the last bit), as offsets from the base offsets: the
// coarse nodes and the fine nodes about a coarse node.
std::vector<Point> coarseNodes() {
  std::vector<Point> nodes;
  for (float alpha : {-0.05f, 0.0f, 0.05f}) {
    // Three alphas by 14 betas make 42 nodes, beta running from -0.28 to about 0.24. Computing
    // beta as a product instead of a running sum could change its last bits.
    float beta = -0.28f;
    for (int k = 0; k < 14; ++k, beta += 0.04f) nodes.push_back({alpha, beta});
  }
  return nodes;
}

// At most 7 alphas by 5 betas. The loops end on accumulated floats, so rounding can drop the last
// row or column; callers must use the returned size and not assume 35.
std::vector<Point> fineNodes(Point centre) {
  std::vector<Point> nodes;
  for (float alpha = centre.x - 0.12f; alpha <= centre.x + 0.12f; alpha += 0.04f) {
    for (float beta = centre.y - 0.04f; beta <= centre.y + 0.04f; beta += 0.02f) nodes.push_back({alpha, beta});
  }
  return nodes;
}

// count distinct indices of 0 .. n - 1.
std::vector<int> drawDistinct(int n, int count, std::mt19937& rng) {
  std::vector<int> all(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) all[size_t(i)] = i;
  // Partial shuffle: step i swaps in an entry from i..n - 1, leaving earlier picks alone, so no
  // index repeats. Needs count <= n, otherwise the range of pick would be empty; the callers clamp
  // for this.
  for (int i = 0; i < count; ++i) {
    std::uniform_int_distribution<int> pick(i, n - 1);
    std::swap(all[size_t(i)], all[size_t(pick(rng))]);
  }
  all.resize(size_t(count));
  return all;
}

void addMouthSamples(const Frame& frame, const FaceTruth& truth, int count, std::mt19937& rng, Dataset* narrow,
                     Dataset* wide) {
  const velmora::EyeLineFrame f = eyeLine(frame);
  float a, b;
  mouthOffset(f, truth, &a, &b);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  std::normal_distribution<float> near(0.0f, 0.05f);
  std::vector<float> grid(2 * velmora::kMouthGridInputs), samples(velmora::kMouthGridInputs);
  for (int k = 0; k < count; ++k) {
    float offset[2];
    // Two of every five candidates lie near the truth, where targets are high: 12 of 30. The
    // others spread over the search area.
    if (k % 5 < 2) {
      offset[0] = a + near(rng);
      offset[1] = b + near(rng);
    } else {
      // The box reaches 0.2 either way in alpha and from -0.34 to 0.30 in beta about the base
      // offsets. That slightly exceeds what the coarse and fine grids together can reach, about
      // 0.17 in alpha and -0.32 to 0.28 in beta.
      offset[0] = kMouthAlpha0 + (unit(rng) * 2 - 1) * 0.2f;
      offset[1] = kMouthBeta0 - 0.34f + unit(rng) * 0.64f;
    }
    addMouthCandidate(frame, f, offset, a, b, grid, samples, narrow, wide);
  }
}

void addMouthGroup(const Frame& frame, const FaceTruth& truth, int coarseCount, int fineCount, std::mt19937& rng,
                   Dataset* narrow, Dataset* wide) {
  const velmora::EyeLineFrame f = eyeLine(frame);
  float a, b;
  mouthOffset(f, truth, &a, &b);
  std::vector<float> grid(2 * velmora::kMouthGridInputs), samples(velmora::kMouthGridInputs);
  const std::vector<Point> coarse = coarseNodes();
  // The fine grid is centred by distance to the truth, whereas searchMouth centres it by score; no
  // network is needed here.
  float nearest = 1e9f;
  Point node{0, 0};
  for (const Point& c : coarse) {
    const float d = std::hypot(kMouthAlpha0 + c.x - a, kMouthBeta0 + c.y - b);
    if (d < nearest) {
      nearest = d;
      node = c;
    }
  }
  const std::vector<Point> fine = fineNodes(node);
  for (int k : drawDistinct(int(coarse.size()), std::min(coarseCount, int(coarse.size())), rng)) {
    const float offset[2] = {kMouthAlpha0 + coarse[size_t(k)].x, kMouthBeta0 + coarse[size_t(k)].y};
    addMouthCandidate(frame, f, offset, a, b, grid, samples, narrow, wide);
  }
  // The clamp also covers a fine grid that lost nodes to rounding, so a group can be smaller than
  // coarseCount + fineCount. The coarse node is also the fine grid's middle, so both draws may
  // pick practically the same candidate.
  for (int k : drawDistinct(int(fine.size()), std::min(fineCount, int(fine.size())), rng)) {
    const float offset[2] = {kMouthAlpha0 + fine[size_t(k)].x, kMouthBeta0 + fine[size_t(k)].y};
    addMouthCandidate(frame, f, offset, a, b, grid, samples, narrow, wide);
  }
}

Point searchMouth(const Frame& frame, velmora::NeuralNetwork3* narrow, velmora::NeuralNetwork3* wide) {
  const velmora::EyeLineFrame f = eyeLine(frame);
  std::vector<float> grid(2 * velmora::kMouthGridInputs), samples(velmora::kMouthGridInputs);
  // The first best node of each grid is kept, as the stage keeps it.
  auto bestOf = [&](const std::vector<Point>& nodes) {
    // nodes must not be empty; its first entry is the answer if no score exceeds this floor.
    float best = -100.0f;
    Point at = nodes[0];
    for (const Point& n : nodes) {
      const float offset[2] = {kMouthAlpha0 + n.x, kMouthBeta0 + n.y};
      const float score = mouthScore(frame, f, offset, narrow, wide, grid, samples);
      if (score > best) {
        best = score;
        at = n;
      }
    }
    return at;
  };
  // The coarse winner centres the fine grid, and the fine winner alone decides the result. Nodes
  // are relative to the base offsets, which are added only when scoring and in the final mapping.
  const Point found = bestOf(fineNodes(bestOf(coarseNodes())));
  const float a = kMouthAlpha0 + found.x, b = kMouthBeta0 + found.y;
  return {f.mx + f.length * (a * f.ux + b * f.nx), f.my + f.length * (a * f.uy + b * f.ny)};
}

void addBrowSamples(const Frame& frame, const FaceTruth& truth, Dataset* data) {
  const velmora::EyeLineFrame f = eyeLine(frame);
  std::vector<float> grid(2 * velmora::kBrowPatchInputs), samples(velmora::kBrowPatchInputs);
  for (int eye = 0; eye < 2; ++eye) {
    const Point p = eye == 0 ? frame.eye1 : frame.eye2;
    // The distance in candidate steps: browT = 0.05 gives 12.8, so candidate 13 gets a target of
    // about 0.99 and candidate 12 about 0.87.
    const float target = 256.0f * truth.browT[eye];
    // Covers more than the 5..20 that searchBrows tries. All 29 candidates are added even when the
    // brow lies far outside the range; their targets are then close to zero.
    for (int i = 0; i <= 28; ++i) {
      const float c[2] = {p.x + float(i) / 256 * f.nx, p.y + float(i) / 256 * f.ny};
      velmora::makeBrowPatchGrid(f, eye, c, grid.data());
      velmora::sampleGreyGrid(frame.grey128.data(), 128, grid.data(), velmora::kBrowPatchInputs, samples.data());
      data->add(samples.data(), gaussian(float(i) - target, 1.5f));
    }
  }
}

void searchBrows(const Frame& frame, velmora::NeuralNetwork3* model, Point* brow1, Point* brow2) {
  const velmora::EyeLineFrame f = eyeLine(frame);
  std::vector<float> grid(2 * velmora::kBrowPatchInputs), samples(velmora::kBrowPatchInputs);
  for (int eye = 0; eye < 2; ++eye) {
    const Point p = eye == 0 ? frame.eye1 : frame.eye2;
    float best = -100.0f;
    // Matches the loop's first step, so the result stays within 5..20 even if no score beats the
    // floor.
    int bestI = 5;
    for (int i = 5; i <= 20; ++i) {
      const float c[2] = {p.x + float(i) / 256 * f.nx, p.y + float(i) / 256 * f.ny};
      velmora::makeBrowPatchGrid(f, eye, c, grid.data());
      velmora::sampleGreyGrid(frame.grey128.data(), 128, grid.data(), velmora::kBrowPatchInputs, samples.data());
      const float score = velmora::rateSamples(model, samples.data(), velmora::kBrowPatchInputs);
      // The strict comparison keeps the candidate nearest the eye point on a tie.
      if (score > best) {
        best = score;
        bestI = i;
      }
    }
    const Point q{p.x + float(bestI) / 256 * f.nx, p.y + float(bestI) / 256 * f.ny};
    *(eye == 0 ? brow1 : brow2) = q;
  }
}

}  // namespace networks
