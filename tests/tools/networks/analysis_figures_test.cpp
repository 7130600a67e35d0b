// What the whole-analysis validation measures against: the labelled point
// of the record's mouth definition, the record found on another face of a
// group photo, and the other faces' labels carried into a face's square.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "tools/networks/analysis_figures.h"
#include "tools/networks/face_samples.h"

namespace {

using networks::Landmarks;
using networks::Point;

void set(Landmarks& l, int k, Point p) {
  l[size_t(2 * k)] = p.x;
  l[size_t(2 * k + 1)] = p.y;
}

// An open mouth from (0, 0) to (10, 0): the upper inner lip 1 above the
// line at its middle, the lower 2 below; its upper lip points lie unevenly,
// so the middle column falls between 61 and 62.
Landmarks openMouth() {
  Landmarks l{};
  const Point pts[8] = {{0, 0}, {4, 1}, {6, 1.4f}, {8, 0.5f}, {10, 0}, {7.5f, -1}, {5, -2}, {2.5f, -1}};
  for (int k = 0; k < 8; ++k) set(l, 60 + k, pts[k]);
  return l;
}

Landmarks turned(const Landmarks& l, float angle, Point shift) {
  Landmarks out{};
  const float c = std::cos(angle), s = std::sin(angle);
  for (int k = 0; k < networks::kLandmarks; ++k) {
    const Point p = networks::landmark(l, k);
    set(out, k, {c * p.x - s * p.y + shift.x, s * p.x + c * p.y + shift.y});
  }
  return out;
}

// The middle between the inner corners at the height halfway between the
// lips there (upper 1.2 between 61 and 62, lower -2 at 66), not the lip
// points' mean (5.375, -0.1375); turning the mouth turns the point with it.
TEST(InnerLipMiddle, LiesHalfwayBetweenTheLipsAtTheCornersMiddle) {
  const struct {
    float angle;
    Point shift;
  } cases[] = {{0, {0, 0}}, {0.5f, {30, -7}}, {-2.0f, {-4, 12}}};
  for (const auto& c : cases) {
    const Landmarks l = turned(openMouth(), c.angle, c.shift);
    const Point m = networks::innerLipMiddle(l);
    const float cs = std::cos(c.angle), sn = std::sin(c.angle);
    const Point want{cs * 5 - sn * -0.4f + c.shift.x, sn * 5 + cs * -0.4f + c.shift.y};
    EXPECT_NEAR(m.x, want.x, 1e-4f) << c.angle;
    EXPECT_NEAR(m.y, want.y, 1e-4f) << c.angle;
  }
}

// Eyes of the measured face 20 apart about (50, 50); another face far
// beside it or overlapping it.
TEST(FoundElsewhere, OnlyARecordNearerAnotherFaceOrFarOffIsElsewhere) {
  auto faceAt = [](float x) {
    Landmarks l{};
    for (int k = 0; k < 6; ++k) {
      set(l, 42 + k, {x + 10, 50});
      set(l, 36 + k, {x - 10, 50});
    }
    return l;
  };
  const Landmarks own = faceAt(50);
  const std::vector<Landmarks> none, far{faceAt(110)}, near{faceAt(85)};
  const struct {
    Point record;
    const std::vector<Landmarks>* others;
    bool elsewhere;
  } cases[] = {
      {{50, 50}, &far, false}, {{58, 56}, &far, false}, {{95, 50}, &far, true},   {{50, 69}, &none, false},
      {{50, 75}, &none, true}, {{66, 50}, &near, false}, {{69, 50}, &near, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(networks::foundElsewhere(c.record, own, *c.others), c.elsewhere) << c.record.x << " " << c.record.y;
  }
}

// Another face's labels land in the face's square where makeSquare draws
// what lies under them: a bright spot of the photo, under every roll,
// scale and mirror.
TEST(ToSquareUnits, CarriesAnotherLabelToWhereTheSquareShowsIt) {
  networks::LandmarkPhoto photo;
  photo.photo.width = 240;
  photo.photo.height = 200;
  photo.photo.pixels.assign(size_t(240) * 200, int(0xFF404040u));
  const Point spot{170, 70};
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      photo.photo.pixels[size_t(spot.y + float(dy)) * 240 + size_t(spot.x + float(dx))] = int(0xFFFFFFFFu);
    }
  }
  Landmarks face{}, other{};
  for (int k = 0; k < networks::kLandmarks; ++k) {
    set(face, k, {120, 90});
    set(other, k, spot);
  }
  for (int k = 0; k < 6; ++k) {
    set(face, 42 + k, {135, 110});
    set(face, 36 + k, {105, 110});
  }
  photo.faces = {face, other};
  const struct {
    float roll, scale;
    bool mirror;
  } cases[] = {{0, 1, false}, {0.25f, 1.2f, false}, {-0.2f, 0.8f, true}};
  for (const auto& c : cases) {
    networks::Augment a;
    a.roll = c.roll;
    a.scale = c.scale;
    a.mirror = c.mirror;
    std::mt19937 rng(1);
    networks::Square square;
    networks::makeSquare(photo, face, a, rng, &square);
    const Point p = networks::landmark(networks::toSquareUnits(face, a, other), 0);
    const int j = int(std::lround(p.x * networks::kSquare)), i = int(std::lround(p.y * networks::kSquare));
    ASSERT_TRUE(i >= 0 && i < networks::kSquare && j >= 0 && j < networks::kSquare) << c.roll;
    EXPECT_GT(square.pixels[size_t(i) * networks::kSquare + size_t(j)] & 0xFFu, 200u) << c.roll;
    // and the background where the spot would lie without the square's turn
    const Point unturned = networks::landmark(networks::toSquareUnits(face, networks::Augment{}, other), 0);
    if (c.roll != 0 || c.mirror) {
      const int uj = int(std::lround(unturned.x * networks::kSquare)), ui = int(std::lround(unturned.y * networks::kSquare));
      if (ui >= 0 && ui < networks::kSquare && uj >= 0 && uj < networks::kSquare) {
        EXPECT_LT(square.pixels[size_t(ui) * networks::kSquare + size_t(uj)] & 0xFFu, 100u) << c.roll;
      }
    }
  }
}

}  // namespace
