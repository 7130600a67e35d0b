// The disjoint-set forest of the graph segmentation: one element per pixel,
// whose root elements carry the region's size, colour sums and the counters
// of the piece-selection passes.
#pragma once

#include "facekit/analysis/image.h"

namespace velmora {

struct forest_element {
  int size;
  float sumR, sumG, sumB;
  unsigned char randomColour[3];
  int count0, count128, count255;  // region pixels by mask value
  int reserved[5];
  int counters[8];    // -1 at start; reset and used by the selection passes
  float measures[8];  // -1 at start; the first two reset by select_piece_2
};

class forest {
 public:
  // One element per pixel of the image (three cal_rand draws per pixel, in
  // pixel order); ok() is false when the elements cannot be allocated.
  explicit forest(const Image<rgb>* image);
  ~forest();
  forest(const forest&) = delete;
  forest& operator=(const forest&) = delete;

  bool ok() const { return elements != nullptr && links != nullptr; }
  // requires: 0 <= x < element count.   ensures: x's root; x now points at it.
  int find_root(int x);
  // requires: a and b distinct roots.   ensures: union by rank, sums added;
  //           returns the root of the joined region (a or b).
  int joint(int a, int b);
  // requires: 0 <= x < element count.   ensures: whether x is a root.
  bool is_root(int x) const { return links[x].parent == x; }
  int size(int root) const { return elements[root].size; }
  int num_sets() const { return regions; }
  int element_count() const { return count; }

  forest_element* elements = nullptr;

 private:
  // Parent and rank of every element, apart from the region data, so the
  // root walks read eight bytes an element rather than a whole element.
  struct link {
    int parent;
    int rank;
  };
  link* links = nullptr;
  int count = 0;
  int regions = 0;
};

}  // namespace velmora
