// Graph segmentation of a colour image: 8-neighbour edges weighted by the
// colour distance, merged in ascending order while the edge is no heavier
// than either region's internal difference plus k / size; no smoothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "facekit/contract.h"
#include "facekit/analysis/graph.h"

namespace velmora {
namespace graph {

namespace {

float colourDistance(const Image<float>* planes, int a, int b) {
  float sum = 0.0f;
  for (int c = 0; c < 3; ++c) {
    const float d = planes[c].data[a] - planes[c].data[b];
    sum += d * d;
  }
  return std::sqrt(sum);
}

// Every pair of 8-neighbours once: right, down, down-right, up-right.
int buildEdges(const Image<float>* planes, int width, int height, edge* edges) {
  int n = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int p = y * width + x;
      auto join = [&](int q) { edges[n++] = {colourDistance(planes, p, q), p, q}; };
      if (x < width - 1) join(p + 1);
      if (y < height - 1) join(p + width);
      if (x < width - 1 && y < height - 1) join(p + width + 1);
      if (x < width - 1 && y > 0) join(p - width + 1);
    }
  }
  return n;
}

// Joins every edge's two regions, in edge order, while one of them is
// smaller than minSize. Regions only grow, so once none is small no edge
// joins again; and below a minimum of 2 a small region is a lone pixel that
// is its own root, so an edge with neither end such a pixel is passed over
// without looking up its roots.
void mergeSmallRegions(forest* f, int edgeCount, const edge* edges, int minSize) {
  int small = 0;
  for (int x = 0; x < f->element_count(); ++x) small += f->is_root(x) && f->size(x) < minSize;
  auto lonePixel = [f](int x) { return f->is_root(x) && f->size(x) == 1; };
  for (int i = 0; i < edgeCount && small > 0; ++i) {
    if (minSize <= 2 && !lonePixel(edges[i].a) && !lonePixel(edges[i].b)) continue;
    const int a = f->find_root(edges[i].a), b = f->find_root(edges[i].b);
    const int smallEnds = (f->size(a) < minSize) + (f->size(b) < minSize);
    if (a == b || smallEnds == 0) continue;
    small -= smallEnds - (f->size(f->joint(a, b)) < minSize);
  }
}

Image<rgb>* meanColourImage(forest* f, int width, int height) {
  Image<rgb>* out = new Image<rgb>(width, height);
  if (!out->ok()) {
    delete out;
    return nullptr;
  }
  for (int p = 0; p < width * height; ++p) {
    const forest_element& r = f->elements[f->find_root(p)];
    out->data[p] = {static_cast<unsigned char>(r.sumR / r.size), static_cast<unsigned char>(r.sumG / r.size),
                    static_cast<unsigned char>(r.sumB / r.size)};
  }
  return out;
}

}  // namespace

forest* segment_graph(const Image<rgb>* image, int edgeCount, edge* edges, float k) {
  VL_REQUIRE(image && (edges || edgeCount == 0), "image %p edges %p count %d", (const void*)image, (void*)edges,
             edgeCount);
  sortEdgesByWeight(edges, edgeCount);
  forest* f = new forest(image);
  if (!f->ok()) {
    delete f;
    return nullptr;
  }
  std::vector<float> threshold(static_cast<size_t>(f->element_count()), k);
  for (int i = 0; i < edgeCount; ++i) {
    const edge& e = edges[i];
    int a = f->find_root(e.a);
    const int b = f->find_root(e.b);
    if (a == b || e.weight > threshold[a] || e.weight > threshold[b]) continue;
    a = f->joint(a, b);
    threshold[a] = e.weight + k / static_cast<float>(f->size(a));
  }
  return f;
}

Image<rgb>* segment_image(const Image<rgb>* image, float sigma, float k, int minSize, int* regionCount,
                          forest** forestOut) {
  (void)sigma;
  VL_REQUIRE(image && regionCount && forestOut, "image %p", (const void*)image);
  const int width = image->width(), height = image->height();
  Image<float> planes[3] = {Image<float>(width, height), Image<float>(width, height), Image<float>(width, height)};
  for (const Image<float>& plane : planes) {
    if (!plane.ok()) return nullptr;
  }
  const int pixels = width * height;
  for (int p = 0; p < pixels; ++p) {
    planes[0].data[p] = image->data[p].r;
    planes[1].data[p] = image->data[p].g;
    planes[2].data[p] = image->data[p].b;
  }
  // Left unfilled: buildEdges writes every edge that is read.
  std::unique_ptr<edge[]> edges(new edge[static_cast<size_t>(pixels) * 4]);
  const int edgeCount = buildEdges(planes, width, height, edges.get());
  forest* f = segment_graph(image, edgeCount, edges.get(), k);
  if (!f) return nullptr;
  mergeSmallRegions(f, edgeCount, edges.get(), minSize);
  Image<rgb>* out = meanColourImage(f, width, height);
  if (!out) {
    delete f;
    return nullptr;
  }
  *regionCount = f->num_sets();
  *forestOut = f;
  return out;
}

}  // namespace graph
}  // namespace velmora
