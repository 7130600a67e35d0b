// Bilinear samplers. The 8-bit members work in 1/256 pixel fixed point with
// weights (256 - 1 - f), so their weights sum to 255^2 and a result sits
// slightly below the input level; the 1/16 member in sixteenths.
#include "facekit/analysis/cal/cal_sample.h"

#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>  // four points a step in cal_interpoPoints
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>  // cell bytes in 32-bit lanes where AVX2 runs
#endif

#include "facekit/analysis/cal/cal_lanes.h"
#include "facekit/analysis/cal/pixel_index.h"
#include "facekit/analysis/cal/pixel_pairs_avx2.h"  // eight points a step where AVX2 runs
#include "facekit/contract.h"

namespace {

using velmora::clampIndex;
using velmora::truncatedPixel;

// One axis of the 8-bit cell: its first index, the index of its second
// column or row and the fraction 0..255. A one-pixel axis uses its only
// pixel twice rather than reading cell -1.
struct CellAxis {
  int first;
  int second;
  int fraction;
};

// Splits a pixel coordinate into a whole index and 1/256 steps. For v = 2.5 and size 10, fixed is
// 640, which gives first 2, second 3 and fraction 128.
CellAxis cellAxis(float v, int size) {
  const int fixed = truncatedPixel(v * 256.0f);
  int first = fixed >> 8;
  if (first < 0) first = 0;
  // Keeps first + 1 inside the axis. For size 1 this yields -1, which is why the test for negative
  // values is repeated after it.
  if (first >= size - 1) first = size - 2;
  if (first < 0) first = 0;
  const int second = size > 1 ? first + 1 : first;
  return {first, second, fixed & 255};
}

// Products of the two axes' weights, which together make exactly 255 * 255 = 65025 for any pair of
// fractions.
struct CellWeights {
  int topLeft, topRight, bottomLeft, bottomRight;
};

// Fractions 128 and 0 give top left 127 * 255 = 32385, top right 128 * 255 = 32640 and zero for
// the bottom row. A flat level of 100 then comes out as 6502500 >> 16 = 99.
CellWeights cellWeights(const CellAxis& ax, const CellAxis& ay) {
  const int fx = ax.fraction, fy = ay.fraction;
  return {(255 - fx) * (255 - fy), fx * (255 - fy), (255 - fx) * fy, fx * fy};
}

// The cells of a grid's axes.
std::vector<CellAxis> gridAxes(const float* v, int n, int size) {
  // A negative n gives an empty list instead of being converted to a huge size. Computing the
  // cells here once per column and row spares the grid loop from redoing them for each output
  // word.
  std::vector<CellAxis> axes(static_cast<size_t>(n > 0 ? n : 0));
  for (int k = 0; k < n; ++k) axes[static_cast<size_t>(k)] = cellAxis(v[k], size);
  return axes;
}

// One packed word sampled from four packed words, byte by byte.
uint32_t blendWords(const CellWeights& w, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) {
    // At most 65025 * 255 = 16581375, so the sum fits an int and is at most 253 after the shift.
    // No channel can spill into the next one when they are joined.
    const int sum = w.topLeft * static_cast<int>((tl >> shift) & 255) +
                    w.topRight * static_cast<int>((tr >> shift) & 255) +
                    w.bottomLeft * static_cast<int>((bl >> shift) & 255) +
                    w.bottomRight * static_cast<int>((br >> shift) & 255);
    result |= static_cast<uint32_t>(sum >> 16) << shift;
  }
  return result;
}

// Three channels sampled from RGB24 cells.
void blendRGB(const CellWeights& w, const unsigned char* tl, const unsigned char* tr, const unsigned char* bl,
              const unsigned char* br, unsigned char* out) {
  // The same integer arithmetic as blendWords, so a single point and a grid point at the same
  // coordinates get equal colour bytes.
  for (int c = 0; c < 3; ++c) {
    const int sum = w.topLeft * tl[c] + w.topRight * tr[c] + w.bottomLeft * bl[c] + w.bottomRight * br[c];
    out[c] = static_cast<unsigned char>(sum >> 16);
  }
}

#if defined(__x86_64__) || defined(__i386__)
// Eight points' cells: the clamped truncated indexes and the fractions
// limited to 0..1, as cal_interpo takes them.
struct PointCells8 {
  __m256i ix, iy;
  __m256 fx, fy;
};

// Mirrors the index and fraction steps of cal_interpo for eight points, and is shared by both
// eight-point samplers so that they choose the same cells.
__attribute__((target("avx2"))) inline PointCells8 pointCells8(const float* points, __m256 scale, __m256 lastX,
                                                               __m256 lastY) {
  const __m256 zero = _mm256_setzero_ps(), one = _mm256_set1_ps(1.0f);
  __m256 px, py;
  velmora::splitPoints8(points, &px, &py);
  const __m256 x = _mm256_mul_ps(scale, px), y = _mm256_mul_ps(scale, py);
  PointCells8 c;
  // Limited while still float, because a conversion out of int range does not give a usable index.
  // The operand order matters: the maximum returns its second operand for NaN, so NaN becomes
  // index 0.
  c.ix = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(x, zero), lastX));
  c.iy = _mm256_cvttps_epi32(_mm256_min_ps(_mm256_max_ps(y, zero), lastY));
  // The fraction is measured from the unlimited coordinate. With last column 9, x = 12 gives 3,
  // cut to 1, and x = -2 gives -2, cut to 0.
  __m256 f[2] = {_mm256_sub_ps(x, _mm256_cvtepi32_ps(c.ix)), _mm256_sub_ps(y, _mm256_cvtepi32_ps(c.iy))};
  for (__m256& v : f) {
    const __m256 below = _mm256_cmp_ps(v, zero, _CMP_LT_OQ), above = _mm256_cmp_ps(v, one, _CMP_GT_OQ);
    // Picks 0 below the range, 1 above it and the value itself otherwise. NaN fails both ordered
    // comparisons and passes through, as it does in the scalar code.
    v = _mm256_or_ps(_mm256_andnot_ps(_mm256_or_ps(below, above), v), _mm256_and_ps(above, one));
  }
  c.fx = f[0];
  c.fy = f[1];
  return c;
}

// cal_interpo's sum over a cell's four pixels (top left, top right, bottom
// left, bottom right), the same float operations in the same order.
__attribute__((target("avx2"))) inline __m256 blendCell8(const PointCells8& c, const __m256 v[4]) {
  const __m256 one = _mm256_set1_ps(1.0f);
  const __m256 gx = _mm256_sub_ps(one, c.fx), gy = _mm256_sub_ps(one, c.fy);
  const __m256 top = _mm256_add_ps(_mm256_mul_ps(gx, v[0]), _mm256_mul_ps(c.fx, v[1]));
  const __m256 bottom = _mm256_add_ps(_mm256_mul_ps(gx, v[2]), _mm256_mul_ps(c.fx, v[3]));
  return _mm256_add_ps(_mm256_mul_ps(gy, top), _mm256_mul_ps(c.fy, bottom));
}

// Eight points a step of cal_interpoPoints: the four-point step's float
// operations in the same order, lane for lane (products and sums only, no
// fused multiply-add). requires: width >= 2, width * height in 4 .. 2^24.
// ensures: out[0 .. returned count) written; the count is n rounded down to
// a multiple of eight.
__attribute__((target("avx2"))) int interpoPoints8(const unsigned char* img, int width, int height,
                                                   const float* points, int n, float scale, float* out) {
  const int pixels = width * height;
  const __m256 vs = _mm256_set1_ps(scale);
  const __m256 lastX = _mm256_set1_ps(static_cast<float>(width - 1));
  const __m256 lastY = _mm256_set1_ps(static_cast<float>(height - 1));
  const __m256i lastYi = _mm256_set1_epi32(height - 1), lastXi2 = _mm256_set1_epi32(width - 2);
  const __m256i rowWords = _mm256_set1_epi32(width), byte = _mm256_set1_epi32(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const PointCells8 c = pointCells8(points + 2 * i, vs, lastX, lastY);
    // A true comparison is -1 in its lane, so subtracting it adds one row; on the last row it is 0
    // and the row is repeated.
    const __m256i iy1 = _mm256_sub_epi32(c.iy, _mm256_cmpgt_epi32(lastYi, c.iy));
    // The pair read starts at most at width - 2, so that its second pixel is still in the same
    // row. This is why width must be at least 2.
    const __m256i column = _mm256_min_epi32(c.ix, lastXi2);
    const __m256i inside = _mm256_cmpeq_epi32(c.ix, column);
    const __m256i at[2] = {_mm256_add_epi32(_mm256_mullo_epi32(c.iy, rowWords), column),
                           _mm256_add_epi32(_mm256_mullo_epi32(iy1, rowWords), column)};
    __m256 v[4];
    for (int r = 0; r < 2; ++r) {
      const __m256i w = velmora::pixelPairs8(img, at[r], pixels);
      // Converted below without a mask, so each lane of w must hold nothing above its two pixel
      // bytes.
      const __m256i right = _mm256_srli_epi32(w, 8);
      // On the last column the read began one pixel early, so the wanted pixel is the high byte
      // and serves as both left and right. For width 10 and index 9, the pair is columns 8 and 9
      // and both values come from 9.
      v[2 * r] = _mm256_cvtepi32_ps(_mm256_blendv_epi8(right, _mm256_and_si256(w, byte), inside));
      v[2 * r + 1] = _mm256_cvtepi32_ps(right);
    }
    _mm256_storeu_ps(out + i, blendCell8(c, v));
  }
  // Also the index of the first point not yet done, where the caller carries on.
  return i;
}

// Eight points a step of cal_interpoCellPoints: one read of each point's
// cell word. requires: width * height <= 2^24. ensures: as interpoPoints8.
__attribute__((target("avx2"))) int interpoCellPoints8(const uint32_t* cells, int width, int height,
                                                       const float* points, int n, float scale, float* out) {
  const __m256 vs = _mm256_set1_ps(scale);
  const __m256 lastX = _mm256_set1_ps(static_cast<float>(width - 1));
  const __m256 lastY = _mm256_set1_ps(static_cast<float>(height - 1));
  const __m256i rowWords = _mm256_set1_epi32(width), byte = _mm256_set1_epi32(255);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const PointCells8 c = pointCells8(points + 2 * i, vs, lastX, lastY);
    // No second row or shifted column is needed here: the word already holds the right and lower
    // neighbours, with the edges repeated when cal_bilinearCells built it.
    const __m256i at = _mm256_add_epi32(_mm256_mullo_epi32(c.iy, rowWords), c.ix);
    const __m256i cell = _mm256_i32gather_epi32(reinterpret_cast<const int*>(cells), at, 4);
    __m256 v[4];
    // Bytes 0 to 3 are top left, top right, bottom left and bottom right, the order blendCell8
    // expects.
    for (int k = 0; k < 4; ++k) v[k] = _mm256_cvtepi32_ps(_mm256_and_si256(_mm256_srli_epi32(cell, 8 * k), byte));
    _mm256_storeu_ps(out + i, blendCell8(c, v));
  }
  return i;
}
#endif

// A grid's cells and where its rows go.
struct GridCells {
  const CellAxis* ax;
  int nx;
  const CellAxis* ay;
  int ny;
  uint32_t* out;
  // Counted in 32-bit words, not bytes; it may be larger than nx, and the words between the rows
  // are not written.
  long rowStride;
};

// The four corners of a cell as packed words: an RGB24 pixel as bytes 0..2
// of a word, little-endian (byte 3 is the next pixel's, or zero at the
// image's end; its blend is overwritten by the opaque alpha), 32-bit
// pixels as they are.
struct RGBRows {
  const unsigned char* img;
  int width;
  // One past the last image byte, the limit for the four-byte reads in at().
  const unsigned char* end;
  const unsigned char* row(int r) const { return img + static_cast<long>(r) * width * 3; }
  uint32_t at(const unsigned char* row, int c) const {
    const unsigned char* p = row + c * 3;
    // A four-byte read at the image's last pixel would run one byte past the end, so that pixel is
    // put together from its three bytes. In a 2 x 1 image, pixel 0 reads bytes 0..3 and pixel 1
    // takes this path.
    if (p + 4 > end)
      return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16;
    uint32_t v;
    // Pixels start at multiples of three bytes, so p is often not aligned for a word; the copy is
    // valid at any address.
    std::memcpy(&v, p, sizeof v);
    return v;
  }
  static uint32_t packed(uint32_t v) { return 0xFF000000u | v; }
};

struct WordRows {
  const uint32_t* img;
  int width;
  const uint32_t* row(int r) const { return img + static_cast<long>(r) * width; }
  uint32_t at(const uint32_t* row, int c) const { return row[c]; }
  // The fourth byte is blended like the others and not forced to 255, so a fully opaque input of
  // 255 comes out as 253.
  static uint32_t packed(uint32_t v) { return v; }
};

struct BlendWords {
  uint32_t operator()(const CellWeights& w, uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br) const {
    return blendWords(w, tl, tr, bl, br);
  }
};

// Every cell of the grid: row i of the output from the image rows of y
// cell i, column j from the columns of x cell j.
template <class Rows, class Blend>
__attribute__((always_inline)) inline void sampleGrid(const GridCells& g, const Rows& rows, Blend blend) {
  // The body has to be inlined into its caller: only then is it built for AVX2 inside the wide
  // wrappers, where the blend can be inlined as well. Rows are resolved once per output row, and
  // nothing is written when nx or ny is not positive.
  for (int i = 0; i < g.ny; ++i) {
    const CellAxis& a = g.ay[i];
    const auto row0 = rows.row(a.first), row1 = rows.row(a.second);
    uint32_t* o = g.out + i * g.rowStride;
    for (int j = 0; j < g.nx; ++j) {
      const CellAxis& b = g.ax[j];
      o[j] = Rows::packed(blend(cellWeights(b, a), rows.at(row0, b.first), rows.at(row0, b.second),
                                rows.at(row1, b.first), rows.at(row1, b.second)));
    }
  }
}

#if defined(__x86_64__) || defined(__i386__)
// blendWords with the four bytes of a word in 32-bit lanes: the same
// products (each below 2^24), sums and shifts.
struct BlendWordsWide {
  __attribute__((target("avx2"))) static __m128i bytes(uint32_t v) {
    // Zero-extends the bytes, so that lane k holds bits 8k to 8k + 7 and can be multiplied without
    // sign trouble.
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(static_cast<int>(v)));
  }
  __attribute__((target("avx2"))) uint32_t operator()(const CellWeights& w, uint32_t tl, uint32_t tr, uint32_t bl,
                                                      uint32_t br) const {
    const __m128i top = _mm_add_epi32(_mm_mullo_epi32(_mm_set1_epi32(w.topLeft), bytes(tl)),
                                      _mm_mullo_epi32(_mm_set1_epi32(w.topRight), bytes(tr)));
    const __m128i bottom = _mm_add_epi32(_mm_mullo_epi32(_mm_set1_epi32(w.bottomLeft), bytes(bl)),
                                         _mm_mullo_epi32(_mm_set1_epi32(w.bottomRight), bytes(br)));
    const __m128i q = _mm_srli_epi32(_mm_add_epi32(top, bottom), 16);
    // Narrows 32 to 16 to 8 bits. The lanes are at most 253, so saturation never changes them, and
    // the low word holds the four bytes in their original order.
    return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(_mm_packus_epi32(q, q), q)));
  }
};

// Gives sampleGrid an AVX2 context. It may run only after cal_wideLanesInUse() has returned true,
// since a processor without AVX2 cannot execute it.
__attribute__((target("avx2"))) void rgbGridWide(const RGBRows& rows, const GridCells& cells) {
  sampleGrid(cells, rows, BlendWordsWide{});
}

__attribute__((target("avx2"))) void wordGridWide(const uint32_t* img, int width, const GridCells& cells) {
  sampleGrid(cells, WordRows{img, width}, BlendWordsWide{});
}
#endif

}  // namespace

void cal_getInterpoRGB(const unsigned char* img, float x, float y, int width, int height,
                       unsigned char* out) {
  VL_REQUIRE(img && out && width >= 1 && height >= 1, "img %p out %p size %dx%d",
             (const void*)img, (void*)out, width, height);
  const CellAxis ax = cellAxis(x, width), ay = cellAxis(y, height);
  const CellWeights w = cellWeights(ax, ay);
  // Widened before multiplying, so that the offset of a large image does not overflow int where
  // long is wider.
  const long row0 = static_cast<long>(ay.first) * width, row1 = static_cast<long>(ay.second) * width;
  // Row and column are added as pixel counts first and then scaled by the three bytes of a pixel.
  const unsigned char* tl = img + (row0 + ax.first) * 3;
  const unsigned char* tr = img + (row0 + ax.second) * 3;
  const unsigned char* bl = img + (row1 + ax.first) * 3;
  const unsigned char* br = img + (row1 + ax.second) * 3;
  blendRGB(w, tl, tr, bl, br, out);
}

// Blends all four bytes of a pixel in the same way, whatever their channel order, and agrees with
// cal_getInterpoUIGrid at equal coordinates.
uint32_t cal_getInterpoUI(const uint32_t* img, float x, float y, int width, int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (const void*)img, width, height);
  const CellAxis ax = cellAxis(x, width), ay = cellAxis(y, height);
  const CellWeights w = cellWeights(ax, ay);
  const long row0 = static_cast<long>(ay.first) * width, row1 = static_cast<long>(ay.second) * width;
  const uint32_t tl = img[row0 + ax.first], tr = img[row0 + ax.second];
  const uint32_t bl = img[row1 + ax.first], br = img[row1 + ax.second];
  return blendWords(w, tl, tr, bl, br);
}

void cal_getInterpoRGBGrid(const unsigned char* img, int width, int height, const float* xs, int nx, const float* ys,
                           int ny, uint32_t* out, long rowStride) {
  VL_REQUIRE(img && out && width >= 1 && height >= 1, "img %p out %p size %dx%d", (const void*)img, (void*)out, width,
             height);
  // These lists own the cells that GridCells only points to, so they must outlive the sampling
  // call.
  const std::vector<CellAxis> ax = gridAxes(xs, nx, width), ay = gridAxes(ys, ny, height);
  const GridCells cells{ax.data(), nx, ay.data(), ny, out, rowStride};
  const RGBRows rows{img, width, img + static_cast<long>(width) * height * 3};
#if defined(__x86_64__) || defined(__i386__)
  // Either path writes the same words; the choice affects only the speed.
  if (cal_wideLanesInUse()) return rgbGridWide(rows, cells);
#endif
  sampleGrid(cells, rows, BlendWords{});
}

void cal_getInterpoUIGrid(const uint32_t* img, int width, int height, const float* xs, int nx, const float* ys, int ny,
                          uint32_t* out, long rowStride) {
  VL_REQUIRE(img && out && width >= 1 && height >= 1, "img %p out %p size %dx%d", (const void*)img, (void*)out, width,
             height);
  const std::vector<CellAxis> ax = gridAxes(xs, nx, width), ay = gridAxes(ys, ny, height);
  const GridCells cells{ax.data(), nx, ay.data(), ny, out, rowStride};
#if defined(__x86_64__) || defined(__i386__)
  if (cal_wideLanesInUse()) return wordGridWide(img, width, cells);
#endif
  sampleGrid(cells, WordRows{img, width}, BlendWords{});
}

// The scalar reference for the point samplers: their vector steps repeat these operations in this
// order. Its float weights add up to 1 apart from rounding, so unlike the 8-bit samplers it does
// not darken the result.
float cal_interpo(const unsigned char* img, float x, float y, int width, int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (const void*)img, width, height);
  // The next index is limited too, so the last column or row is blended with itself.
  const int ix = clampIndex(truncatedPixel(x), width), ix1 = clampIndex(ix + 1, width);
  const int iy = clampIndex(truncatedPixel(y), height), iy1 = clampIndex(iy + 1, height);
  float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
  fx = fx < 0.0f ? 0.0f : (fx > 1.0f ? 1.0f : fx);
  fy = fy < 0.0f ? 0.0f : (fy > 1.0f ? 1.0f : fy);
  const long r0 = static_cast<long>(iy) * width, r1 = static_cast<long>(iy1) * width;
  // With fx 0.25, fy 0.5 and pixels 0, 100 over 100, 200, the rows give 25 and 125 and the result
  // is 75.
  return (1.0f - fy) * ((1.0f - fx) * img[r0 + ix] + fx * img[r0 + ix1]) +
         fy * ((1.0f - fx) * img[r1 + ix] + fx * img[r1 + ix1]);
}

void cal_interpoPoints(const unsigned char* img, int width, int height, const float* points, int n, float scale,
                       float* out) {
  VL_REQUIRE(img && width >= 1 && height >= 1 && n >= 0, "img %p size %dx%d n %d", (const void*)img, width, height, n);
  // Carried through the stages: eight points a step, then four, then single points, each starting
  // where the one before stopped.
  int i = 0;
#ifdef __SSE2__
  // Indexes limited before the truncation toward zero give the clamped
  // truncation (NaN reads 0, as in cal_interpo); row * width + column stays
  // below 2^24, so it is exact in floats.
  if (width >= 2 && width <= 32767 && static_cast<long>(width) * height <= (1L << 24)) {
#if defined(__x86_64__) || defined(__i386__)
    // The extra test meets the four-pixel minimum of interpoPoints8; a smaller image, such as 2 x
    // 1, starts with the four-point step.
    if (cal_wideLanesInUse() && static_cast<long>(width) * height >= 4)
      i = interpoPoints8(img, width, height, points, n, scale, out);
#endif
    const __m128 vs = _mm_set1_ps(scale), zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    const __m128 lastX = _mm_set1_ps(static_cast<float>(width - 1)), lastY = _mm_set1_ps(static_cast<float>(height - 1));
    const __m128 fw = _mm_set1_ps(static_cast<float>(width));
    const __m128i lastYi = _mm_set1_epi32(height - 1), lastXi2 = _mm_set1_epi32(width - 2);
    const __m128i byte = _mm_set1_epi32(255);
    auto fraction = [&](__m128 f) {
      const __m128 below = _mm_cmplt_ps(f, zero), above = _mm_cmpgt_ps(f, one);
      return _mm_or_ps(_mm_andnot_ps(_mm_or_ps(below, above), f), _mm_and_ps(above, one));
    };
    for (; i + 4 <= n; i += 4) {
      // Each load holds two points as x, y, x, y. The shuffles below gather the even places into x
      // and the odd ones into y, keeping the point order.
      const __m128 p0 = _mm_loadu_ps(points + 2 * i), p1 = _mm_loadu_ps(points + 2 * i + 4);
      const __m128 x = _mm_mul_ps(vs, _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(2, 0, 2, 0)));
      const __m128 y = _mm_mul_ps(vs, _mm_shuffle_ps(p0, p1, _MM_SHUFFLE(3, 1, 3, 1)));
      const __m128i ix = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(x, zero), lastX));
      const __m128i iy = _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(y, zero), lastY));
      // The comparison is -1 where a next row exists, so subtracting it moves one row down and
      // leaves the last row in place.
      const __m128i iy1 = _mm_sub_epi32(iy, _mm_cmplt_epi32(iy, lastYi));
      const __m128 fx = fraction(_mm_sub_ps(x, _mm_cvtepi32_ps(ix))), fy = fraction(_mm_sub_ps(y, _mm_cvtepi32_ps(iy)));
      // Both pixels of a cell row in one 16-bit read at column
      // min(ix, width - 2): the low byte is column ix, the high byte
      // ix + 1, or on the last column that column for both.
      const __m128i column = _mm_min_epi16(ix, lastXi2);
      const __m128i inside = _mm_cmpeq_epi32(ix, column);
      const __m128 c = _mm_cvtepi32_ps(column);
      alignas(16) int at[2][4];
      // SSE2 also lacks a 32-bit low multiply, so the offset is computed in floats and converted
      // back without loss.
      _mm_store_si128(reinterpret_cast<__m128i*>(at[0]), _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(iy), fw), c)));
      _mm_store_si128(reinterpret_cast<__m128i*>(at[1]), _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(iy1), fw), c)));
      auto pair = [&](int index) {
        uint16_t v;
        // A two-byte copy works at odd addresses, and little-endian order puts the left pixel in
        // the low byte.
        std::memcpy(&v, img + index, sizeof v);
        return static_cast<int>(v);
      };
      __m128 v[4];
      for (int r = 0; r < 2; ++r) {
        const __m128i w = _mm_setr_epi32(pair(at[r][0]), pair(at[r][1]), pair(at[r][2]), pair(at[r][3]));
        const __m128i right = _mm_srli_epi32(w, 8);
        // Selects by mask, as SSE2 has no blend instruction: the low byte where the column was not
        // moved, else the high byte.
        v[2 * r] = _mm_cvtepi32_ps(_mm_or_si128(_mm_and_si128(inside, _mm_and_si128(w, byte)), _mm_andnot_si128(inside, right)));
        v[2 * r + 1] = _mm_cvtepi32_ps(right);
      }
      const __m128 gx = _mm_sub_ps(one, fx), gy = _mm_sub_ps(one, fy);
      const __m128 top = _mm_add_ps(_mm_mul_ps(gx, v[0]), _mm_mul_ps(fx, v[1]));
      const __m128 bottom = _mm_add_ps(_mm_mul_ps(gx, v[2]), _mm_mul_ps(fx, v[3]));
      _mm_storeu_ps(out + i, _mm_add_ps(_mm_mul_ps(gy, top), _mm_mul_ps(fy, bottom)));
    }
  }
#endif
  // Takes the last points that do not fill a step, or all of them when the image is one pixel wide
  // or beyond the size limits.
  for (; i < n; ++i) out[i] = cal_interpo(img, scale * points[2 * i], scale * points[2 * i + 1], width, height);
}

// Stores each pixel's 2 x 2 neighbourhood in one word, so that cal_interpoCellPoints reads memory
// once per point. The table takes four times the image's bytes and must be rebuilt when the image
// changes.
void cal_bilinearCells(const unsigned char* img, int width, int height, uint32_t* cells) {
  VL_REQUIRE(img && cells && width >= 1 && height >= 1, "img %p cells %p size %dx%d", (const void*)img, (void*)cells,
             width, height);
  for (int r = 0; r < height; ++r) {
    const unsigned char* r0 = img + static_cast<long>(r) * width;
    const unsigned char* r1 = img + static_cast<long>(clampIndex(r + 1, height)) * width;
    uint32_t* row = cells + static_cast<long>(r) * width;
    for (int c = 0; c < width; ++c) {
      const int c1 = clampIndex(c + 1, width);
      // For the 2 x 2 image 1, 2 over 3, 4, cell 0 is 0x04030201 and cell 1, on the last column,
      // is 0x04040202.
      row[c] = static_cast<uint32_t>(r0[c]) | static_cast<uint32_t>(r0[c1]) << 8 | static_cast<uint32_t>(r1[c]) << 16 |
               static_cast<uint32_t>(r1[c1]) << 24;
    }
  }
}

// Uses the index, fraction and blend steps of cal_interpo, so for cells built from an image by
// cal_bilinearCells it follows the same arithmetic as cal_interpoPoints on that image.
void cal_interpoCellPoints(const uint32_t* cells, int width, int height, const float* points, int n, float scale,
                           float* out) {
  VL_REQUIRE(cells && width >= 1 && height >= 1 && n >= 0, "cells %p size %dx%d n %d", (const void*)cells, width,
             height, n);
  int i = 0;
#if defined(__x86_64__) || defined(__i386__)
  // Unlike interpoPoints8 this has no minimum size: each read is one whole word at an index
  // already limited to the image.
  if (cal_wideLanesInUse() && static_cast<long>(width) * height <= (1L << 24))
    i = interpoCellPoints8(cells, width, height, points, n, scale, out);
#endif
  for (; i < n; ++i) {
    const float x = scale * points[2 * i], y = scale * points[2 * i + 1];
    const int ix = clampIndex(truncatedPixel(x), width), iy = clampIndex(truncatedPixel(y), height);
    float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    fx = fx < 0.0f ? 0.0f : (fx > 1.0f ? 1.0f : fx);
    fy = fy < 0.0f ? 0.0f : (fy > 1.0f ? 1.0f : fy);
    const uint32_t cell = cells[static_cast<long>(iy) * width + ix];
    const float v00 = static_cast<float>(cell & 255), v01 = static_cast<float>((cell >> 8) & 255);
    const float v10 = static_cast<float>((cell >> 16) & 255), v11 = static_cast<float>(cell >> 24);
    out[i] = (1.0f - fy) * ((1.0f - fx) * v00 + fx * v01) + fy * ((1.0f - fx) * v10 + fx * v11);
  }
}

// The coordinates are sixteenths of a pixel, so x = 24 is column 1 with fraction 8. They are
// unsigned, so only the upper ends need limiting.
int ccal_interpo4(const unsigned char* img, unsigned x, unsigned y, int width, int height) {
  VL_REQUIRE(img && width >= 1 && height >= 1, "img %p size %dx%d", (const void*)img, width, height);
  const unsigned lastX = static_cast<unsigned>(width - 1), lastY = static_cast<unsigned>(height - 1);
  unsigned ix = x >> 4, iy = y >> 4;
  if (ix > lastX) ix = lastX;
  if (iy > lastY) iy = lastY;
  // At or past the last column both indexes are equal, so the fraction left over from x no longer
  // affects the result.
  const unsigned ix1 = ix + 1 > lastX ? lastX : ix + 1;
  const unsigned iy1 = iy + 1 > lastY ? lastY : iy + 1;
  const int fx = static_cast<int>(x & 15), fy = static_cast<int>(y & 15);
  const long r0 = static_cast<long>(iy) * width, r1 = static_cast<long>(iy1) * width;
  // The weights add up to 256, so a flat area keeps its level. With x = 24, y = 0 and pixels 100
  // and 200 in columns 1 and 2, s is 16 * (800 + 1600) = 38400 and the result 150.
  const int s = (16 - fy) * ((16 - fx) * img[r0 + ix] + fx * img[r0 + ix1]) +
                fy * (fx * img[r1 + ix1] + (16 - fx) * img[r1 + ix]);
  return (s >> 8) & 255;
}
