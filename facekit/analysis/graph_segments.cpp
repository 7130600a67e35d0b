// Segment records of a segmentation and the passes that change their
// characters (0 outside, 128 undecided, 255 face). Segments are read
// through a segment label image.
#include <cstdlib>
#include <vector>

#include "facekit/contract.h"
#include "facekit/analysis/graph.h"

namespace velmora {
namespace graph {

namespace {

// Also takes a half-built record: newSegment zeroes the struct first, so arrays not yet allocated
// are null and free ignores them.
void freeSegment(segment* s) {
  if (!s) return;
  std::free(s->r);
  std::free(s->g);
  std::free(s->b);
  std::free(s->x);
  std::free(s->y);
  std::free(s);
}

// The count argument only sizes the arrays. The record's own count stays 0 from calloc, because
// make_segments uses it as the fill position; character starts at 0 too.
segment* newSegment(int count, int root) {
  segment* s = static_cast<segment*>(std::calloc(1, sizeof(segment)));
  if (!s) return nullptr;
  const size_t n = static_cast<size_t>(count);
  s->r = static_cast<unsigned char*>(std::malloc(n));
  s->g = static_cast<unsigned char*>(std::malloc(n));
  s->b = static_cast<unsigned char*>(std::malloc(n));
  s->x = static_cast<int*>(std::malloc(n * sizeof(int)));
  s->y = static_cast<int*>(std::malloc(n * sizeof(int)));
  if (!s->r || !s->g || !s->b || !s->x || !s->y) {
    freeSegment(s);
    return nullptr;
  }
  s->root = root;
  return s;
}

// Needs a filled record with at least one pixel, since it divides by count. The means must be
// complete before the second loop can take deviations from them. The covariance divides by n, not
// n - 1: red values 10 and 20 give a mean of 15 and a variance of 25.
void computeStatistics(segment* s) {
  double sum[5] = {0, 0, 0, 0, 0};
  for (int i = 0; i < s->count; ++i) {
    sum[0] += s->r[i];
    sum[1] += s->g[i];
    sum[2] += s->b[i];
    sum[3] += s->x[i];
    sum[4] += s->y[i];
  }
  const double n = s->count;
  const double mean[3] = {sum[0] / n, sum[1] / n, sum[2] / n};
  s->meanR = static_cast<float>(mean[0]);
  s->meanG = static_cast<float>(mean[1]);
  s->meanB = static_cast<float>(mean[2]);
  s->meanX = static_cast<float>(sum[3] / n);
  s->meanY = static_cast<float>(sum[4] / n);
  double cov[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
  for (int i = 0; i < s->count; ++i) {
    const double d[3] = {s->r[i] - mean[0], s->g[i] - mean[1], s->b[i] - mean[2]};
    for (int a = 0; a < 3; ++a) {
      for (int b = 0; b < 3; ++b) cov[3 * a + b] += d[a] * d[b];
    }
  }
  for (int i = 0; i < 9; ++i) s->covariance[i] = static_cast<float>(cov[i] / n);
}

int colourBin(float mean) {
  // Sixteen bins of width 16 per channel: 127.9 truncates to 127 and falls in bin 7, 128 in bin 8.
  // The clamp keeps the result within the table.
  const int v = static_cast<int>(mean) >> 4;
  return v < 0 ? 0 : (v > 15 ? 15 : v);
}

int binIndex(const segment* s) {
  // Means of (200, 120, 40) fall in bins 12, 7 and 2, giving (12 * 16 + 7) * 16 + 2 = 3186 of
  // 4096. faceColourHistogram spells out the same formula, so the two must change together.
  return (colourBin(s->meanR) * 16 + colourBin(s->meanG)) * 16 + colourBin(s->meanB);
}

// Histogram of the face segments (character 255) whose centroid row lies
// in ya..yb, optionally also counting the six neighbouring bins.
std::vector<int> faceColourHistogram(int ya, int yb, int count, segment** segments, bool neighbours) {
  std::vector<int> bins(16 * 16 * 16, 0);
  for (int i = 0; i < count; ++i) {
    const segment* s = segments[i];
    // The centroid row is truncated, so 9.9 counts as row 9; both ends of the range are inclusive.
    const int row = static_cast<int>(s->meanY);
    if (s->character != 255 || row < ya || row > yb) continue;
    const int r = colourBin(s->meanR), g = colourBin(s->meanG), b = colourBin(s->meanB);
    bins[static_cast<size_t>((r * 16 + g) * 16 + b)]++;
    if (!neighbours) continue;
    const int steps[6][3] = {{-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}};
    for (const auto& d : steps) {
      const int nr = r + d[0], ng = g + d[1], nb = b + d[2];
      // Each axis is checked on its own, because a blue bin of 16 would otherwise land in the next
      // green bin instead of outside the table.
      if (nr < 0 || nr > 15 || ng < 0 || ng > 15 || nb < 0 || nb > 15) continue;
      bins[static_cast<size_t>((nr * 16 + ng) * 16 + nb)]++;
    }
  }
  return bins;
}

// Only undecided segments change. The bins are complete before this runs, so a segment raised to
// 255 here does not influence the ones after it in the same call.
void applyColourHistogram(int mode, int yc, int yd, int count, segment** segments, const std::vector<int>& bins) {
  for (int i = 0; i < count; ++i) {
    segment* s = segments[i];
    const int row = static_cast<int>(s->meanY);
    if (s->character != 128 || row < yc || row > yd) continue;
    const bool seen = bins[static_cast<size_t>(binIndex(s))] != 0;
    if (mode < 0 && !seen) s->character = 0;
    if (mode >= 0 && seen) s->character = 255;
  }
}

}  // namespace

// Works in two passes over the pixels: the first numbers the roots and counts their pixels, the
// second fills arrays allocated to exactly those sizes. Indices follow the scan order in which
// regions first appear, so segment 0 holds pixel 0. The forest must be the one built for an image
// of this size.
int make_segments(const Image<rgb>* image, forest* f, segment*** out, int* labels, int width, int height) {
  VL_REQUIRE(image && f && out && labels && image->width() == width && image->height() == height,
             "image %p forest %p labels %p size %dx%d", (const void*)image, (void*)f, (void*)labels, width, height);
  *out = nullptr;
  const int pixels = width * height;
  std::vector<int> indexOfRoot(static_cast<size_t>(pixels), -1);
  std::vector<int> counts, roots;
  for (int p = 0; p < pixels; ++p) {
    const int root = f->find_root(p);
    // Roots are themselves pixel indices, so a table with one slot per pixel covers them; -1 marks
    // a root not met yet.
    int& index = indexOfRoot[static_cast<size_t>(root)];
    if (index < 0) {
      index = static_cast<int>(counts.size());
      counts.push_back(0);
      roots.push_back(root);
    }
    counts[static_cast<size_t>(index)]++;
  }
  const int n = static_cast<int>(counts.size());
  // An empty image still asks for one slot, since calloc of zero elements may return null and
  // would look like a failure.
  segment** segments = static_cast<segment**>(std::calloc(static_cast<size_t>(n > 0 ? n : 1), sizeof(segment*)));
  if (!segments) return 0;
  for (int i = 0; i < n; ++i) {
    segments[i] = newSegment(counts[static_cast<size_t>(i)], roots[static_cast<size_t>(i)]);
    if (!segments[i]) {
      // Frees just the i records already built. Labels are written only after all allocations
      // succeed, so they are untouched on this path.
      close_segments(&segments, i);
      return 0;
    }
  }
  for (int p = 0; p < pixels; ++p) {
    const int index = indexOfRoot[static_cast<size_t>(f->find_root(p))];
    segment* s = segments[index];
    labels[p] = index;
    const rgb c = image->data[p];
    // The record's count is the write position and ends equal to the size counted in the first
    // pass. Pixel 23 of an image 10 wide is stored as x 3, y 2.
    s->r[s->count] = c.r;
    s->g[s->count] = c.g;
    s->b[s->count] = c.b;
    s->x[s->count] = p % width;
    s->y[s->count] = p / width;
    s->count++;
  }
  for (int i = 0; i < n; ++i) computeStatistics(segments[i]);
  *out = segments;
  return n;
}

// Takes the address of the caller's pointer so it can be set to null, which makes a second call do
// nothing. The count must be the one make_segments returned, or records leak or are read past the
// end.
void close_segments(segment*** segments, int count) {
  if (!segments || !*segments) return;
  for (int i = 0; i < count; ++i) freeSegment((*segments)[i]);
  std::free(*segments);
  *segments = nullptr;
}

void update_segment_character(int width, int height, const unsigned char* mask, const int* labels, int count,
                              segment** segments) {
  VL_REQUIRE(mask && labels && (segments || count == 0), "mask %p labels %p", (const void*)mask,
             (const void*)labels);
  for (int p = 0; p < width * height; ++p) {
    // Later pixels overwrite earlier ones, and a segment with no pixel in the labels keeps its
    // character.
    if (labels[p] >= 0 && labels[p] < count) segments[labels[p]]->character = mask[p];
  }
}

void modify_segment_character0(int mode, int ya, int yb, int yc, int yd, int count, segment** segments) {
  applyColourHistogram(mode, yc, yd, count, segments, faceColourHistogram(ya, yb, count, segments, false));
}

void modify_segment_character1(int mode, int ya, int yb, int yc, int yd, int count, segment** segments) {
  // A face segment in bin (12, 7, 2) also marks (11, 7, 2) and (12, 8, 2), for example, but not
  // the diagonal (13, 8, 2), so slightly different colours still match.
  applyColourHistogram(mode, yc, yd, count, segments, faceColourHistogram(ya, yb, count, segments, true));
}

// Characters change in place, so a segment switched early counts with its new character for those
// after it. The result therefore depends on the segment order.
void erase_segment_isolation(int mode, int count, segment** segments, const int* labels, int width, int height) {
  VL_REQUIRE(labels && (segments || count == 0), "labels %p", (const void*)labels);
  for (int i = 0; i < count; ++i) {
    segment* s = segments[i];
    if ((mode == 0 && s->character == 0) || (mode == 1 && s->character == 255)) continue;
    int k = 0, z = 0, f = 0;
    for (int j = 0; j < s->count; ++j) {
      const int x = s->x[j], y = s->y[j];
      const int nx[4] = {x - 1, x + 1, x, x};
      const int ny[4] = {y, y, y - 1, y + 1};
      for (int d = 0; d < 4; ++d) {
        if (nx[d] < 0 || nx[d] >= width || ny[d] < 0 || ny[d] >= height) continue;
        const int other = labels[ny[d] * width + nx[d]];
        // Skips contacts within the segment. The rest are counted per pixel side, so a neighbour
        // along a border of five pixels weighs five.
        if (other == i || other < 0 || other >= count) continue;
        ++k;
        if (segments[other]->character == 0) ++z;
        if (segments[other]->character == 255) ++f;
      }
    }
    if (k == 0) continue;
    // Undecided neighbours add to k but to neither z nor f, so they hold a change back: 8 face
    // contacts of 10 switch the segment, 7 do not. The segment's own character need not be 128; an
    // outside segment enclosed by face turns to 255 as well.
    if (mode != 0 && static_cast<float>(f) / k > 0.7f && s->character != 255) s->character = 255;
    if (mode == 0 && static_cast<float>(z) / k > 0.7f && s->character != 0) s->character = 0;
  }
}

}  // namespace graph
}  // namespace velmora
