// Mirror-consistent labels: the points table's eyes and mouth become a
// photo's labels in memory coordinates (rows flipped), face by face; a photo
// whose faces the table does not match one to one keeps none.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/cascades/consistent_labels.h"

namespace cascades {
namespace {

constexpr int kHeight = 101;  // memory y = 100 - table y

// A table line whose eye and mouth points all sit on one place each.
std::string pointsLine(const std::string& stem, float rx, float ry, float lx, float ly, float mx, float my) {
  std::string line = stem;
  for (int k = 0; k < 68; ++k) {
    float x = 0.0f, y = 0.0f;
    if (k >= 42 && k <= 47) x = rx, y = ry;
    if (k >= 36 && k <= 41) x = lx, y = ly;
    if (k >= 60 && k <= 67) x = mx, y = my;
    char pair[48];
    std::snprintf(pair, sizeof pair, "%c%g %g", k ? ' ' : '\t', double(x), double(y));
    line += pair;
  }
  return line + "\n";
}

// Writes the table into the test's own directory.
std::string tableOf(const testing_support::TempDir& dir, const std::string& text) {
  const std::string path = dir.path() + "points.tsv";
  FILE* f = std::fopen(path.c_str(), "w");
  EXPECT_NE(f, nullptr);
  if (f) {
    std::fputs(text.c_str(), f);
    std::fclose(f);
  }
  return path;
}

LabelledPhoto photoOf(const std::string& stem, std::vector<FaceLabel> faces) {
  LabelledPhoto p;
  p.photo.stem = stem;
  p.photo.width = 120;
  p.photo.height = kHeight;
  p.faces = std::move(faces);
  return p;
}

TEST(ConsistentLabels, FacesInOrderWithRowsFlipped) {
  // Own labels (memory coordinates) one pixel off the table's, eye distance 40.
  std::vector<LabelledPhoto> photos = {photoOf("two", {{61, 70, 21, 70, 41, 40}, {101, 30, 81, 30, 91, 15}}),
                                       photoOf("other", {{60, 70, 20, 70, 40, 40}})};
  testing_support::TempDir dir;
  const std::string table = tableOf(dir, pointsLine("two", 60, 30, 20, 30, 40, 60) +
                                                 pointsLine("two", 100, 70, 80, 70, 90, 85) +
                                                 pointsLine("other", 60, 30, 20, 30, 40, 60));
  EXPECT_EQ(addConsistentLabels(table, &photos), 3);
  ASSERT_EQ(photos[0].consistent.size(), 2u);
  const FaceLabel& second = photos[0].consistent[1];
  EXPECT_FLOAT_EQ(second.rightX, 100.0f);
  EXPECT_FLOAT_EQ(second.rightY, 30.0f);
  EXPECT_FLOAT_EQ(second.leftX, 80.0f);
  EXPECT_FLOAT_EQ(second.mouthY, 15.0f);
  EXPECT_FLOAT_EQ(photos[0].consistent[0].leftY, 70.0f);
}

TEST(ConsistentLabels, UnmatchedPhotosKeepNone) {
  struct Case {
    const char* what;
    std::string table;
  } cases[] = {
      {"no table line", pointsLine("elsewhere", 60, 30, 20, 30, 40, 60)},
      {"another face count", pointsLine("one", 60, 30, 20, 30, 40, 60) + pointsLine("one", 60, 30, 20, 30, 40, 60)},
      {"an eye 0.2 eye distances off", pointsLine("one", 68, 30, 20, 30, 40, 60)},
  };
  for (const Case& c : cases) {
    std::vector<LabelledPhoto> photos = {photoOf("one", {{60, 70, 20, 70, 40, 40}})};
    testing_support::TempDir dir;
    EXPECT_EQ(addConsistentLabels(tableOf(dir, c.table), &photos), 0) << c.what;
    EXPECT_TRUE(photos[0].consistent.empty()) << c.what;
  }
  std::vector<LabelledPhoto> photos = {photoOf("one", {{60, 70, 20, 70, 40, 40}})};
  testing_support::TempDir dir;
  EXPECT_EQ(addConsistentLabels(dir.path() + "no_such_points.tsv", &photos), 0);
}

}  // namespace
}  // namespace cascades
