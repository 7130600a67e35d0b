#include "facekit/finder/st_image.h"

#include <cmath>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/bilinear_wide.h"
#include "facekit/finder/cascade_eval_wide.h"

namespace velmora {
namespace {

int pack(int c0, int c1, int c2) {
  const int v[3] = {c0, c1, c2};
  return setrgb(v);
}

// A small image with distinct channels: channel 0 follows x, channel 1
// follows y, channel 2 is constant, so a swapped axis shows.
struct Fixture {
  std::vector<int> pixels;
  st_image img{};
  Fixture(int w, int h) : pixels(size_t(w) * h) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) pixels[size_t(y) * w + x] = pack(12 + 20 * x, 4 + 32 * y, 7);
    }
    img = {w, h, pixels.data()};
  }
};

TEST(PixelWords, PackAndUnpackKeepChannelOrder) {
  const int c = pack(0x12, 0x34, 0x56);
  EXPECT_EQ(unsigned(c), 0xFF563412u);
  int out[3];
  getrgb(c, out);
  EXPECT_EQ(out[0], 0x12);
  EXPECT_EQ(out[1], 0x34);
  EXPECT_EQ(out[2], 0x56);
  int acc[3] = {1, 1, 1};
  plusrgb(c, acc);
  EXPECT_EQ(acc[2], 0x57);
  const int wide[3] = {0x112, -1, 256};
  EXPECT_EQ(unsigned(setrgb(wide)), 0xFF00FF12u);
  const int red = pack(255, 0, 0);
  st_image one{1, 1, const_cast<int*>(&red)};
  int grey = 0;
  getBrightness(&one, &grey);
  EXPECT_EQ(grey, 76);
}

// Grey values of every pixel (rows of a width that leaves a tail) as the
// single-precision formula gives them.
TEST(PixelWords, GreyValuesFollowTheFormulaEverywhere) {
  std::vector<int> pixels(37 * 5);
  std::mt19937 rng(41);
  for (int& p : pixels) p = int(rng());
  const st_image img{37, 5, pixels.data()};
  std::vector<int> grey(pixels.size(), -1);
  getBrightness(&img, grey.data());
  for (size_t i = 0; i < pixels.size(); ++i) {
    const int c = pixels[i];
    const int want = int(float((c >> 8) & 255) * 0.587f + float(c & 255) * 0.299f + float((c >> 16) & 255) * 0.114f);
    ASSERT_EQ(grey[i], want) << i;
  }
}

TEST(Bilinear, SamplesOnTheImageAndAtItsEdges) {
  Fixture f(4, 3);
  int out[3];
  interporgb(out, 1.0f, 1.0f, &f.img);  // inner pixel centre
  EXPECT_EQ(out[0], 32);
  EXPECT_EQ(out[1], 36);
  EXPECT_EQ(out[2], 7);
  interporgb(out, 3.0f, 2.0f, &f.img);  // last column and row: renormalised
  EXPECT_EQ(out[0], 72);
  EXPECT_EQ(out[1], 68);
  interporgb(out, 1.5f, 0.5f, &f.img);  // between four pixels
  EXPECT_EQ(out[0], 42);
  EXPECT_EQ(out[1], 20);
  interporgb(out, 2.0f, -1.5f, &f.img);  // row 0 only
  EXPECT_EQ(out[0], 52);
  EXPECT_EQ(out[1], 4);
  for (float far : {-2.0f, -7.0f}) {
    interporgb(out, 1.0f, far, &f.img);
    EXPECT_EQ(out[0] | out[1] | out[2], 0) << far;
    interporgb(out, far, 1.0f, &f.img);
    EXPECT_EQ(out[0] | out[1] | out[2], 0) << far;
  }
  interporgb(out, 4.0f, 1.0f, &f.img);
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
}

// Inside the image every sample is the four taps' truncated products
// int(channel x wx x wy) in double precision, summed: checked on random
// points of a noisy image, taps and fractions of every kind.
TEST(Bilinear, InsideSamplesAreTheTruncatedProductSums) {
  const int w = 13, h = 9;
  std::vector<int> pixels(size_t(w) * h);
  std::mt19937 rng(7);
  for (int& p : pixels) p = int(0xFF000000u | (rng() & 0xFFFFFFu));
  st_image img{w, h, pixels.data()};
  for (int trial = 0; trial < 2000; ++trial) {
    const float x = float(rng() % 1000) / 1000.0f * float(w - 1);
    const float y = float(rng() % 1000) / 1000.0f * float(h - 1);
    const int c = int(x), r = int(y);
    if (c + 1 >= w || r + 1 >= h) continue;
    const double wx[2] = {1.0 - double(x - float(c)), double(x - float(c))};
    const double wy[2] = {1.0 - double(y - float(r)), double(y - float(r))};
    int want[3] = {0, 0, 0};
    for (int t = 0; t < 4; ++t) {
      const int tap = pixels[size_t(r + (t >> 1)) * w + c + (t & 1)];
      for (int k = 0; k < 3; ++k) want[k] += int(((tap >> (8 * k)) & 255) * (wx[t & 1] * wy[t >> 1]));
    }
    int out[3];
    interporgb(out, x, y, &img);
    ASSERT_EQ(out[0], want[0]) << x << "," << y;
    ASSERT_EQ(out[1], want[1]) << x << "," << y;
    ASSERT_EQ(out[2], want[2]) << x << "," << y;
  }
}

// Between -1 and 0 the sample used to extrapolate (weights 1.5 and -0.5)
// and the stored colour wrapped; at exactly -1 it divided by a zero weight.
TEST(Bilinear, ClampsTheFringeInsteadOfExtrapolating) {
  const int pixels[4] = {pack(255, 0, 255), pack(255, 0, 255), pack(0, 255, 0), pack(0, 255, 0)};
  st_image img{2, 2, const_cast<int*>(pixels)};
  int edge[3];
  interporgb(edge, 0.5f, 0.0f, &img);
  for (float y : {-0.5f, -0.01f, -1.0f, -1.99f}) {
    int out[3];
    interporgb(out, 0.5f, y, &img);
    EXPECT_EQ(out[0], edge[0]) << y;
    EXPECT_EQ(out[1], edge[1]) << y;
    EXPECT_EQ(out[2], edge[2]) << y;
  }
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> coord(-1.99f, 1.99f);
  for (int i = 0; i < 2000; ++i) {
    int out[3];
    interporgb(out, coord(rng), coord(rng), &img);
    for (int k = 0; k < 3; ++k) {
      EXPECT_GE(out[k], 0);
      EXPECT_LE(out[k], 255);
    }
  }
}

// A 23 x 17 image of random words and sample coordinates from its fringe
// to past its edges, for the wide samplers against interporgb.
struct WideSamples : ::testing::Test {
  std::vector<int> pixels = std::vector<int>(23 * 17);
  std::mt19937 rng{31};
  std::uniform_real_distribution<float> coord{-3.0f, 25.0f};
  st_image img{23, 17, nullptr};
  WideSamples() {
    for (int& p : pixels) p = int(rng());
    img.pixels = pixels.data();
  }
  ~WideSamples() override { setCascadeLanes(bestCascadeLanes()); }
};

// Rows of samples at every lane width, one point at a time as the oracle:
// inside, on the fringe, past the edges, NaN, and rows whose length leaves
// a tail.
TEST_F(WideSamples, RowsMatchInterporgb) {
  std::vector<float> xs(203), ys(xs.size());
  for (size_t i = 0; i < xs.size(); ++i) {
    xs[i] = coord(rng);
    ys[i] = coord(rng) * 0.7f;
  }
  xs[5] = 22.0f, ys[5] = 16.0f;  // the last pixel
  xs[9] = -1.5f, ys[9] = 3.25f;  // the fringe
  xs[12] = std::nanf(""), ys[12] = 2.0f;
  xs[13] = 4.0f, ys[13] = 1e30f;
  for (int lanes = kLanesScalar; lanes <= bestCascadeLanes(); ++lanes) {
    setCascadeLanes(lanes);
    for (int n : {0, 7, 8, 203}) {
      std::vector<int> got(size_t(n) + 1, 0x1234);
      sampleRow(&img, xs.data(), ys.data(), n, got.data());
      for (int i = 0; i < n; ++i) {
        int v[3];
        interporgb(v, xs[size_t(i)], ys[size_t(i)], &img);
        ASSERT_EQ(got[size_t(i)], setrgb(v)) << "lanes " << lanes << " point " << xs[size_t(i)] << "," << ys[size_t(i)];
      }
      ASSERT_EQ(got[size_t(n)], 0x1234);
    }
  }
}

// Grids of samples at every lane width against interporgb: columns and
// rows inside, on the fringe, on the last pixel, past the edges and NaN,
// more than one block of 64 columns, and a stride wider than the grid.
TEST_F(WideSamples, GridsMatchInterporgb) {
  std::vector<float> xs(150), ys(40);
  for (float& x : xs) x = coord(rng);
  for (float& y : ys) y = coord(rng) * 0.7f;
  // Runs of columns that all lie inside, so whole groups of eight do.
  for (int i = 20; i < 90; ++i) xs[size_t(i)] = float(i - 20) * 0.3f;
  xs[3] = 22.0f, xs[4] = 21.999f, xs[7] = -1.5f, xs[11] = std::nanf(""), xs[30] = -0.0f;
  ys[1] = 16.0f, ys[2] = 15.5f, ys[3] = -1.5f, ys[4] = std::nanf(""), ys[5] = 1e30f, ys[6] = 0.0f;
  for (int lanes = kLanesScalar; lanes <= bestCascadeLanes(); ++lanes) {
    setCascadeLanes(lanes);
    for (int nx : {0, 9, 64, 150}) {
      const int ny = int(ys.size());
      const int stride = nx + 3;
      std::vector<int> got(size_t(stride) * ny, 0x1234);
      sampleGrid(&img, xs.data(), nx, ys.data(), ny, got.data(), stride);
      for (int i = 0; i < ny; ++i) {
        for (int j = 0; j < stride; ++j) {
          int v[3];
          if (j < nx) interporgb(v, xs[size_t(j)], ys[size_t(i)], &img);
          ASSERT_EQ(got[size_t(i) * stride + j], j < nx ? setrgb(v) : 0x1234)
              << "lanes " << lanes << " point " << xs[size_t(j)] << "," << ys[size_t(i)];
        }
      }
    }
  }
}

TEST(Resize, HalvesThenSamples512To200) {
  std::vector<int> pixels(512 * 512);
  std::mt19937 rng(7);
  for (int& p : pixels) p = int(rng() | 0xFF000000u);
  st_image src{512, 512, pixels.data()};
  st_image dst{};
  ASSERT_EQ(contractImage_if_ac(&src, &dst, 2.56f), 0);
  EXPECT_EQ(dst.width, 200);
  EXPECT_EQ(dst.height, 200);
  st_image half{};
  ASSERT_EQ(copyImage(&src, &half, 0), 0);
  contract_2_image(&half);
  EXPECT_EQ(half.width, 256);
  std::vector<int> expected(200 * 200);
  st_image want{200, 200, expected.data()};
  interporate_image(&half, &want);
  EXPECT_EQ(std::vector<int>(dst.pixels, dst.pixels + 200 * 200), expected);
  releaseImagePixels(&half);
  releaseImagePixels(&dst);
}

TEST(Resize, ExactHalvingCopiesAndOddEdgesDrop) {
  Fixture f(5, 3);
  st_image copy{};
  ASSERT_EQ(copyImage(&f.img, &copy, 0), 0);
  contract_2_image(&copy);
  ASSERT_EQ(copy.width, 2);
  ASSERT_EQ(copy.height, 1);
  int out[3];
  getrgb(copy.pixels[1], out);
  EXPECT_EQ(out[0], (52 + 72 + 72 + 52) >> 2);
  EXPECT_EQ(out[1], (4 + 4 + 36 + 36) >> 2);
  EXPECT_EQ(unsigned(copy.pixels[1]) >> 24, 255u);
  releaseImagePixels(&copy);

  Fixture g(8, 8);
  st_image quarter{};
  ASSERT_EQ(contractImage_if_ac(&g.img, &quarter, 4.0f), 0);
  st_image manual{};
  ASSERT_EQ(copyImage(&g.img, &manual, 0), 0);
  contract_2_image(&manual);
  contract_2_image(&manual);
  EXPECT_EQ(std::vector<int>(quarter.pixels, quarter.pixels + 4),
            std::vector<int>(manual.pixels, manual.pixels + 4));
  releaseImagePixels(&quarter);
  releaseImagePixels(&manual);

  // A factor just under 2 halves a 400-wide image to its target width but
  // leaves the height short of the target's: sampled, never over-read.
  std::vector<int> tall(400 * 1000, pack(9, 9, 9));
  st_image src{400, 1000, tall.data()};
  st_image dst{};
  ASSERT_EQ(contractImage_if_ac(&src, &dst, 1.991f), 0);
  EXPECT_EQ(dst.width, 200);
  EXPECT_EQ(dst.height, 502);
  EXPECT_EQ(dst.pixels[200 * 502 - 1], pack(9, 9, 9));
  releaseImagePixels(&dst);

  st_image none{};
  EXPECT_EQ(contractImage_if_ac(&f.img, &none, 0.0f), 1);
  EXPECT_EQ(contractImage_if_ac(&f.img, &none, 100.0f), 1);
  EXPECT_EQ(none.pixels, nullptr);
}

// An area of the result, made from only the source pixels resizeSourceArea
// names (the rest of the source is garbage), equals that area of the whole
// resize and leaves the rest of the result alone: enlarging, sampling after
// no, one and two halvings, and halvings that are the result.
TEST(Resize, AnAreaOfTheResultNeedsOnlyItsSourceArea) {
  const struct {
    int w, h;
    float factor;
  } cases[] = {{37, 29, 0.7f}, {400, 300, 1.3f}, {400, 300, 2.0f}, {1000, 900, 3.3f}, {800, 640, 4.0f}, {401, 1000, 1.991f}};
  std::mt19937 rng(21);
  // One scratch for every case and trial after the first of each, spoilt
  // between uses: a reused buffer must not leak an earlier image.
  intBuffer scratch{nullptr, 0};
  for (const auto& c : cases) {
    std::vector<int> pixels(size_t(c.w) * c.h);
    for (int& p : pixels) p = int(rng() | 0xFF000000u);
    const st_image src{c.w, c.h, pixels.data()};
    st_image whole{};
    ASSERT_EQ(contractImage_if_ac(&src, &whole, c.factor), 0);
    resizePlan plan;
    ASSERT_EQ(planResize(c.w, c.h, c.factor, &plan), 0);
    ASSERT_EQ(plan.dstW, whole.width);
    ASSERT_EQ(plan.dstH, whole.height);
    for (int trial = 0; trial < 4; ++trial) {
      int area[4];
      for (int k = 0; k < 2; ++k) {
        const int n = k == 0 ? plan.dstW : plan.dstH;
        const int a = int(rng() % uint32_t(n)), b = int(rng() % uint32_t(n));
        area[k] = a < b ? a : b;
        area[k + 2] = a < b ? b : a;
      }
      int from[4];
      resizeSourceArea(&plan, area, from);
      std::vector<int> partial(pixels.size(), 0x5A5A5A5A);
      for (int y = from[1]; y <= from[3]; ++y) {
        for (int x = from[0]; x <= from[2]; ++x) partial[size_t(y) * c.w + x] = pixels[size_t(y) * c.w + x];
      }
      const st_image part{c.w, c.h, partial.data()};
      std::vector<int> out(size_t(plan.dstW) * plan.dstH, 0x33);
      st_image dst{plan.dstW, plan.dstH, out.data()};
      for (long long i = 0; i < scratch.size; ++i) scratch.data[i] = int(rng());
      ASSERT_EQ(resizeArea(&part, &plan, area, &dst, trial == 0 ? nullptr : &scratch), 0);
      for (int y = 0; y < plan.dstH; ++y) {
        for (int x = 0; x < plan.dstW; ++x) {
          const bool inside = x >= area[0] && x <= area[2] && y >= area[1] && y <= area[3];
          ASSERT_EQ(out[size_t(y) * plan.dstW + x], inside ? whole.pixels[y * whole.width + x] : 0x33)
              << c.w << "x" << c.h << " / " << c.factor << " at " << x << "," << y;
        }
      }
    }
    releaseImagePixels(&whole);
  }
  releaseBuffer(&scratch);
}

TEST(SmallHelpers, RoundSortRotateAndBounds) {
  const struct {
    float x;
    int want;
  } rounding[] = {{2.5f, 2}, {2.51f, 3}, {-2.7f, -2}, {0.5f, 0}, {0.6f, 1}, {3.0f, 3}};
  for (const auto& c : rounding) EXPECT_EQ(cal4s5n(c.x), c.want) << c.x;

  float v[4] = {1, 3, 3, 2};
  int idx[4] = {0, 1, 2, 3};
  simpleSort_des(4, v, idx);
  EXPECT_EQ(std::vector<float>(v, v + 4), (std::vector<float>{3, 3, 2, 1}));
  EXPECT_EQ(std::vector<int>(idx, idx + 4), (std::vector<int>{1, 2, 3, 0}));

  float pts[4] = {2, 1, 1, 3};
  rotpts(pts, 2, 0.0f, 1.0f, 1.0f, 1.0f);  // a quarter turn about (1, 1)
  EXPECT_FLOAT_EQ(pts[0], 1);
  EXPECT_FLOAT_EQ(pts[1], 2);
  EXPECT_FLOAT_EQ(pts[2], -1);
  EXPECT_FLOAT_EQ(pts[3], 1);

  const float values[5] = {4, -2, 9, 0, 9};
  float mm[2];
  getMinMax(values, 5, mm);
  EXPECT_EQ(mm[0], -2);
  EXPECT_EQ(mm[1], 9);
}

}  // namespace
}  // namespace velmora
