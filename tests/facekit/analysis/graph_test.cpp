// Graph segmentation on small synthetic images, the segment records and
// the piece-selection passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "facekit/analysis/cal/cal_lanes.h"
#include "facekit/analysis/graph.h"

namespace {

using velmora::forest;
using velmora::Image;
using velmora::rgb;
using velmora::segment;
namespace graph = velmora::graph;

std::unique_ptr<Image<rgb>> image(int width, int height, rgb fill) {
  auto img = std::make_unique<Image<rgb>>(width, height);
  for (int i = 0; i < width * height; ++i) img->data[i] = fill;
  return img;
}

struct Segmentation {
  std::unique_ptr<Image<rgb>> regions;
  std::unique_ptr<forest> trees;
  int count = 0;
};

Segmentation segmentImage(const Image<rgb>& img, float k, int minSize) {
  Segmentation s;
  forest* f = nullptr;
  s.regions.reset(graph::segment_image(&img, 0.1f, k, minSize, &s.count, &f));
  s.trees.reset(f);
  return s;
}

bool sameColour(rgb a, rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

TEST(GraphSegment, UniformImageIsOneRegionOfItsOwnColour) {
  auto img = image(9, 7, {12, 34, 56});
  Segmentation s = segmentImage(*img, 70, 2);
  ASSERT_TRUE(s.regions);
  EXPECT_EQ(s.count, 1);
  for (int i = 0; i < 63; ++i) EXPECT_TRUE(sameColour(s.regions->data[i], img->data[i]));
}

TEST(GraphSegment, TwoHalvesDiagonalLinksAndSpecks) {
  auto halves = image(8, 6, {200, 10, 10});
  for (int y = 0; y < 6; ++y) {
    for (int x = 4; x < 8; ++x) halves->at(x, y) = {10, 10, 200};
  }
  Segmentation two = segmentImage(*halves, 35, 2);
  EXPECT_EQ(two.count, 2);
  EXPECT_TRUE(sameColour(two.regions->at(0, 0), {200, 10, 10}));
  EXPECT_TRUE(sameColour(two.regions->at(7, 5), {10, 10, 200}));

  // A checkerboard: same colours touch only across corners.
  auto checker = image(4, 4, {0, 0, 0});
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 4; ++x) {
      if ((x + y) % 2) checker->at(x, y) = {255, 255, 255};
    }
  }
  Segmentation diagonal = segmentImage(*checker, 10, 1);
  EXPECT_EQ(diagonal.count, 2);

  auto speck = image(6, 6, {90, 90, 90});
  speck->at(2, 3) = {250, 0, 0};
  EXPECT_EQ(segmentImage(*speck, 10, 1).count, 2);
  Segmentation merged = segmentImage(*speck, 10, 2);
  EXPECT_EQ(merged.count, 1);

  auto single = image(1, 1, {5, 6, 7});
  EXPECT_EQ(segmentImage(*single, 10, 2).count, 1);
  auto empty = image(0, 0, {0, 0, 0});
  EXPECT_EQ(segmentImage(*empty, 10, 2).count, 0);
}

// Random joins against a label per element relabelled on every join: the
// forest's roots split the elements the same way, sizes and sums follow.
TEST(Forest, RootsAndSumsMatchRelabellingOracle) {
  auto img = image(13, 11, {0, 0, 0});
  const int n = 13 * 11;
  for (int i = 0; i < n; ++i) img->data[i] = {static_cast<unsigned char>(i), static_cast<unsigned char>(3 * i), 7};
  forest f(img.get());
  ASSERT_TRUE(f.ok());
  std::vector<int> label(n);
  for (int i = 0; i < n; ++i) label[i] = i;
  std::mt19937 random(17);
  for (int step = 0; step < 400; ++step) {
    const int x = static_cast<int>(random() % n), y = static_cast<int>(random() % n);
    const int a = f.find_root(x), b = f.find_root(y);
    ASSERT_EQ(a == b, label[x] == label[y]) << "step " << step;
    if (a == b) continue;
    const int joined = f.joint(a, b);
    ASSERT_TRUE(joined == a || joined == b) << "step " << step;
    ASSERT_EQ(f.find_root(x), joined) << "step " << step;
    ASSERT_EQ(f.find_root(y), joined) << "step " << step;
    const int from = label[x];
    for (int& l : label) l = l == from ? label[y] : l;
  }
  for (int x = 0; x < n; ++x) {
    int members = 0;
    float sumG = 0.0f;
    for (int y = 0; y < n; ++y) {
      EXPECT_EQ(f.find_root(x) == f.find_root(y), label[x] == label[y]) << x << " " << y;
      if (label[y] == label[x]) {
        ++members;
        sumG += img->data[y].g;
      }
    }
    EXPECT_EQ(f.size(f.find_root(x)), members);
    EXPECT_FLOAT_EQ(f.elements[f.find_root(x)].sumG, sumG);
  }
}

// Weights that drive a median-of-three quicksort to its depth limit
// (McIlroy's adversary: values are fixed only when the sort compares them).
std::vector<float> adversaryWeights(int n) {
  std::vector<int> value(static_cast<size_t>(n), n), order(static_cast<size_t>(n));
  int solid = 0, candidate = 0;
  for (int i = 0; i < n; ++i) order[i] = i;
  std::sort(order.begin(), order.end(), [&](int a, int b) {
    if (value[a] == n && value[b] == n) value[a == candidate ? a : b] = solid++;
    if (value[a] == n) candidate = a;
    else if (value[b] == n) candidate = b;
    return value[a] < value[b];
  });
  return std::vector<float>(value.begin(), value.end());
}

// The edge sort leaves equal weights where std::sort over the edges leaves
// them, with the partition's wide scans and without: few distinct weights,
// runs already in order or reversed, one weight, every size around the
// insertion-sort cut, weights that reach the depth limit's heap sort, and
// weights the stand-ins cannot order (negative, infinite) sorted directly.
TEST(GraphSegment, EdgeSortKeepsStdSortsOrderAmongEqualWeights) {
  std::mt19937 random(9);
  enum Kind { kFewValues, kOrdered, kReversed, kOneValue, kAdversary, kNegative };
  struct Case {
    Kind kind;
    std::vector<int> counts;
  };
  const Case cases[] = {{kFewValues, {0, 1, 2, 15, 16, 17, 33, 1000, 65536}},
                        {kOrdered, {100, 5000}},
                        {kReversed, {100, 5000}},
                        {kOneValue, {17, 3000}},
                        {kAdversary, {64, 1000, 4096}},
                        {kNegative, {40, 1000}}};
  for (const bool wide : {false, true}) {
    cal_setWideLanes(wide);
    for (const Case& c : cases) {
      for (const int count : c.counts) {
        const std::vector<float> adversary = c.kind == kAdversary ? adversaryWeights(count) : std::vector<float>();
        std::vector<velmora::edge> edges(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
          float w = std::sqrt(static_cast<float>(random() % 7));
          if (c.kind == kOrdered) w = static_cast<float>(i / 3);
          if (c.kind == kReversed) w = static_cast<float>((count - i) / 3);
          if (c.kind == kOneValue) w = 2.0f;
          if (c.kind == kAdversary) w = std::floor(adversary[static_cast<size_t>(i)] / 2);
          if (c.kind == kNegative && i % 5 == 0) w = i % 10 ? -w : INFINITY;
          edges[i] = {w, i, static_cast<int>(random() % 100)};
        }
        std::vector<velmora::edge> want = edges;
        std::sort(want.begin(), want.end(), [](const velmora::edge& a, const velmora::edge& b) { return a.weight < b.weight; });
        velmora::graph::sortEdgesByWeight(edges.data(), count);
        for (int i = 0; i < count; ++i)
          ASSERT_TRUE(edges[i].a == want[i].a && edges[i].b == want[i].b)
              << "wide " << wide << " kind " << c.kind << " count " << count << " at " << i;
      }
    }
  }
  cal_setWideLanes(true);
}

// The whole segmentation against a plain one with a label per pixel,
// relabelled on every join and looked up for every edge of both passes:
// random images of few colour levels (equal weights, specks) at several k
// and minimum sizes give the same regions, count and colours.
TEST(GraphSegment, RegionsMatchRelabellingOracle) {
  std::mt19937 random(5);
  for (const int minSize : {1, 2, 3, 6}) {
    for (const float k : {0.0f, 20.0f, 150.0f}) {
      const int width = 17, height = 13, n = width * height;
      auto img = image(width, height, {0, 0, 0});
      for (int i = 0; i < n; ++i) {
        img->data[i] = {static_cast<unsigned char>(40 * (random() % 4)), static_cast<unsigned char>(60 * (random() % 3)),
                        static_cast<unsigned char>(random() % 2 ? 9 : 200)};
      }
      std::vector<velmora::edge> edges;
      auto distance = [&](int p, int q) {
        const rgb a = img->data[p], b = img->data[q];
        const float dr = float(a.r) - b.r, dg = float(a.g) - b.g, db = float(a.b) - b.b;
        return std::sqrt(dr * dr + dg * dg + db * db);
      };
      for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
          const int p = y * width + x;
          if (x < width - 1) edges.push_back({distance(p, p + 1), p, p + 1});
          if (y < height - 1) edges.push_back({distance(p, p + width), p, p + width});
          if (x < width - 1 && y < height - 1) edges.push_back({distance(p, p + width + 1), p, p + width + 1});
          if (x < width - 1 && y > 0) edges.push_back({distance(p, p - width + 1), p, p - width + 1});
        }
      }
      std::sort(edges.begin(), edges.end(), [](const velmora::edge& a, const velmora::edge& b) { return a.weight < b.weight; });
      std::vector<int> label(n), size(n, 1);
      std::vector<float> threshold(n, k);
      for (int i = 0; i < n; ++i) label[i] = i;
      auto join = [&](int a, int b) {
        for (int& l : label) l = l == b ? a : l;
        size[a] += size[b];
      };
      for (const velmora::edge& e : edges) {
        const int a = label[e.a], b = label[e.b];
        if (a == b || e.weight > threshold[a] || e.weight > threshold[b]) continue;
        join(a, b);
        threshold[a] = e.weight + k / static_cast<float>(size[a]);
      }
      for (const velmora::edge& e : edges) {
        const int a = label[e.a], b = label[e.b];
        if (a != b && (size[a] < minSize || size[b] < minSize)) join(a, b);
      }
      int regions = 0;
      for (int i = 0; i < n; ++i) regions += label[i] == i;

      Segmentation s = segmentImage(*img, k, minSize);
      ASSERT_TRUE(s.regions);
      SCOPED_TRACE(testing::Message() << "minSize " << minSize << " k " << k);
      EXPECT_EQ(s.count, regions);
      for (int p = 0; p < n; ++p) {
        int sumR = 0;
        for (int q = 0; q < n; ++q) {
          ASSERT_EQ(s.trees->find_root(p) == s.trees->find_root(q), label[p] == label[q]) << p << " " << q;
          if (label[q] == label[p]) sumR += img->data[q].r;
        }
        EXPECT_EQ(s.regions->data[p].r, static_cast<unsigned char>(static_cast<float>(sumR) / size[label[p]])) << p;
      }
    }
  }
}

TEST(GraphSegments, RecordsAndLastPixelCharacter) {
  auto halves = image(4, 2, {100, 0, 0});
  halves->at(2, 0) = halves->at(3, 0) = halves->at(2, 1) = halves->at(3, 1) = {0, 0, 100};
  Segmentation s = segmentImage(*halves, 10, 1);
  ASSERT_EQ(s.count, 2);
  std::vector<int> labels(8, -1);
  segment** segments = nullptr;
  const int n = graph::make_segments(halves.get(), s.trees.get(), &segments, labels.data(), 4, 2);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(labels, (std::vector<int>{0, 0, 1, 1, 0, 0, 1, 1}));
  EXPECT_EQ(segments[1]->count, 4);
  EXPECT_FLOAT_EQ(segments[1]->meanX, 2.5f);
  EXPECT_FLOAT_EQ(segments[1]->meanY, 0.5f);
  EXPECT_FLOAT_EQ(segments[1]->meanB, 100.0f);
  EXPECT_FLOAT_EQ(segments[1]->covariance[8], 0.0f);

  const unsigned char mask[8] = {255, 0, 0, 128, 0, 255, 255, 128};
  graph::update_segment_character(4, 2, mask, labels.data(), n, segments);
  EXPECT_EQ(segments[0]->character, 255);  // its last pixel is (1, 1)
  EXPECT_EQ(segments[1]->character, 128);  // and this one's (3, 1)
  graph::close_segments(&segments, n);
  EXPECT_EQ(segments, nullptr);
}

TEST(GraphPieces, SelectionRatioRules) {
  struct Case {
    const char* name;
    int face, outside, undecided;
    unsigned char expected;
  };
  const Case cases[] = {
      {"undecided only", 0, 0, 6, 128},  {"10 face, 3 outside", 10, 3, 2, 255},
      {"10 face, 4 outside", 10, 4, 2, 0}, {"face only", 3, 0, 4, 255},
      {"outside only", 0, 5, 1, 0},
  };
  for (const Case& c : cases) {
    const int n = c.face + c.outside + c.undecided;
    auto img = image(n, 1, {40, 80, 120});
    Segmentation s = segmentImage(*img, 10, 1);
    std::vector<unsigned char> in(n, 128), out(n, 7);
    for (int i = 0; i < c.face; ++i) in[i] = 255;
    for (int i = 0; i < c.outside; ++i) in[c.face + i] = 0;
    std::vector<int> roots(n, -5);
    std::unique_ptr<Image<rgb>> picked(graph::select_piece_1(s.regions.get(), in.data(), out.data(), roots.data(), s.trees.get()));
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(out[i], c.expected) << c.name;
      EXPECT_EQ(roots[i], roots[0]) << c.name;
      EXPECT_EQ(picked->data[i].r, c.expected ? 40 : 0) << c.name;
    }
  }
}

// A 5 x 5 image: an inner 3 x 3 region, undecided, inside a border whose
// twelve pixels next to it are face except for `outside` of them.
struct Island {
  std::unique_ptr<Image<rgb>> img = image(5, 5, {200, 200, 200});
  std::vector<unsigned char> mask = std::vector<unsigned char>(25, 255);

  explicit Island(int outside) {
    for (int y = 1; y < 4; ++y) {
      for (int x = 1; x < 4; ++x) {
        img->at(x, y) = {20, 20, 20};
        mask[y * 5 + x] = 128;
      }
    }
    const int edges[12] = {1, 2, 3, 21, 22, 23, 5, 10, 15, 9, 14, 19};
    for (int i = 0; i < outside; ++i) mask[edges[i]] = 0;
  }
};

TEST(GraphPieces, IsolatedUndecidedRegionsSwitchTogether) {
  for (int outside : {2, 4}) {
    Island island(outside);
    Segmentation s = segmentImage(*island.img, 10, 1);
    ASSERT_EQ(s.count, 2);
    std::vector<int> roots(25);
    std::vector<unsigned char> selected(25), result(25);
    std::unique_ptr<Image<rgb>> picked(graph::select_piece_1(s.regions.get(), island.mask.data(), selected.data(),
                                                             roots.data(), s.trees.get()));
    graph::find_isolation0(5, 5, island.mask.data(), result.data(), roots.data(), s.trees.get());
    const unsigned char expected = outside == 2 ? 255 : 128;  // 10 / 12 face, then 8 / 12
    for (int y = 1; y < 4; ++y) {
      for (int x = 1; x < 4; ++x) EXPECT_EQ(result[y * 5 + x], expected) << outside;
    }
    EXPECT_EQ(result[0], 255);
  }
}

TEST(GraphPieces, NeighbourColourCounts) {
  Island island(3);
  island.img->at(2, 0) = {22, 20, 20};  // an outside neighbour close in colour
  Segmentation s = segmentImage(*island.img, 1, 1);
  std::vector<int> roots(25);
  std::vector<unsigned char> selected(25), out(25);
  std::unique_ptr<Image<rgb>> picked(
      graph::select_piece_1(s.regions.get(), island.mask.data(), selected.data(), roots.data(), s.trees.get()));
  EXPECT_EQ(graph::select_piece_2(5, 5, 10, island.img.get(), island.mask.data(), out.data(), roots.data(), s.trees.get()), 0);
  EXPECT_EQ(out, island.mask);
  const int* counters = s.trees->elements[roots[6]].counters;
  // Inner pixels take their first decided neighbour (left, right, above,
  // below): 8 of them have one; only (2, 1) looks up at an outside pixel.
  EXPECT_EQ(counters[0], 1);
  EXPECT_EQ(counters[1], 7);
  EXPECT_EQ(counters[2], 1);  // and that one is near in colour
  EXPECT_EQ(counters[3], 0);
}

// The undecided pass of the contour estimation keeps two label images: the
// roots for the piece passes, the segment indices for the character update.
TEST(GraphPieces, RootAndSegmentLabelsStayApart) {
  Island island(2);
  Segmentation s = segmentImage(*island.img, 10, 1);
  std::vector<int> segmentLabels(25), rootLabels(25);
  segment** segments = nullptr;
  const int n = graph::make_segments(s.regions.get(), s.trees.get(), &segments, segmentLabels.data(), 5, 5);
  ASSERT_EQ(n, 2);
  std::vector<unsigned char> selected(25), isolated(25);
  std::unique_ptr<Image<rgb>> picked(graph::select_piece_1(s.regions.get(), island.mask.data(), selected.data(),
                                                           rootLabels.data(), s.trees.get()));
  graph::find_isolation0(5, 5, island.mask.data(), isolated.data(), rootLabels.data(), s.trees.get());
  bool rootBeyondSegments = false;
  for (int r : rootLabels) rootBeyondSegments |= r >= n;
  EXPECT_TRUE(rootBeyondSegments);  // roots are pixel indices, not segment indices
  graph::update_segment_character(5, 5, isolated.data(), segmentLabels.data(), n, segments);
  EXPECT_EQ(segments[segmentLabels[12]]->character, 255);
  EXPECT_EQ(segments[segmentLabels[0]]->character, 255);
  // Root labels passed by mistake are skipped, never indexed past the array.
  graph::update_segment_character(5, 5, island.mask.data(), rootLabels.data(), n, segments);
  graph::close_segments(&segments, n);
}

TEST(GraphSegments, ColourHistogramAndIsolationPasses) {
  // Three columns of colour: face, undecided of a near colour, undecided far.
  auto img = image(3, 4, {100, 100, 100});
  for (int y = 0; y < 4; ++y) {
    img->at(1, y) = {117, 100, 100};  // the next red bin
    img->at(2, y) = {10, 200, 30};
  }
  Segmentation s = segmentImage(*img, 1, 1);
  ASSERT_EQ(s.count, 3);
  std::vector<int> labels(12);
  segment** segments = nullptr;
  const int n = graph::make_segments(img.get(), s.trees.get(), &segments, labels.data(), 3, 4);
  ASSERT_EQ(n, 3);
  auto reset = [&]() {
    segments[0]->character = 255;
    segments[1]->character = 128;
    segments[2]->character = 128;
  };
  reset();
  graph::modify_segment_character0(-1, 0, 3, 0, 3, n, segments);
  EXPECT_EQ(segments[1]->character, 0);  // its own bin holds no face segment
  EXPECT_EQ(segments[2]->character, 0);
  reset();
  graph::modify_segment_character1(-1, 0, 3, 0, 3, n, segments);
  EXPECT_EQ(segments[1]->character, 128);  // a neighbouring bin does
  EXPECT_EQ(segments[2]->character, 0);
  reset();
  graph::modify_segment_character1(1, 0, 3, 0, 3, n, segments);
  EXPECT_EQ(segments[1]->character, 255);
  graph::modify_segment_character0(1, 0, 3, 5, 9, n, segments);  // rows outside yc..yd
  EXPECT_EQ(segments[2]->character, 128);

  // The middle column between two face columns, then between face and outside.
  segments[0]->character = 255;
  segments[1]->character = 128;
  segments[2]->character = 255;
  graph::erase_segment_isolation(1, n, segments, labels.data(), 3, 4);
  EXPECT_EQ(segments[1]->character, 255);
  segments[1]->character = 128;
  segments[2]->character = 0;
  graph::erase_segment_isolation(1, n, segments, labels.data(), 3, 4);
  EXPECT_EQ(segments[1]->character, 128);
  graph::close_segments(&segments, n);
}

}  // namespace
