// Disjoint-set forest over pixels, union by rank with path compression.
#include "facekit/analysis/forest.h"

#include <cstdlib>

#include "facekit/analysis/cal/cal_random.h"
#include "facekit/contract.h"

namespace velmora {

forest::forest(const Image<rgb>* image) {
  VL_REQUIRE(image, "image %p", (const void*)image);
  const int64_t pixels = static_cast<int64_t>(image->width()) * image->height();
  const size_t slots = static_cast<size_t>(pixels > 0 ? pixels : 1);
  elements = static_cast<forest_element*>(std::malloc(sizeof(forest_element) * slots));
  links = static_cast<link*>(std::malloc(sizeof(link) * slots));
  if (!elements || !links) {
    std::free(elements);
    std::free(links);
    elements = nullptr;
    links = nullptr;
    return;
  }
  count = regions = static_cast<int>(pixels);
  for (int i = 0; i < count; ++i) {
    const rgb c = image->data[i];
    forest_element& e = elements[i];
    links[i] = {i, 0};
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

forest::~forest() {
  std::free(elements);
  std::free(links);
}

int forest::find_root(int x) {
  VL_REQUIRE(x >= 0 && x < count, "x %d count %d", x, count);
  int root = x;
  while (links[root].parent != root) root = links[root].parent;
  // Every element on the way is pointed at the root: roots, ranks and sizes
  // stay as they are (only roots are joined), so every later find gives the
  // root it would have given, in fewer steps.
  while (links[x].parent != root) {
    const int next = links[x].parent;
    links[x].parent = root;
    x = next;
  }
  return root;
}

int forest::joint(int a, int b) {
  VL_REQUIRE(a != b && a >= 0 && b >= 0 && a < count && b < count, "a %d b %d count %d", a, b, count);
  int survivor = b, joined = a;
  if (links[a].rank > links[b].rank) {
    survivor = a;
    joined = b;
  } else if (links[a].rank == links[b].rank) {
    links[b].rank++;
  }
  forest_element& s = elements[survivor];
  const forest_element& j = elements[joined];
  links[joined].parent = survivor;
  s.size += j.size;
  s.sumR += j.sumR;
  s.sumG += j.sumG;
  s.sumB += j.sumB;
  --regions;
  return survivor;
}

}  // namespace velmora
