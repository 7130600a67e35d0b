// Head outline model: set-up, the patch normalisation, the gauge frame and
// its mappings, and the two modes that only move gauge points.
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "facekit/analysis/cal/cal_sample.h"
#include "facekit/contract.h"
#include "facekit/analysis/head.h"
#include "facekit/analysis/neural_network3.h"

namespace velmora {

namespace {

// Holds the head model's buffers and the gauge frame that its modes share. init() allocates the
// buffers, the caller fills the patch and P, and evalPrepare() then levels the patch and derives
// T, S and L. The mappings turn gauge pairs into outline points and back through that frame, and
// the modes here change the gauge first and rebuild the outline from it.
constexpr int kPatchBytes = head::kPatchSide * head::kPatchSide;

// The floats start at zero and must be released with std::free; a failed allocation gives null,
// which init() tests for all tables together.
float* allocFloats(int count) { return static_cast<float*>(std::calloc(static_cast<size_t>(count), sizeof(float))); }

}  // namespace

void sampleOnGrid(const uint32_t* patchCells, const float* table, int count, float* out) {
  cal_interpoCellPoints(patchCells, head::kPatchSide, head::kPatchSide, table, count, 1.0f, out);
  // Dividing by 255 puts grey values in 0 to 1 for the networks: 90 becomes about 0.35.
  for (int i = 0; i < count; ++i) out[i] /= 255.0f;
}

head::head() = default;

head::~head() {
  // Freeing null is harmless, so a model that was never initialised can be destroyed. The side
  // tables are only lent to the model and are not freed.
  std::free(patch);
  std::free(patchCells);
  for (float* table : {gridA, gridB, gridC, absA, absB, absC, sideGrid, mode5Grid}) std::free(table);
}

int head::init() {
  // A second call keeps the existing buffers and their contents.
  if (patch) return 0;
  const int mode0 = 2 * kMode0Rows * kMode0Columns;
  patch = static_cast<unsigned char*>(std::calloc(kPatchBytes, 1));
  patchCells = static_cast<uint32_t*>(std::calloc(kPatchBytes, sizeof(uint32_t)));
  gridA = allocFloats(mode0);
  gridB = allocFloats(mode0);
  gridC = allocFloats(mode0);
  absA = allocFloats(mode0);
  absB = allocFloats(mode0);
  absC = allocFloats(mode0);
  sideGrid = allocFloats(2 * kSideRows * kSideSamples);
  mode5Grid = allocFloats(2 * kMode5Rows * kMode5Columns);
  if (!patch || !patchCells || !gridA || !gridB || !gridC || !absA || !absB || !absC || !sideGrid || !mode5Grid) {
    std::free(patch);
    std::free(patchCells);
    for (float** table : {&gridA, &gridB, &gridC, &absA, &absB, &absC, &sideGrid, &mode5Grid}) {
      // Every pointer is cleared after a partial failure, so the destructor frees nothing twice
      // and init() can be tried again.
      std::free(*table);
      *table = nullptr;
    }
    patch = nullptr;
    patchCells = nullptr;
    return 1;
  }
  const int counts[7] = {kMode0Rows * kMode0Columns, 2048, 2048, 2048, kSideRows * kSideSamples,
                         kMode5Rows * kMode5Columns, 32 * 32};
  for (int i = 0; i < 7; ++i) inputCounts[i] = counts[i];
  return 0;
}

void head::NrmImgBuf(unsigned char* image, int level, int unused, int cx, int cy, int half, int width,
                     int height) {
  (void)unused;
  VL_REQUIRE(image && width >= 0 && height >= 0, "image %p size %dx%d", (void*)image, width, height);
  long sum = 0, count = 0;
  for (int y = cy - half; y < cy + half; ++y) {
    if (y < 0 || y >= height) continue;
    for (int x = cx - half; x < cx + half; ++x) {
      if (x < 0 || x >= width) continue;
      sum += image[static_cast<long>(y) * width + x];
      ++count;
    }
  }
  // A window wholly outside the image has no mean, so the image stays as it is.
  if (count == 0) return;
  const float mean = static_cast<float>(sum) / static_cast<float>(count);
  for (long i = 0; i < static_cast<long>(width) * height; ++i) {
    // One shift moves the whole image, so contrast is kept except where values clip: with mean 120
    // and level 90, 200 becomes 170 and 20 becomes 0.
    const float v = static_cast<float>(image[i]) - mean + static_cast<float>(level);
    image[i] = static_cast<unsigned char>(v < 0.0f ? 0 : (v > 255.0f ? 255 : static_cast<int>(v)));
  }
}

void head::evalPrepare() {
  VL_REQUIRE(patch, "init() first");
  // The mean around the mouth is brought to 90. This must come before the cells are built, since
  // they are made from the levelled patch.
  NrmImgBuf(patch, 90, 150, static_cast<int>(P[4] * kPatchSide), static_cast<int>(P[5] * kPatchSide), 16,
            kPatchSide, kPatchSide);
  cal_bilinearCells(patch, kPatchSide, kPatchSide, patchCells);
  makeTNLenFromParts(P, T, S, &L);
}

float head::makeTNfrom2Points(const float* a, const float* b, float* tx, float* ty, float* nx, float* ny) {
  const float dx = b[0] - a[0], dy = b[1] - a[1];
  const float length = std::sqrt(dx * dx + dy * dy);
  *tx = length > 0.0f ? dx / length : 0.0f;
  *ty = length > 0.0f ? dy / length : 1.0f;
  *nx = -*ty;
  *ny = *tx;
  // The normal is the tangent turned a quarter: (1, 0) gives (0, 1). Coinciding points return
  // length 0 with tangent (0, 1).
  return length;
}

void head::makeTNLenFromParts(const float* P, float* T, float* S, float* L) {
  const float mid[2] = {(P[0] + P[2]) * 0.5f, (P[1] + P[3]) * 0.5f};
  float nx, ny;
  *L = makeTNfrom2Points(P + 4, mid, &T[0], &T[1], &nx, &ny);
  // S is the reversed normal, so it points to growing x when T points to growing y. Eyes at (0.4,
  // 0.6) and (0.6, 0.6) with the mouth at (0.5, 0.3) give L = 0.3, T = (0, 1), S = (1, 0).
  S[0] = -nx;
  S[1] = -ny;
}

namespace {

void gaugeToPoints(const float* origin, const float* T, const float* S, float L, const float* g, float* points) {
  for (int k = 0; k < head::kPoints; ++k) {
    const float u = g[2 * k], v = g[2 * k + 1];
    // Both coordinates are scaled by L: in a frame with origin (0.5, 0.3), L = 0.3 and upright T,
    // gauge (0.5, -0.5) lands on (0.65, 0.15).
    points[2 * k] = origin[0] + L * (v * T[0] + u * S[0]);
    points[2 * k + 1] = origin[1] + L * (v * T[1] + u * S[1]);
  }
}

}  // namespace

void head::makeDataFromGauge(const float* Pin, const float* g, float* points) {
  // This replaces the model's stored frame; makeDataFromGauge2 relies on the one already stored.
  makeTNLenFromParts(Pin, T, S, &L);
  gaugeToPoints(Pin + 4, T, S, L, g, points);
}

void head::makeDataFromGauge2(const float* g, float* points) const { gaugeToPoints(P + 4, T, S, L, g, points); }

void head::makeGaugeFromData(const float* Pin, const float* points, float* g) {
  float t[2], s[2], len;
  // The frame is kept in locals, leaving the model's own untouched. T and S are perpendicular unit
  // vectors, so the dot products exactly reverse gaugeToPoints; a zero length gives an all-zero
  // gauge.
  makeTNLenFromParts(Pin, t, s, &len);
  for (int k = 0; k < kPoints; ++k) {
    const float dx = points[2 * k] - Pin[4], dy = points[2 * k + 1] - Pin[5];
    g[2 * k] = len > 0.0f ? (dx * s[0] + dy * s[1]) / len : 0.0f;
    g[2 * k + 1] = len > 0.0f ? (dx * t[0] + dy * t[1]) / len : 0.0f;
  }
}

void head::XY2TN(int n, const float* points, float* out, const float* tAxis, const float* nAxis, float tLength,
                 float nLength, const float* origin) {
  for (int i = 0; i < n; ++i) {
    const float dx = points[2 * i] - origin[0], dy = points[2 * i + 1] - origin[1];
    // Both lengths must be non-zero.
    out[2 * i] = (dx * tAxis[0] + dy * tAxis[1]) / tLength;
    out[2 * i + 1] = (dx * nAxis[0] + dy * nAxis[1]) / nLength;
  }
}

float head::GetXNearY(int n, const float* points, float y) {
  float nearest = 10000.0f, x = 0.0f;
  for (int i = 0; i < n; ++i) {
    const float d = std::fabs(points[2 * i + 1] - y);
    // On a tie the earlier point wins, and an empty list gives 0.
    if (d < nearest) {
      nearest = d;
      x = points[2 * i];
    }
  }
  return x;
}

void head::doEvalMode00() {
  for (int i = 0; i < 2 * kPoints; ++i) gauge[i] = templateGauge[i];
  makeDataFromGauge(P, gauge, outline);
}

void head::doEvalMode8(const unsigned char* boundary, NeuralNetwork3* n8) {
  (void)boundary;
  (void)n8;
  // Points 5 and 8 are derived from their neighbours, so this runs after the modes that move 4, 6,
  // 7 and 9. With u 1.0 and 0.4 at points 4 and 6, point 5 gets 0.8.
  gauge[10] = (gauge[8] + gauge[12]) * 0.5f + 0.1f;
  gauge[11] = (gauge[9] + gauge[13]) * 0.5f;
  gauge[16] = (gauge[18] + gauge[14]) * 0.5f - 0.1f;
  gauge[17] = (gauge[19] + gauge[15]) * 0.5f;
  makeDataFromGauge(P, gauge, outline);
}

}  // namespace velmora
