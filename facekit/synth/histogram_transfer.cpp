// Grey-level histogram matching. The cumulative distributions are compared
// as exact fractions (cumulative counts cross-multiplied in 64 bits), so
// equal histograms give equal levels without rounding.
#include "facekit/synth/histogram_transfer.h"

#include <cstdio>
#include <cstdlib>

#include "facekit/synth/synth_assert.h"

namespace velmora {
namespace {

constexpr int kLevels = 256;
constexpr int kPastLastLevel = 256;

void cumulative(const int* histogram, int64_t* out) {
  int64_t sum = 0;
  for (int i = 0; i < kLevels; ++i) out[i] = sum += histogram[i];
}

void applyTable(const HGTransform_t* h, int n, uint8_t* pixels, int stride) {
  VLM_REQUIRE(n >= 0 && (n == 0 || pixels), "n %d", n);
  for (int i = 0; i < n; ++i) {
    uint8_t* p = pixels + int64_t(i) * stride;
    const int m = (p[0] + p[1] + p[2]) / 3;
    // Channel sums of 0 to 2 give m = 0, which cannot be a divisor, so such a pixel stays as it
    // is.
    if (m == 0) continue;
    // One factor for all three channels keeps their proportions until one clips: with m = 100 and
    // table[100] = 150, (50, 100, 150) becomes (75, 150, 225).
    const float f = float(h->table[m]) / float(m);
    for (int c = 0; c < 3; ++c) {
      const int v = int(float(p[c]) * f);
      p[c] = uint8_t(v < 255 ? v : 255);
    }
  }
}

}  // namespace

void HGTGetRGB(HGTransform_t* h, int n, const uint8_t* rgb, int which) {
  if (which != kHgtSource && which != kHgtTarget) {
    std::printf("HGT_TARGET:%d is unknown.\n", which);
    std::fflush(stdout);
    std::exit(-1);
  }
  VLM_REQUIRE(n >= 0 && (n == 0 || rgb), "n %d", n);
  int* histogram = which == kHgtSource ? h->histogram1 : h->histogram2;
  // Each call starts afresh, so pixel sets do not accumulate; n = 0 leaves a zero count, which
  // HGTCompTable refuses.
  for (int i = 0; i < kLevels; ++i) histogram[i] = 0;
  for (int i = 0; i < n; ++i) ++histogram[(rgb[3 * i] + rgb[3 * i + 1] + rgb[3 * i + 2]) / 3];
  (which == kHgtSource ? h->count1 : h->count2) = n;
}

int HGTCompTable(HGTransform_t* h) {
  if (h->count1 <= 0 || h->count2 <= 0) return 0;
  int64_t c1[kLevels], c2[kLevels];
  cumulative(h->histogram1, c1);
  cumulative(h->histogram2, c2);
  const int64_t n1 = h->count1, n2 = h->count2;
  // C1[j] <= C2[k] as fractions: c1[j] / n1 <= c2[k] / n2.
  auto atMost = [&](int j, int k) { return c1[j] * n2 <= c2[k] * n1; };
  int start = kLevels - 1;
  // Source levels below the darkest source pixel have c1 = 0 and map to this start: 39 when the
  // target's lowest occupied level is 40.
  for (int k = 1; k < kLevels; ++k)
    if (c2[k] > 0) {
      start = k - 1;
      break;
    }
  // Neither sum ever decreases, so each search resumes at the last match. With n1 = 4, n2 = 2,
  // c1[j] = 3 and c2 reaching 1 at level 50 and 2 at 80, 6 <= 4 fails and 6 <= 8 holds: j maps to
  // 80.
  for (int j = 0; j < kLevels; ++j) {
    int k = start;
    while (k < kLevels && !atMost(j, k)) ++k;
    if (k == kLevels) {
      for (int rest = j; rest < kLevels; ++rest) h->table[rest] = kPastLastLevel;
      break;
    }
    h->table[j] = k;
    start = k;
  }
  return 1;
}

void HGTApplyRGB(const HGTransform_t* h, int n, uint8_t* rgb) { applyTable(h, n, rgb, 3); }
void HGTApplyRGBA(const HGTransform_t* h, int n, uint8_t* rgba) { applyTable(h, n, rgba, 4); }

}  // namespace velmora
