#include "facekit/finder/cascade_search.h"

#include <cstring>
#include <random>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/integral_image.h"
#include "facekit/finder/recognition_state.h"
#include "tests/facekit/finder/cascade_fixtures.h"

namespace velmora {
namespace {

using finder_test::Cascade;
using finder_test::makeConstantCascade;
using finder_test::makeRandomCascade;

struct Integral {
  int width, height;
  std::vector<int> grey, integral;
  Integral(int w, int h) : width(w), height(h), grey(size_t(w) * h), integral(grey.size()) {}
  void build() {
    st_image img{width, height, nullptr};
    makeIntegralImage_np(grey.data(), integral.data(), &img);
  }
  searchImage view(int* box = nullptr, int16_t* narrow = nullptr) const {
    return {integral.data(), width, height, box, narrow};
  }
};

// The face search's region and window sizes on a 200 x 200 copy with a
// 20 x 20 cascade: 11 sizes, with their first positions, ranges and steps.
TEST(ScanGeometry, WindowsPerScaleOfA200Search) {
  int sizes[kFaceScales];
  const int n = calcFaceWindowSizes(200, 20, sizes);
  ASSERT_EQ(n, 11);
  EXPECT_EQ(std::vector<int>(sizes, sizes + n),
            (std::vector<int>{160, 140, 120, 100, 80, 70, 60, 50, 40, 30, 20}));
  std::vector<scaleParam> t(static_cast<size_t>(n));
  std::memset(t.data(), 0, sizeof(scaleParam) * t.size());
  for (int i = 0; i < n; ++i) t[size_t(i)].winWidth = t[size_t(i)].winHeight = sizes[i];
  calcScaleParams(n, t.data(), 20, 0, 0.5f);
  const int region[4] = {4, 10, 192, 180};
  rectToLeftBottom(n, t.data(), region, 10, 10, 200, 200);
  // Windows per scale: positions from max(first, 1) to first + range.
  auto positions = [](int first, int range, int step) {
    const int start = first > 1 ? first : 1;
    return range < 0 ? 0 : (first + range - start) / step + 1;
  };
  const struct {
    int size, side, step, x, y, xRange, yRange, windows;
  } want[] = {
      {160, 8, 4, 0, 0, 39, 39, 10 * 10},  {100, 5, 2, 0, 0, 99, 99, 50 * 50},
      {70, 3, 2, 0, 0, 129, 129, 65 * 65}, {30, 1, 1, 0, 0, 169, 169, 169 * 169},
      {20, 1, 1, 0, 0, 179, 179, 179 * 179},
  };
  for (const auto& w : want) {
    const scaleParam* p = nullptr;
    for (const scaleParam& q : t) {
      if (q.winWidth == w.size) p = &q;
    }
    ASSERT_NE(p, nullptr) << w.size;
    EXPECT_EQ(p->side, w.side) << w.size;
    EXPECT_EQ(p->step, w.step) << w.size;
    EXPECT_EQ(p->area, w.side * w.side) << w.size;
    EXPECT_EQ(p->x, w.x) << w.size;
    EXPECT_EQ(p->y, w.y) << w.size;
    EXPECT_EQ(p->xRange, w.xRange) << w.size;
    EXPECT_EQ(p->yRange, w.yRange) << w.size;
    EXPECT_EQ(positions(p->x, p->xRange, p->step) * positions(p->y, p->yRange, p->step), w.windows)
        << w.size;
  }
  int tiny[kFaceScales];
  EXPECT_EQ(calcFaceWindowSizes(200, 24, tiny), 11);  // 192 ... 24, 18 cut
  EXPECT_EQ(tiny[0], 192);
}

// An accept-all cascade at one scale: the windows start at (1, 1), step
// through the table's range, and the 501st window is dropped.
TEST(ScanGeometry, StartsAtOneAndCapsTheCandidates) {
  Integral img(200, 200);
  img.build();
  Cascade all;
  makeConstantCascade(&all.m, kCascadeDiscrete, -1.0f);
  scanParam r{};
  machineParam* list[1] = {&all.m};
  setMachine(&r, list, 0, 0, 0);
  scaleParam t{};
  t.winWidth = t.winHeight = 160;
  calcScaleParams(1, &t, 20, 0, 0.5f);
  const int region[4] = {4, 10, 192, 180};
  rectToLeftBottom(1, &t, region, 10, 10, 200, 200);
  searchImage view = img.view();
  EXPECT_EQ(searchByCascadeInherit(&view, &r, &t, 1, 0), 100);
  EXPECT_EQ(r.rect[0][0], 1);
  EXPECT_EQ(r.rect[0][1], 1);
  EXPECT_EQ(r.rect[1][0], 5);
  EXPECT_EQ(r.rect[99][0], 37);
  EXPECT_EQ(r.rect[99][1], 37);
  EXPECT_EQ(r.rect[99][2], 160);
  EXPECT_FLOAT_EQ(r.score[0], 1.0f);
  EXPECT_FLOAT_EQ(r.centre[0][0], 1 + 4 + 10 * 8);

  t.winWidth = t.winHeight = 20;
  calcScaleParams(1, &t, 20, 0, 0.5f);
  rectToLeftBottom(1, &t, region, 10, 10, 200, 200);
  r.count = 0;
  EXPECT_EQ(searchByCascadeInherit(&view, &r, &t, 1, 0), kMaxCandidates);
  EXPECT_EQ(r.rect[499][0], 1 + 499 % 180);
  EXPECT_EQ(r.rect[499][1], 1 + 499 / 180);

  t.side = 0;  // a size that rounds to no square is skipped
  r.count = 0;
  EXPECT_EQ(searchByCascadeInherit(&view, &r, &t, 1, 0), 0);
}

// One feature on a vertical step from 0 to 200 at column 12: the window
// whose left square is the last dark column and right square the first
// bright one is the only hit in each row.
TEST(CascadeSearch, OneFeatureOnAStepImageHitsExactly) {
  Integral img(30, 16);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) img.grey[size_t(y) * img.width + x] = x >= 12 ? 200 : 0;
  img.build();
  for (int kind : {kCascadeDiscrete, kCascadeReal}) {
    Cascade c;
    ASSERT_EQ(allocMachineParam(&c.m, kind, 1, 1, 4), 0);
    c.m.winW = c.m.winH = 4;
    c.m.keyX = 1, c.m.keyY = 2;
    c.m.weakPerStage[0] = 1;
    const int coords[4] = {1, 0, 0, 0};  // bright square right of the dark one
    std::memcpy(c.m.coord, coords, sizeof coords);
    if (kind == kCascadeDiscrete) {
      c.m.alpha[0] = 1, c.m.thr[0] = 150, c.m.polarity[0] = 0;
      c.m.stageThr[0] = 0.5f;
    } else {
      // range 256, shift 7: bin 3 holds v >= 128, bin 2 0 <= v < 128.
      c.m.range = 256, c.m.shift = 7;
      c.m.table[0] = c.m.table[1] = c.m.table[2] = -1.0f, c.m.table[3] = 1.0f;
      c.m.stageThr[0] = 0.5f;
    }
    ASSERT_EQ(checkMachineParam(&c.m), nullptr);
    for (float size : {4.0f, 8.0f}) {
      scanParam r{};
      machineParam* list[1] = {&c.m};
      setMachine(&r, list, 0, 0, 0);
      scaleParam t{};
      t.winWidth = t.winHeight = int(size);
      calcScaleParams(1, &t, 4, 0, 0.5f);
      t.step = 1;
      const int region[4] = {0, 0, 30, 16};
      rectToLeftBottom(1, &t, region, 0, 0, 30, 16);
      searchImage view = img.view();
      kind == kCascadeDiscrete ? searchByCascadeInherit(&view, &r, &t, 1, 0)
                               : searchByCascadeReal(&view, &r, &t, 1, 0);
      const int s = int(size) / 4;
      const int hitX = 12 - s;  // left square x .. x + s - 1 dark, right square bright
      const int rows = 16 - int(size);  // y = 1 .. 1 + (16 - 1 - size)
      ASSERT_EQ(r.count, rows) << "kind " << kind << " size " << size;
      for (int i = 0; i < r.count; ++i) {
        EXPECT_EQ(r.rect[i][0], hitX);
        EXPECT_EQ(r.rect[i][1], 1 + i);
        EXPECT_FLOAT_EQ(r.score[i], 0.5f);  // one vote of 1 over the threshold 0.5
        EXPECT_FLOAT_EQ(r.centre[i][0], float(hitX) + 0.5f * s + 1.0f * s);
        EXPECT_FLOAT_EQ(r.centre[i][1], float(1 + i) + 0.5f * s + 2.0f * s);
      }
    }
  }
}

// A tree of constant cascades: the parent gates, each child's score is its
// margin. Child stage thresholds of -2, -3, -4 give scores 2, 3, 4.
TEST(CascadeSearch, TreeGivesOneCandidatePerAcceptingChild) {
  Integral img(40, 40);
  img.build();
  const struct {
    int kind;
    float parentThr;
    float childThr[3];
    float parentWeight;  // vote of the parent into each child's stage 0
    std::vector<std::pair<float, int>> want;  // score, angle
  } cases[] = {
      {kCascadeDiscrete, -1, {-2, -3, -4}, 0, {{2, 0}, {3, 20}, {4, -20}}},
      {kCascadeDiscrete, -1, {-2, 1, -4}, 0, {{2, 0}, {4, -20}}},
      {kCascadeDiscrete, 1, {-2, -3, -4}, 0, {}},                      // parent rejects
      {kCascadeDiscrete, -1, {0.5f, 0.5f, 0.5f}, 1, {{0.5f, 0}, {0.5f, 20}, {0.5f, -20}}},
      {kCascadeReal, -1, {-2, -3, 1}, 0, {{2, 0}, {3, 20}}},
  };
  for (const auto& c : cases) {
    Cascade parent, child0, child20, childM20;
    makeConstantCascade(&parent.m, c.kind, c.parentThr);
    makeConstantCascade(&child0.m, c.kind, c.childThr[0]);
    makeConstantCascade(&child20.m, c.kind, c.childThr[1]);
    makeConstantCascade(&childM20.m, c.kind, c.childThr[2]);
    for (machineParam* m : {&child0.m, &child20.m, &childM20.m}) {
      m->parentWeight = c.parentWeight;  // the parent's sum 0 >= parentThr 0: +weight
    }
    childM20.m.keyX = 3;  // the centre takes the last child's key, mirrored
    scanParam r{};
    machineParam* tree[4] = {&child0.m, &parent.m, &child20.m, &childM20.m};
    setMachine(&r, tree, 0, 0, 3);
    r.treeCount = 3;
    r.childAngle[0] = 0, r.childAngle[1] = 20, r.childAngle[2] = -20;
    scaleParam t{};
    t.winWidth = t.winHeight = 20;
    calcScaleParams(1, &t, 20, 0, 0.5f);
    t.x = t.y = 1;
    t.xRange = t.yRange = 0;  // one window at (1, 1)
    searchImage view = img.view();
    c.kind == kCascadeDiscrete ? searchByCascadeTree(&view, &r, &t, 1, 0)
                               : searchByCascadeRealTree(&view, &r, &t, 1, 0);
    ASSERT_EQ(r.count, int(c.want.size())) << "case " << &c - cases;
    for (int i = 0; i < r.count; ++i) {
      EXPECT_FLOAT_EQ(r.score[i], c.want[size_t(i)].first);
      EXPECT_EQ(r.angle[i], c.want[size_t(i)].second);
      EXPECT_EQ(std::vector<int>(r.rect[i], r.rect[i] + 4), (std::vector<int>{1, 1, 20, 20}));
      EXPECT_FLOAT_EQ(r.centre[i][0], 1 + 0.5f + (20 - 3 - 1));
    }
  }
}

// Two constant stages: stage 1 passes only with the previous stage's vote
// (+1, as stage 0's sum 0 >= prevThr -1), which the plain search lacks.
TEST(CascadeSearch, PreviousStageVotesOnlyInTheInheritSearch) {
  Integral img(40, 40);
  img.build();
  Cascade c;
  ASSERT_EQ(allocMachineParam(&c.m, kCascadeDiscrete, 2, 0, 0), 0);
  c.m.winW = c.m.winH = 20;
  c.m.stageThr[0] = -1.0f, c.m.stageThr[1] = 0.5f;
  c.m.prevThr[0] = -1.0f, c.m.prevWeight[0] = 1.0f;
  scaleParam t{};
  t.winWidth = t.winHeight = 20;
  calcScaleParams(1, &t, 20, 0, 0.5f);
  t.x = t.y = 1;
  searchImage view = img.view();
  machineParam* list[1] = {&c.m};
  scanParam inherit{}, independent{};
  setMachine(&inherit, list, 0, 0, 0);
  setMachine(&independent, list, 0, 0, 0);
  EXPECT_EQ(searchByCascadeInherit(&view, &inherit, &t, 1, 0), 1);
  EXPECT_FLOAT_EQ(inherit.score[0], 0.5f);
  EXPECT_EQ(searchByCascade(&view, &independent, &t, 1, 0), 0);
}

// Rotation modes 1 and 2 swap the rectangle's sides; the features turn.
TEST(CascadeSearch, RotatedModesSwapTheRectangle) {
  Integral img(60, 60);
  img.build();
  Cascade c;
  makeConstantCascade(&c.m, kCascadeDiscrete, -1.0f, 20, 10);
  for (int mode = 0; mode < 4; ++mode) {
    scanParam r{};
    machineParam* list[1] = {&c.m};
    setMachine(&r, list, mode, 0, 0);
    scaleParam t{};
    t.winWidth = 20;
    t.winHeight = 10;
    calcScaleParams(1, &t, 20, 0, 0.5f);
    t.x = t.y = 1;
    t.xRange = t.yRange = 0;
    searchImage view = img.view();
    ASSERT_EQ(searchByCascadeInherit(&view, &r, &t, 1, 0), 1);
    const bool swapped = mode == 1 || mode == 2;
    EXPECT_EQ(r.rect[0][2], swapped ? 10 : 20) << mode;
    EXPECT_EQ(r.rect[0][3], swapped ? 20 : 10) << mode;
  }
}

// The square-sum images give the very same candidates as the plain reads,
// with and without their 16-bit copy (sides 1 and 2 of the scales here), and
// so does an integral image made only over the area searchReadArea names
// (garbage elsewhere), for a region of the whole image and a small one.
TEST(CascadeSearch, BoxSumSearchIsBitIdenticalToThePlainSearch) {
  Integral img(120, 100);
  std::mt19937 rng(21);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x)
      img.grey[size_t(y) * img.width + x] = int((x * 7 + y * 3) % 256 / 2 + rng() % 128);
  img.build();
  std::vector<int> box(img.grey.size());
  std::vector<int16_t> narrow(img.grey.size());
  const int regions[2][4] = {{2, 5, 115, 90}, {40, 30, 25, 12}};
  for (int kind : {kCascadeDiscrete, kCascadeReal}) {
    Cascade parent, c0, c20, cm20;
    makeRandomCascade(&parent.m, kind, {2, 4}, 20, 20, 100 + kind);
    makeRandomCascade(&c0.m, kind, {3, 5}, 20, 20, 200 + kind);
    makeRandomCascade(&c20.m, kind, {3, 5}, 20, 20, 300 + kind);
    makeRandomCascade(&cm20.m, kind, {3, 5}, 20, 20, 300 + kind);
    for (int mode = 0; mode < 4; ++mode) {
      for (const int* region : regions) {
        scanParam plain{}, fast{}, faster{}, area{};
        machineParam* tree[4] = {&c0.m, &parent.m, &c20.m, &cm20.m};
        for (scanParam* r : {&plain, &fast, &faster, &area}) {
          setMachine(r, tree, mode, 0, 3);
          r->treeCount = 3;
          r->childAngle[1] = 20, r->childAngle[2] = -20;
        }
        scaleParam t[3]{};
        for (int i = 0; i < 3; ++i) t[i].winWidth = t[i].winHeight = 20 + 17 * i;
        calcScaleParams(3, t, 20, 0, 0.5f);
        rectToLeftBottom(3, t, region, 10, 10, img.width, img.height);
        searchImage slow = img.view();
        searchImage quick = img.view(box.data());
        const auto search = kind == kCascadeDiscrete ? searchByCascadeTree : searchByCascadeRealTree;
        search(&slow, &plain, t, 3, 0);
        search(&quick, &fast, t, 3, 0);
        EXPECT_GT(plain.count, 0) << "kind " << kind << " mode " << mode;
        EXPECT_EQ(std::memcmp(&plain, &fast, sizeof plain), 0) << "kind " << kind << " mode " << mode;
        searchImage quicker = img.view(box.data(), narrow.data());
        search(&quicker, &faster, t, 3, 0);
        EXPECT_EQ(std::memcmp(&plain, &faster, sizeof plain), 0) << "kind " << kind << " mode " << mode;

        int read[4];
        ASSERT_EQ(searchReadArea(img.width, img.height, &area, t, 3, 1, 0, read), 1);
        std::vector<int> part(img.integral.size(), 0x0BADF00D);
        st_image shape{img.width, img.height, nullptr};
        makeIntegralImageIn(img.grey.data(), part.data(), &shape, read);
        const searchImage only{part.data(), img.width, img.height, box.data(), nullptr};
        search(&only, &area, t, 3, 0);
        EXPECT_EQ(std::memcmp(&plain, &area, sizeof plain), 0) << "kind " << kind << " mode " << mode;
      }
    }
  }
}

}  // namespace
}  // namespace velmora
