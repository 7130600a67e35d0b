// Piece selection: the passes that decide, region by region, whether a
// region of the segmentation belongs to the face. They read the forest's
// roots through a root label image and keep their counts in the roots.
#include <cmath>
#include <cstring>

#include "facekit/contract.h"
#include "facekit/analysis/graph.h"

namespace velmora {
namespace graph {

namespace {

// Counters of find_isolation0 (element fields 16..18).
constexpr int kOutsideNeighbours = 0;
constexpr int kUndecidedNeighbours = 1;
constexpr int kFaceNeighbours = 2;
// Counters of select_piece_2 (element fields 16..19).
constexpr int kOutsideSide = 0;
constexpr int kFaceSide = 1;
constexpr int kOutsideNear = 2;
constexpr int kFaceNear = 3;

// Both later passes skip pixels whose label fails this test, so a label image with out-of-range
// entries never indexes past the elements.
bool validRoot(const forest* f, int label) { return label >= 0 && label < f->element_count(); }

// Clears the first `counters` counters and the first `measures` measures of every element, roots
// or not. find_isolation0 and select_piece_2 use the same slots, so each pass wipes the counts the
// other left; read them before running the next pass.
void resetCounters(forest* f, int counters, int measures) {
  for (int i = 0; i < f->element_count(); ++i) {
    for (int c = 0; c < counters; ++c) f->elements[i].counters[c] = 0;
    for (int m = 0; m < measures; ++m) f->elements[i].measures[m] = 0.0f;
  }
}

// The 4-neighbours of (x, y) inside the image, in the order left, right,
// above, below; returns their count.
int neighbours(int x, int y, int width, int height, int out[4]) {
  // The order matters to select_piece_2, which takes the first decided neighbour it meets. A
  // corner pixel of a larger image yields two entries, an inner pixel four.
  int n = 0;
  if (x > 0) out[n++] = y * width + x - 1;
  if (x < width - 1) out[n++] = y * width + x + 1;
  if (y > 0) out[n++] = (y - 1) * width + x;
  if (y < height - 1) out[n++] = (y + 1) * width + x;
  return n;
}

}  // namespace

Image<rgb>* select_piece_1(const Image<rgb>* regionImage, const unsigned char* maskIn, unsigned char* maskOut,
                           int* rootLabels, forest* f) {
  VL_REQUIRE(regionImage && maskIn && maskOut && rootLabels && f && maskIn != maskOut, "image %p forest %p",
             (const void*)regionImage, (void*)f);
  // Pixel p is also forest element p, so the forest must have at least width * height elements or
  // find_root rejects the index.
  const int width = regionImage->width(), height = regionImage->height(), pixels = width * height;
  Image<rgb>* out = new Image<rgb>(width, height);
  if (!out->ok()) {
    delete out;
    return nullptr;
  }
  // Starting from zero lets the pass run again on the same forest with another mask.
  for (int i = 0; i < f->element_count(); ++i) f->elements[i].count0 = f->elements[i].count128 = f->elements[i].count255 = 0;
  for (int p = 0; p < pixels; ++p) {
    // Path compression inside find_root leaves the roots unchanged, so these labels stay valid
    // until two regions are joined.
    rootLabels[p] = f->find_root(p);
    forest_element& root = f->elements[rootLabels[p]];
    if (maskIn[p] == 0) root.count0++;
    else if (maskIn[p] == 128) root.count128++;
    else root.count255++;
  }
  for (int p = 0; p < pixels; ++p) {
    const forest_element& root = f->elements[rootLabels[p]];
    // Undecided pixels have no part in the ratio: one face pixel among 500 undecided ones turns
    // the whole region to 255. With 10 face pixels, 3 outside pixels give 0.3 and 255, while 4
    // give 0.4 and 0. A region with outside pixels but no face pixel also gets 0, and face >= 1 is
    // tested before the division.
    const int z = root.count0, face = root.count255;
    unsigned char v = 0;
    if (face == 0 && z == 0) v = 128;
    else if (face >= 1 && (z == 0 || static_cast<float>(z) / static_cast<float>(face) <= 0.3f)) v = 255;
    maskOut[p] = v;
    if (v != 0) out->data[p] = regionImage->data[p];
  }
  return out;
}

int find_isolation0(int width, int height, const unsigned char* maskIn, unsigned char* maskOut,
                    const int* rootLabels, forest* f) {
  VL_REQUIRE(maskIn && maskOut && rootLabels && f, "forest %p", (void*)f);
  const int pixels = width * height;
  // maskOut may be the same buffer as maskIn. All counting ends before the first write, and the
  // last loop reads maskIn[p] before it writes maskOut[p].
  if (maskOut != maskIn) std::memcpy(maskOut, maskIn, static_cast<size_t>(pixels));
  resetCounters(f, 3, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int p = y * width + x;
      if (maskIn[p] != 128 || !validRoot(f, rootLabels[p])) continue;
      int* counters = f->elements[rootLabels[p]].counters;
      int around[4];
      const int n = neighbours(x, y, width, height, around);
      for (int i = 0; i < n; ++i) {
        const int q = around[i];
        // The division maps 0 to 0, 128 to 1 and 255 to 2.
        const int cls = maskIn[q] / 127;
        if (cls == 0) counters[kOutsideNeighbours]++;
        else if (cls == 2) counters[kFaceNeighbours]++;
        else if (rootLabels[q] != rootLabels[p]) counters[kUndecidedNeighbours]++;
      }
    }
  }
  for (int p = 0; p < pixels; ++p) {
    if (maskIn[p] != 128 || !validRoot(f, rootLabels[p])) continue;
    const int* c = f->elements[rootLabels[p]].counters;
    const int total = c[kOutsideNeighbours] + c[kUndecidedNeighbours] + c[kFaceNeighbours];
    // No contact was counted, as when one undecided region fills the image; it keeps its value and
    // the division by zero is avoided.
    if (total == 0) continue;
    // With 8 face, 1 outside and 1 undecided contact the share is 0.8 and the region becomes 255;
    // exactly 7 of 10 is not enough. Every pixel of a region reads the same counters, so the
    // region switches as a whole.
    if (static_cast<float>(c[kFaceNeighbours]) / total > 0.7f) maskOut[p] = 255;
    else if (static_cast<float>(c[kOutsideNeighbours]) / total > 0.7f) maskOut[p] = 0;
  }
  return 0;
}

int select_piece_2(int width, int height, float distance, const Image<rgb>* image, const unsigned char* maskIn,
                   unsigned char* maskOut, const int* rootLabels, forest* f) {
  VL_REQUIRE(image && maskIn && maskOut && rootLabels && f, "forest %p", (void*)f);
  const int pixels = width * height;
  if (maskOut != maskIn) std::memcpy(maskOut, maskIn, static_cast<size_t>(pixels));
  resetCounters(f, 4, 2);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int p = y * width + x;
      if (maskIn[p] != 128 || !validRoot(f, rootLabels[p])) continue;
      int around[4];
      const int n = neighbours(x, y, width, height, around);
      // Each undecided pixel adds at most one contact, from its first decided neighbour, even when
      // others are of a different class.
      int decided = -1;
      for (int i = 0; i < n && decided < 0; ++i) {
        if (maskIn[around[i]] != 128) decided = around[i];
      }
      if (decided < 0) continue;
      forest_element& root = f->elements[rootLabels[p]];
      const rgb c = image->data[decided];
      // The sums are kept up to date only in root elements, so the label must be a root for this
      // to be the region's mean. A mean of (100, 100, 100) against a neighbour of (103, 104, 100)
      // gives a distance of 5.
      const float dr = root.sumR / root.size - c.r, dg = root.sumG / root.size - c.g, db = root.sumB / root.size - c.b;
      const float d = std::sqrt(dr * dr + dg * dg + db * db);
      if (maskIn[decided] == 0) {
        root.counters[kOutsideSide]++;
        if (d < distance) root.counters[kOutsideNear]++;
      } else if (maskIn[decided] == 255) {
        root.counters[kFaceSide]++;
        if (d < distance) root.counters[kFaceNear]++;
      }
    }
  }
  return 0;
}

}  // namespace graph
}  // namespace velmora
