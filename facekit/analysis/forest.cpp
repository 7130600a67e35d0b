// Disjoint-set forest over pixels, union by rank with path compression.
#include "facekit/analysis/forest.h"

#include <cstdlib>

#include "facekit/analysis/cal/cal_random.h"
#include "facekit/contract.h"

namespace velmora {

forest::forest(const Image<rgb>* image) {
  VL_REQUIRE(image, "image %p", (const void*)image);
  const int64_t pixels = static_cast<int64_t>(image->width()) * image->height();
  elements = static_cast<forest_element*>(std::malloc(sizeof(forest_element) * static_cast<size_t>(pixels > 0 ? pixels : 1)));
  if (!elements) return;
  count = regions = static_cast<int>(pixels);
  for (int i = 0; i < count; ++i) {
    const rgb c = image->data[i];
    forest_element& e = elements[i];
    e.rank = 0;
    e.parent = i;
    e.size = 1;
    e.sumR = c.r;
    e.sumG = c.g;
    e.sumB = c.b;
    for (unsigned char& channel : e.randomColour) channel = static_cast<unsigned char>(cal_rand() & 255);
    e.count0 = e.count128 = e.count255 = 0;
    for (int& v : e.reserved) v = 0;
    for (int& v : e.counters) v = -1;
    for (float& v : e.measures) v = -1.0f;
  }
}

forest::~forest() { std::free(elements); }

int forest::find_root(int x) {
  VL_REQUIRE(x >= 0 && x < count, "x %d count %d", x, count);
  int root = x;
  while (elements[root].parent != root) root = elements[root].parent;
  // Every element on the way is pointed at the root: roots, ranks and sizes
  // stay as they are (only roots are joined), so every later find gives the
  // root it would have given, in fewer steps.
  while (elements[x].parent != root) {
    const int next = elements[x].parent;
    elements[x].parent = root;
    x = next;
  }
  return root;
}

void forest::joint(int a, int b) {
  VL_REQUIRE(a != b && a >= 0 && b >= 0 && a < count && b < count, "a %d b %d count %d", a, b, count);
  int survivor = b, joined = a;
  if (elements[a].rank > elements[b].rank) {
    survivor = a;
    joined = b;
  } else if (elements[a].rank == elements[b].rank) {
    elements[b].rank++;
  }
  forest_element& s = elements[survivor];
  const forest_element& j = elements[joined];
  elements[joined].parent = survivor;
  s.size += j.size;
  s.sumR += j.sumR;
  s.sumG += j.sumG;
  s.sumB += j.sumB;
  --regions;
}

}  // namespace velmora
