// Ranking of the side-contour candidates of the head model: a 64 x 64
// colour image of the side frame (mouth-centred, eye distances across,
// mouth-to-eyes distances up) is segmented, and every candidate curve of
// the candidate table is scored by the region borders it follows.
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "facekit/analysis/analysis_state.h"
#include "facekit/analysis/cal/cal.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/graph.h"
#include "facekit/analysis/side_candidate_table.h"

namespace velmora {

namespace {

constexpr int kSideImage = 64;
constexpr int kCurveSamples = 12;

// Fills u with the unit vector from the second eye to the first and m with the one from the mouth
// to the eye midpoint, each followed by its length. Coincident points get a fixed axis and length
// 0, which avoids dividing by zero.
void sideFrame(const AnalysisState& s, float* u, float* m) {
  const float* E1 = s.eyes;
  const float* E2 = s.eyes + 2;
  const float dx = E1[0] - E2[0], dy = E1[1] - E2[1];
  u[2] = std::hypot(dx, dy);
  u[0] = u[2] > 0 ? dx / u[2] : 1.0f;
  u[1] = u[2] > 0 ? dy / u[2] : 0.0f;
  const float mx = (E1[0] + E2[0]) / 2 - s.mouth[0], my = (E1[1] + E2[1]) / 2 - s.mouth[1];
  m[2] = std::hypot(mx, my);
  m[0] = m[2] > 0 ? mx / m[2] : 0.0f;
  m[1] = m[2] > 0 ? my / m[2] : 1.0f;
}

}  // namespace

// Pixels beyond the frame are skipped and the sum is divided by the weight actually used, so the
// mean does not darken at the edges. A full window weighs 255 + 8*192 + 16*128 + 24*64 = 5375, and
// 5375 * 255 fits an int easily.
rgb sideWeightedMean(const uint32_t* colour512, int x, int y) {
  // Weights by ring: 255 at the centre, then 192, 128, 64 and 0 on the
  // outer ring of the 9 x 9 window, which is therefore not read.
  static const int weight[4] = {255, 192, 128, 64};
  constexpr int kReach = 3;
  int sum[3] = {0, 0, 0}, total = 0;
  const bool inside = x >= kReach && y >= kReach && x < kFaceSide - kReach && y < kFaceSide - kReach;
  for (int dy = -kReach; dy <= kReach; ++dy) {
    const int py = y + dy;
    if (!inside && (py < 0 || py >= kFaceSide)) continue;
    const uint32_t* row = colour512 + py * kFaceSide;
    for (int dx = -kReach; dx <= kReach; ++dx) {
      const int px = x + dx;
      if (!inside && (px < 0 || px >= kFaceSide)) continue;
      const int w = weight[std::max(std::abs(dx), std::abs(dy))];
      const uint32_t word = row[px];
      for (int c = 0; c < 3; ++c) sum[c] += w * static_cast<int>((word >> (8 * c)) & 255);
      total += w;
    }
  }
  if (total == 0) return {0, 0, 0};
  return {static_cast<unsigned char>(sum[0] / total), static_cast<unsigned char>(sum[1] / total),
          static_cast<unsigned char>(sum[2] / total)};
}

namespace {

bool onBorder(const unsigned char* border, float x, float y) {
  const int px = clampIndex(truncatedPixel(kSideImage * x), kSideImage);
  const int py = clampIndex(truncatedPixel(kSideImage * y), kSideImage);
  return border[py * kSideImage + px] != 0;
}

// Runs a spline through three points at heights 0.75, 0.5 and 0.25, which are eye level, halfway
// and mouth level in the image, and gives 5 for each sample on a border. With right set, five
// probes between the centre line and the sample each cost 1 on a border, so a curve with other
// borders inside it ranks lower. Totals lie in -60..60, or 0..60 without the probes.
int curveScore(const unsigned char* border, const float p[3], bool right) {
  const float pts[6] = {p[0], 0.75f, p[1], 0.5f, p[2], 0.25f};
  float samples[2 * 2 * kCurveSamples];
  cal_getSplineNL(3, 2, pts, samples, kCurveSamples);
  int score = 0;
  for (int i = 0; i < kCurveSamples; ++i) {
    const float x = samples[2 * i], y = samples[2 * i + 1];
    if (onBorder(border, x, y)) score += 5;
    if (!right) continue;
    for (int k = 0; k < 5; ++k) {
      // f runs from 0.5 to 0.86, so the probes stop short of the curve itself; for x = 0.9 the
      // first one is at 0.25 + 0.45 = 0.7.
      const float f = 0.5f + 0.09f * static_cast<float>(k);
      if (onBorder(border, 0.5f * (1 - f) + x * f, y)) score -= 1;
    }
  }
  return score;
}

// Turns indices into eye distances from the mouth axis, then into image widths. For a = 16 that is
// 0.4 + 0.8 = 1.2 eye distances, and (1.2 + 1.8) / 3.6 = 0.833.
void candidatePositions(int a, int b, int c, float* p) {
  p[0] = (static_cast<float>(a) / 32 * 0.8f + 0.8f + 1.8f) / 3.6f;
  p[1] = (static_cast<float>(b) / 32 * 0.8f + 0.8f + 1.8f) / 3.6f;
  p[2] = (static_cast<float>(c) / 32 * 0.79999995f + 0.6f + 1.8f) / 3.6f;
}

}  // namespace

void rankSideContourCandidates(AnalysisState& s) {
  sideFrame(s, s.sideU, s.sideM);
  s.sideOrigin[0] = s.mouth[0];
  s.sideOrigin[1] = s.mouth[1];
  Image<rgb> image(kSideImage, kSideImage);
  // Zero labels mean no borders, so if the image or the segmentation fails, every curve scores 0
  // and the ranking still completes.
  std::vector<int> labels(kSideImage * kSideImage, 0);
  std::vector<unsigned char> border(kSideImage * kSideImage, 0);
  if (image.ok()) {
    for (int i = 0; i < kSideImage; ++i) {
      for (int j = 0; j < kSideImage; ++j) {
        // Column 32 gives a = 0, the mouth axis; row 16 gives b = 0, the mouth, and row 48 gives b
        // = 1, the eyes. curveScore and candidatePositions depend on this same mapping.
        const float a = static_cast<float>(j) / 64 * 3.6f - 1.8f, b = static_cast<float>(i) / 64 * 2 - 0.5f;
        const float x = s.mouth[0] + a * s.sideU[2] * s.sideU[0] + b * s.sideM[2] * s.sideM[0];
        const float y = s.mouth[1] + a * s.sideU[2] * s.sideU[1] + b * s.sideM[2] * s.sideM[1];
        image.at(j, i) = sideWeightedMean(s.colour512, clampIndex(truncatedPixel(512 * x), kFaceSide),
                                      clampIndex(truncatedPixel(512 * y), kFaceSide));
      }
    }
    int regions = 0;
    forest* f = nullptr;
    std::unique_ptr<Image<rgb>> segmented(graph::segment_image(&image, 0.1f, 200, 2, &regions, &f));
    if (segmented && f) {
      segment** segments = nullptr;
      const int n = graph::make_segments(segmented.get(), f, &segments, labels.data(), kSideImage, kSideImage);
      graph::close_segments(&segments, n);
    }
    // Outside the inner test, so the forest is freed even when no segmented image came back;
    // deleting null does nothing.
    delete f;
  }
  for (int r = 0; r < kSideImage; ++r)
    for (int c = 1; c < kSideImage; ++c)
      border[r * kSideImage + c] = labels[r * kSideImage + c] != labels[r * kSideImage + c - 1] ? 255 : 0;

  // The starting score lies below -60, the lowest a curve can reach, so a placeholder never
  // outranks a real candidate.
  std::vector<float> rightScores(kSideListSize, -10000.0f), leftScores(kSideListSize, -10000.0f);
  std::vector<int> rightIds(kSideListSize, 0), leftIds(kSideListSize, 0);
  for (int a = 0; a < 32; ++a) {
    for (int b = 0; b < 32; ++b) {
      for (int c = 0; c < 32; ++c) {
        if (!sideCandidateMarked(s.tables->sideCandidates, a, b, c)) continue;
        float p[3];
        candidatePositions(a, b, c, p);
        // Packs three 5-bit indices: (1, 2, 3) becomes 1091, which the last loop unpacks as 1091 /
        // 1024 = 1, 34 % 32 = 2 and 1091 % 32 = 3.
        const int id = (a * 32 + b) * 32 + c;
        cal_get_max(kSideListSize, rightScores.data(), static_cast<float>(curveScore(border.data(), p, true)),
                    rightIds.data(), id);
        const float mirrored[3] = {1 - p[0], 1 - p[1], 1 - p[2]};
        cal_get_max(kSideListSize, leftScores.data(), static_cast<float>(curveScore(border.data(), mirrored, false)),
                    leftIds.data(), id);
      }
    }
  }
  for (int k = 0; k < kSideListSize; ++k) {
    float p[3];
    candidatePositions(rightIds[k] / 1024, rightIds[k] / 32 % 32, rightIds[k] % 32, p);
    // Back to eye distances: 0.833 becomes 1.2 here, and -1.2 in the mirrored left list.
    for (int j = 0; j < 3; ++j) s.rightSides[3 * k + j] = p[j] * 3.6f - 1.8f;
    // The left side mirrored: negative eye distances, left of the mouth axis.
    candidatePositions(leftIds[k] / 1024, leftIds[k] / 32 % 32, leftIds[k] % 32, p);
    for (int j = 0; j < 3; ++j) s.leftSides[3 * k + j] = (1 - p[j]) * 3.6f - 1.8f;
  }
}

}  // namespace velmora
