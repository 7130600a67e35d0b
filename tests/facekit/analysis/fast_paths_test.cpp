// The analysis' fast paths against plain one-at-a-time oracles written
// here, on random inputs: every result must be the same float, bit for bit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal_lanes.h"
#include "facekit/analysis/cal/catmull_rom.h"
#include "facekit/analysis/cal/cal_sample.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/candidate_batch.h"
#include "facekit/analysis/contour.h"
#include "facekit/analysis/network_grids.h"
#include "facekit/analysis/neural_network3.h"

namespace {

using namespace velmora;

bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The samplers' lane choices to check: the SSE2 baseline, and the AVX2
// steps where the processor has them.
std::vector<bool> laneChoices() {
  std::vector<bool> choices{false};
  if (cal_wideLanesAvailable()) choices.push_back(true);
  return choices;
}

// Forces a lane choice for one scope and restores the run-time pick.
struct LaneChoice {
  explicit LaneChoice(bool wide) { cal_setWideLanes(wide); }
  ~LaneChoice() { cal_setWideLanes(true); }
};

std::vector<unsigned char> randomImage(int w, int h, std::mt19937& rng) {
  std::vector<unsigned char> img(static_cast<size_t>(w) * h);
  for (unsigned char& v : img) v = static_cast<unsigned char>(rng() & 255);
  return img;
}

// The edge ratio one sample at a time, summed in floats.
float edgeRatioOracle(float x, float y, float a, float b, const unsigned char* img, int w, int h) {
  auto read = [&](float px, float py) {
    const int c = clampIndex(truncatedPixel(static_cast<float>(w) * px), w);
    const int r = clampIndex(truncatedPixel(static_cast<float>(h) * py), h);
    return static_cast<float>(img[r * w + c]);
  };
  float inner = 0, outer = 0;
  for (int i = 0; i < 8; ++i) {
    const float t = -0.02f + 0.005f * static_cast<float>(i);
    const float bx = x + t * -b, by = y + t * a;
    for (int j = 0; j < 8; ++j) {
      const float d = 0.00625f * static_cast<float>(j);
      inner += read(bx - d * a, by - d * b);
      outer += read(bx + d * a, by + d * b);
    }
  }
  return inner / (outer + 8192);
}

TEST(FastPathsTest, EdgeRatioMatchesTheOneSampleOracle) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(-0.1f, 1.1f), angle(0.0f, 6.2831853f);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    for (const int side : {2, 64, 128, 300}) {  // 300 x 300 exceeds the 16-bit index lanes
      const std::vector<unsigned char> img = randomImage(side, side, rng);
      for (int n = 0; n < 3000; ++n) {
        const float phi = angle(rng), x = pos(rng), y = pos(rng);
        const float a = std::cos(phi), b = std::sin(phi);
        const float got = edgeRatioScore(x, y, a, b, img.data(), side, side);
        ASSERT_TRUE(sameBits(got, edgeRatioOracle(x, y, a, b, img.data(), side, side)))
            << "wide " << wide << " " << side << " at " << x << ", " << y << " normal " << a << ", " << b;
      }
      for (const float odd : {nan, inf, -inf, 3.0e7f, -3.0e7f}) {
        EXPECT_TRUE(sameBits(edgeRatioScore(odd, 0.5f, 1, 0, img.data(), side, side),
                             edgeRatioOracle(odd, 0.5f, 1, 0, img.data(), side, side)));
        EXPECT_TRUE(sameBits(edgeRatioScore(0.5f, 0.5f, odd, 0, img.data(), side, side),
                             edgeRatioOracle(0.5f, 0.5f, odd, 0, img.data(), side, side)));
      }
    }
  }
}

// The edge ratio on a prepared image (boxes of one value known from the
// integral sums) against the oracle: blocks of one value, of two values
// and of noise, so the sample boxes fall inside blocks, across their
// borders and on the image's edges.
TEST(FastPathsTest, EdgeRatioOnBlocksMatchesTheOneSampleOracle) {
  std::mt19937 rng(19);
  std::uniform_real_distribution<float> pos(-0.05f, 1.05f), angle(0.0f, 6.2831853f);
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    for (const int side : {3, 64, 128}) {
      std::vector<unsigned char> img = randomImage(side, side, rng);
      const int block = std::max(1, side / 4);
      for (int r = 0; r < side; ++r) {
        for (int c = 0; c < side; ++c) {
          const int kind = (r / block + 2 * (c / block)) % 3;  // 0 one value, 1 two values, 2 noise
          if (kind < 2) img[r * side + c] = kind == 0 ? 255 : ((c % 7 == 0) ? 0 : 128);
        }
      }
      const velmora::EdgeRatioImage prepared(img.data(), side, side);
      for (int n = 0; n < 4000; ++n) {
        const float phi = angle(rng), x = pos(rng), y = pos(rng);
        const float a = n % 5 == 0 ? 0.0f : std::cos(phi), b = n % 5 == 0 ? 0.0f : std::sin(phi);
        ASSERT_TRUE(sameBits(edgeRatioScore(prepared, x, y, a, b), edgeRatioOracle(x, y, a, b, img.data(), side, side)))
            << "wide " << wide << " " << side << " at " << x << ", " << y << " normal " << a << ", " << b;
      }
    }
  }
}

// The eye-patch samplers (from the work image and from its cells) against
// ccal_interpo4 one sample at a time, with
// counts that leave a remainder for the four-wide steps and positions off
// the patch on every side.
TEST(FastPathsTest, EyeSamplesMatchTheSixteenthSampler) {
  std::mt19937 rng(11);
  const std::vector<unsigned char> work = randomImage(kEyePatchSide, kEyePatchSide, rng);
  std::uniform_real_distribution<float> pos(-20.0f, 150.0f), shift(-9.0f, 9.0f);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  std::vector<uint32_t> cells(kEyePatchPixels);
  cal_bilinearCells(work.data(), kEyePatchSide, kEyePatchSide, cells.data());
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    for (const int count : {1, 3, 4, 7, 12, 660, 1409}) {
      std::vector<float> at(2 * static_cast<size_t>(count)), got(static_cast<size_t>(count));
      std::vector<float> fromCells(static_cast<size_t>(count));
      for (float& v : at) v = pos(rng);
      at[0] = nan;
      if (count > 2) at[3] = 1.0e9f;
      const float dx = shift(rng), dy = shift(rng);
      sampleEyeWork(work.data(), at.data(), count, dx, dy, got.data());
      sampleEyeCells(cells.data(), at.data(), count, dx, dy, fromCells.data());
      for (int i = 0; i < count; ++i) {
        auto sixteenth = [](float v) { return v > 0 ? static_cast<unsigned>(std::fmin(v, 1.0e6f)) : 0u; };
        const int want = ccal_interpo4(work.data(), sixteenth(16 * (at[2 * i] + dx)), sixteenth(16 * (at[2 * i + 1] + dy)),
                                       kEyePatchSide, kEyePatchSide);
        const float expected = static_cast<float>(want) / 255.0f;
        ASSERT_TRUE(sameBits(got[i], expected)) << "wide " << wide << " count " << count << " sample " << i;
        ASSERT_TRUE(sameBits(fromCells[i], expected)) << "cells, wide " << wide << " count " << count << " sample " << i;
      }
    }
  }
}

// The grid samplers against their single-point samplers, rows written
// bottom-up through a negative stride; axes off the image and one pixel
// wide.
TEST(FastPathsTest, GridSamplersMatchTheirPointSamplers) {
  std::mt19937 rng(13);
  std::uniform_real_distribution<float> pos(-3.0f, 40.0f);
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    for (const auto& [w, h] : {std::pair{37, 29}, {1, 5}, {6, 1}}) {
      const std::vector<unsigned char> rgb = randomImage(3 * w, h, rng);
      std::vector<uint32_t> words(static_cast<size_t>(w) * h);
      for (uint32_t& v : words) v = static_cast<uint32_t>(rng());
      const int nx = 23, ny = 9;
      std::vector<float> xs(nx), ys(ny);
      for (float& v : xs) v = pos(rng);
      for (float& v : ys) v = pos(rng);
      std::vector<uint32_t> fromRgb(nx * ny), fromWords(nx * ny);
      cal_getInterpoRGBGrid(rgb.data(), w, h, xs.data(), nx, ys.data(), ny, fromRgb.data() + (ny - 1) * nx, -nx);
      cal_getInterpoUIGrid(words.data(), w, h, xs.data(), nx, ys.data(), ny, fromWords.data(), nx);
      for (int i = 0; i < ny; ++i) {
        for (int j = 0; j < nx; ++j) {
          unsigned char p[3];
          cal_getInterpoRGB(rgb.data(), xs[j], ys[i], w, h, p);
          const uint32_t packed = 0xFF000000u | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          ASSERT_EQ(fromRgb[(ny - 1 - i) * nx + j], packed)
              << "wide " << wide << " " << w << "x" << h << " at " << j << ", " << i;
          ASSERT_EQ(fromWords[i * nx + j], cal_getInterpoUI(words.data(), xs[j], ys[i], w, h));
        }
      }
    }
  }
}

// The float samplers over many points (from the image and from its cells)
// against cal_interpo point by point, NaN, infinities and points off the
// image included.
TEST(FastPathsTest, PointSamplesMatchTheFloatSampler) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> pos(-0.3f, 1.3f);
  const float odd[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                       -std::numeric_limits<float>::infinity(), 5.0e8f, -0.25f, 0.999999f};
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    for (const auto& [w, h] : {std::pair{128, 128}, {512, 512}, {1, 9}, {13, 1}, {2, 1}, {3, 1}, {2, 2}}) {
      const std::vector<unsigned char> img = randomImage(w, h, rng);
      std::vector<uint32_t> cells(static_cast<size_t>(w) * h);
      cal_bilinearCells(img.data(), w, h, cells.data());
      for (const int n : {3, 4, 13, 1001}) {
        std::vector<float> pts(2 * static_cast<size_t>(n)), got(static_cast<size_t>(n)), fromCells(got.size());
        for (float& v : pts) v = pos(rng);
        for (size_t k = 0; k < sizeof odd / sizeof odd[0] && 2 * k + 1 < pts.size(); ++k) pts[2 * k + 1] = odd[k];
        for (size_t k = 0; k < sizeof odd / sizeof odd[0] && 2 * k + 20 < pts.size(); ++k) pts[2 * k + 20] = odd[k];
        const float scale = static_cast<float>(w);
        cal_interpoPoints(img.data(), w, h, pts.data(), n, scale, got.data());
        cal_interpoCellPoints(cells.data(), w, h, pts.data(), n, scale, fromCells.data());
        for (int i = 0; i < n; ++i) {
          const float want = cal_interpo(img.data(), scale * pts[2 * i], scale * pts[2 * i + 1], w, h);
          ASSERT_TRUE(sameBits(got[i], want) && sameBits(fromCells[i], want))
              << "wide " << wide << " " << w << "x" << h << " point " << i << " at " << pts[2 * i] << ", "
              << pts[2 * i + 1] << ": " << got[i] << " and from cells " << fromCells[i] << ", not " << want;
        }
      }
    }
  }
}

// The face grey samples of the mouth grids, from the image and from its
// cells, points off the image included.
TEST(FastPathsTest, GreySamplesFromCellsMatchTheGreySampler) {
  std::mt19937 rng(29);
  std::uniform_real_distribution<float> pos(-0.1f, 1.1f);
  const std::vector<unsigned char> grey = randomImage(256, 256, rng);
  std::vector<uint32_t> cells(256 * 256);
  cal_bilinearCells(grey.data(), 256, 256, cells.data());
  std::vector<float> grid(2 * kMouthGridInputs + 6), want(kMouthGridInputs + 3), got(want.size());
  for (float& v : grid) v = pos(rng);
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    const int count = static_cast<int>(want.size());
    sampleGreyGrid(grey.data(), 256, grid.data(), count, want.data());
    sampleGreyCells(cells.data(), 256, grid.data(), count, got.data());
    for (int i = 0; i < count; ++i) ASSERT_TRUE(sameBits(got[i], want[i])) << "wide " << wide << " sample " << i;
  }
}

// The side image's weighted mean against the whole 9 x 9 window with its
// zero outer ring and a bound check on every pixel: corners, edges, one
// pixel in from them, and the middle.
TEST(FastPathsTest, SideWeightedMeanMatchesTheWholeWindow) {
  std::mt19937 rng(31);
  std::vector<uint32_t> colour(kFaceSide * kFaceSide);
  for (uint32_t& w : colour) w = rng();
  auto oracle = [&](int x, int y) {
    int sum[3] = {0, 0, 0}, total = 0;
    for (int dy = -4; dy <= 4; ++dy) {
      for (int dx = -4; dx <= 4; ++dx) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= kFaceSide || py >= kFaceSide) continue;
        const int weight = dx == 0 && dy == 0 ? 255 : std::max(0, 256 - 64 * std::max(std::abs(dx), std::abs(dy)));
        for (int c = 0; c < 3; ++c) sum[c] += weight * static_cast<int>((colour[py * kFaceSide + px] >> (8 * c)) & 255);
        total += weight;
      }
    }
    return std::vector<int>{sum[0] / total, sum[1] / total, sum[2] / total};
  };
  for (const int x : {0, 1, 2, 3, 4, 255, 507, 508, 509, 510, 511}) {
    for (const int y : {0, 2, 3, 200, 508, 511}) {
      const velmora::rgb got = sideWeightedMean(colour.data(), x, y);
      ASSERT_EQ((std::vector<int>{got.r, got.g, got.b}), oracle(x, y)) << x << ", " << y;
    }
  }
}

// Placed shape rings against the formula of their contract, point by point.
TEST(FastPathsTest, PlacedShapeRingsFollowTheirFormula) {
  std::mt19937 rng(19);
  std::uniform_real_distribution<float> v(-40.0f, 40.0f);
  const float shape[12] = {0.64f, 0.48f, 0.58f, 0.55f, 0.45f, 0.56f, 0.37f, 0.49f, 0.45f, 0.47f, 0.55f, 0.46f};
  std::vector<float> rel(2 * kShapeRingInputs), out(2 * kShapeRingInputs);
  for (float& r : rel) r = v(rng);
  const float centre[2] = {0.51f, 0.49f}, sx = 0.83f, sy = 1.37f;
  const float dx = shape[0] - shape[6], dy = shape[1] - shape[7], len = std::hypot(dx, dy);
  const float a0 = dx / len, a1 = dy / len, zx = centre[0] * 128, zy = centre[1] * 128;
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    placeEyeShapeRings(shape, rel.data(), centre, sx, sy, out.data());
    for (int i = 0; i < kShapeRingInputs; ++i) {
      const float x = sx * rel[2 * i], y = sy * rel[2 * i + 1];
      ASSERT_TRUE(sameBits(out[2 * i], zx + x * a0 - y * a1)) << "wide " << wide << " point " << i;
      ASSERT_TRUE(sameBits(out[2 * i + 1], zy + x * a1 + y * a0)) << "wide " << wide << " point " << i;
    }
  }
}

// The arc rings (Hermite weights kept per ring) against each ring's
// Catmull-Rom runs evaluated at their parameters one point at a time.
TEST(FastPathsTest, ArcRingsMatchTheirCurvesPointByPoint) {
  std::mt19937 rng(37);
  std::uniform_real_distribution<float> v(0.3f, 0.7f);
  float arc[12], before[2], after[2];
  for (float& a : arc) a = v(rng);
  before[0] = v(rng), before[1] = v(rng), after[0] = v(rng), after[1] = v(rng);
  const float centre[2] = {0.5f, 0.48f};
  std::vector<float> out(2 * kArcInputs);
  buildArcRings(arc, before, after, centre, out.data());
  const float* p = out.data();
  for (int i = 0; i < kArcRings; ++i) {
    const float f = 0.25f + static_cast<float>(i) * 1.5f / 31.0f;
    auto point = [&](int k) -> CurvePoint {
      if (k < 0) return {before[0], before[1]};
      if (k > 5) return {after[0], after[1]};
      return {centre[0] + (arc[2 * k] - centre[0]) * f, centre[1] + (arc[2 * k + 1] - centre[1]) * f};
    };
    const int n = arcRingPoints(i);
    auto runStart = [&](int k) { return static_cast<int>(static_cast<float>(n) / 5.0f * static_cast<float>(k) + 0.5f); };
    for (int k = 0; k < 5; ++k) {
      const int len = runStart(k + 1) - runStart(k);
      for (int m = 0; m < len; ++m, p += 2) {
        const float t = (static_cast<float>(m) + 0.5f) / static_cast<float>(len);
        const CurvePoint q = catmullRom(point(k - 1), point(k), point(k + 1), point(k + 2), t);
        ASSERT_TRUE(sameBits(p[0], q.x * 128) && sameBits(p[1], q.y * 128)) << "ring " << i << " run " << k << " point " << m;
      }
    }
  }
  EXPECT_EQ(p, out.data() + out.size());
}

// Every whole-pixel shift at once against one sampleEyeWork per shift:
// positions inside the patch, near its edges and off it.
TEST(FastPathsTest, ShiftedEyeSamplesMatchOneShiftAtATime) {
  std::mt19937 rng(23);
  const std::vector<unsigned char> work = randomImage(kEyePatchSide, kEyePatchSide, rng);
  std::uniform_real_distribution<float> inside(10.0f, 110.0f), anywhere(-12.0f, 140.0f);
  const int count = 203, reach = 8, side = 2 * reach + 1;
  std::vector<float> at(2 * count);
  for (int i = 0; i < 2 * count; ++i) at[i] = i < count ? inside(rng) : anywhere(rng);
  std::vector<float> all(static_cast<size_t>(side) * side * count), one(count);
  sampleEyeWorkShifts(work.data(), at.data(), count, reach, all.data());
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      sampleEyeWork(work.data(), at.data(), count, static_cast<float>(dx), static_cast<float>(dy), one.data());
      const size_t c = static_cast<size_t>((dy + reach) * side + dx + reach);
      for (int i = 0; i < count; ++i)
        ASSERT_TRUE(sameBits(all[c * count + i], one[i])) << "shift " << dx << ", " << dy << " sample " << i;
    }
  }
}

// A network of random weights; hidden 4 takes the four-unit lanes, other
// sizes the plain one.
void randomNetwork(NeuralNetwork3* net, int inputs, int hidden, std::mt19937& rng) {
  std::uniform_real_distribution<float> weight(-0.08f, 0.08f);
  net->Initialize(inputs, hidden, 1);
  for (int i = 0; i < inputs * hidden; ++i) net->hiddenLayer.weights[i] = weight(rng);
  for (int j = 0; j < hidden; ++j) net->inputLayer.biasWeights[j] = weight(rng);
  for (int j = 0; j < hidden; ++j) net->outputLayer.weights[j] = 10 * weight(rng);
  net->hiddenLayer.biasWeights[0] = weight(rng);
  net->weightsReady = true;
}

// Batches of every size against one forward pass per candidate.
TEST(FastPathsTest, BatchedCandidatesRateAsOneAtATime) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (const bool wide : laneChoices()) {
    const LaneChoice lanes(wide);
    for (const auto& [inputs, hidden] : {std::pair{660, 4}, {1409, 4}, {3, 4}, {37, 3}}) {
      NeuralNetwork3 net;
      randomNetwork(&net, inputs, hidden, rng);
      for (const int count : {1, 7, 8, 9, 23}) {
        std::vector<std::vector<float>> candidates(static_cast<size_t>(count), std::vector<float>(static_cast<size_t>(inputs)));
        for (auto& c : candidates)
          for (float& v : c) v = unit(rng);
        std::vector<float> got(static_cast<size_t>(count));
        CandidateBatch batch(inputs);
        int calls = 0;
        batch.rate(&net, count,
                   [&](int c, float* in) {
                     EXPECT_EQ(c, calls++);
                     std::memcpy(in, candidates[c].data(), sizeof(float) * static_cast<size_t>(inputs));
                   },
                   got.data());
        for (int c = 0; c < count; ++c) {
          const float want = rateSamples(&net, candidates[c].data(), inputs);
          ASSERT_TRUE(sameBits(got[c], want)) << "wide " << wide << " " << inputs << "-" << hidden
              << " batch of " << count << " candidate " << c;
        }
      }
      net.CleanUp();
    }
  }
}

}  // namespace
