// The labels' mirror step: the mirror image's points turned back keep their
// roles, the mean cancels a lean that flips with the mirror, and the points
// table reads back what was written.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tools/networks/label_symmetry.h"
#include "tools/networks/points_table.h"

namespace {

using networks::Landmarks;
using networks::LabelledFace;

constexpr int kWidth = 200;

// A face with every point distinct, the first eye (42-47) at the larger x.
Landmarks asymmetricFace() {
  Landmarks l{};
  for (int k = 0; k < networks::kLandmarks; ++k) {
    l[size_t(2 * k)] = 60.0f + float(k) + (k >= 42 && k <= 47 ? 40.0f : 0.0f);
    l[size_t(2 * k + 1)] = 30.0f + 1.5f * float(k);
  }
  return l;
}

// What a labeller would find on the mirror image of face, shifted by dx
// pixels of the mirror image.
Landmarks onMirrorImage(const Landmarks& face, float dx) {
  Landmarks m = networks::mirrored(face);
  for (int k = 0; k < networks::kLandmarks; ++k) m[size_t(2 * k)] += float(kWidth - 1) + dx;
  return m;
}

TEST(LabelSymmetry, MirrorImageReversesEveryRow) {
  // 3 x 2 pixels, distinct channels.
  const unsigned char rgb[18] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18};
  std::vector<unsigned char> out;
  networks::mirrorRgb(rgb, 3, 2, &out);
  const std::vector<unsigned char> expected = {7, 8, 9, 4, 5, 6, 1, 2, 3, 16, 17, 18, 13, 14, 15, 10, 11, 12};
  EXPECT_EQ(out, expected);
}

TEST(LabelSymmetry, TurnedBackPointsKeepTheirRoles) {
  const Landmarks face = asymmetricFace();
  const Landmarks back = networks::unmirrorPoints(onMirrorImage(face, 0), kWidth);
  for (size_t k = 0; k < face.size(); ++k) EXPECT_FLOAT_EQ(back[k], face[k]) << k;
}

TEST(LabelSymmetry, MeanCancelsALeanThatFlipsWithTheMirror) {
  const Landmarks face = asymmetricFace();
  Landmarks leaning = face;
  for (int k = 0; k < networks::kLandmarks; ++k) leaning[size_t(2 * k)] += 2.0f;
  // The same lean toward the larger x on the mirror image is a lean toward
  // the smaller x of the photo.
  const std::vector<LabelledFace> photo = {{"a", leaning}, {"b", face}, {"c", face}};
  const std::vector<LabelledFace> mirror = {{"a", onMirrorImage(face, 2.0f)},
                                            {"b", onMirrorImage(face, 60.0f)},  // too far: another face
                                            {"other", onMirrorImage(face, 0)}};
  const std::map<std::string, int> widths = {{"a", kWidth}, {"b", kWidth}};  // "c" has no photo
  int averaged = -1;
  const std::vector<LabelledFace> out = networks::symmetriseLabels(photo, mirror, widths, &averaged);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(averaged, 1);
  for (size_t k = 0; k < face.size(); ++k) {
    EXPECT_FLOAT_EQ(out[0].points[k], face[k]) << k;
    EXPECT_EQ(out[1].points[k], face[k]) << k;
    EXPECT_EQ(out[2].points[k], face[k]) << k;
  }
  EXPECT_EQ(out[2].stem, "c");
}

TEST(PointsTable, ReadsBackWhatWasWrittenAndSkipsBadLines) {
  testing_support::TempDir dir;
  const std::string path = dir.path() + "points.tsv";
  Landmarks face = asymmetricFace();
  face[7] = 123.456789f;
  ASSERT_TRUE(networks::writePointsTable(path, {{"one", face}, {"two", asymmetricFace()}}));
  {
    std::ofstream out(path, std::ios::app);
    out << "short\t1 2 3\n";
    out << "nan\tnan";
    for (int k = 1; k < 2 * networks::kLandmarks; ++k) out << " 1";
    out << "\nno tab here\n";
  }
  const std::vector<LabelledFace> read = networks::readPointsTable(path);
  ASSERT_EQ(read.size(), 2u);
  EXPECT_EQ(read[0].stem, "one");
  EXPECT_EQ(read[0].points, face);
  EXPECT_EQ(read[1].stem, "two");
  EXPECT_FALSE(networks::writePointsTable(dir.path() + "missing/points.tsv", {}));
}

}  // namespace
