#include "facekit/finder/test_recognition.h"

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "facekit/finder/machine_param_writer.h"
#include "tests/facekit/finder/cascade_fixtures.h"
#include "tests/support/temp_dir.h"

namespace velmora {
namespace {

using finder_test::Cascade;
using finder_test::makeConstantCascade;
using finder_test::makeRandomCascade;

const char* const kFiles[4] = {"pbface020machineparam", "pbface0machineparam",
                               "pbface20machineparam", "pbeyemachineparam"};

void writeSet(const std::string& dir, const machineParam* parent, const machineParam* face0,
              const machineParam* face20, const machineParam* eye) {
  const machineParam* set[4] = {parent, face0, face20, eye};
  for (int i = 0; i < 4; ++i) {
    if (set[i]) {
      ASSERT_EQ(writeMachineParam(set[i], (dir + kFiles[i]).c_str()), 0);
    }
  }
}

// Cascades that accept every window, with scores that differ by cascade.
struct AcceptAll {
  Cascade parent, face0, face20, eye;
  AcceptAll(int kind = kCascadeDiscrete) {
    makeConstantCascade(&parent.m, kind, -1.0f);
    makeConstantCascade(&face0.m, kind, -2.0f);
    makeConstantCascade(&face20.m, kind, -1.5f);
    makeConstantCascade(&eye.m, kind, -1.0f, 12, 12);
  }
  void write(const std::string& dir) const { writeSet(dir, &parent.m, &face0.m, &face20.m, &eye.m); }
};

struct Photo {
  std::vector<int> pixels;
  st_image img{};
  Photo(int w, int h, uint32_t seed) : pixels(size_t(w) * h) {
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int base = (x * 255 / w + y * 128 / h) / 2;
        const int c[3] = {base + int(rng() % 60), base + int(rng() % 60), base + int(rng() % 60)};
        pixels[size_t(y) * w + x] = setrgb(c);
      }
    }
    img = {w, h, pixels.data()};
  }
};

void expectFindsNothing(testRecognition& finder, st_image* img) {
  EXPECT_EQ(finder.recognize(img), 0);
  int rect[4] = {-7, -7, -7, -7};
  float eyes[4] = {-7, -7, -7, -7};
  for (int pass = 0; pass < 4; ++pass) {
    EXPECT_EQ(finder.getFaceNum(pass), 0);
    EXPECT_EQ(finder.getFaceRect(rect, 0, pass), 1);
    EXPECT_EQ(finder.getEyePosi(eyes, 0, pass), 1);
  }
  EXPECT_EQ(rect[0], -7);
  EXPECT_EQ(eyes[0], -7);
}

TEST(Recognition, MissingCascadeFailsInitAndFindsNothing) {
  testing_support::TempDir dir;
  Photo photo(512, 512, 1);
  testRecognition finder;
  testing::internal::CaptureStdout();
  EXPECT_EQ(finder.init(0, 0, dir.path().c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "cannot open " + dir.path() + "/pbface020machineparam\ninitMachine error\n");
  expectFindsNothing(finder, &photo.img);

  AcceptAll all;
  writeSet(dir.path(), &all.parent.m, nullptr, nullptr, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(finder.init(0, 0, dir.path().c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "cannot open " + dir.path() + "/pbface0machineparam\ninitMachine error\n");
  expectFindsNothing(finder, &photo.img);

  // Once the files are there a new init makes the object usable.
  all.write(dir.path());
  EXPECT_EQ(finder.init(0, 0, dir.path().c_str()), 0);
  finder.recognize(&photo.img);
  EXPECT_EQ(finder.getFaceNum(0), 1);
}

TEST(Recognition, RefusesCascadeSetsTheTreeCannotUse) {
  const struct {
    const char* what;
    int faceWinW, faceWinH;  // of the +20 child
    int kind20;
    bool badEyeFile;
  } cases[] = {
      {"window width differs", 24, 20, kCascadeDiscrete, false},
      {"window height differs", 20, 24, kCascadeDiscrete, false},
      {"kind differs", 20, 20, kCascadeReal, false},
      {"malformed eye file", 20, 20, kCascadeDiscrete, true},
  };
  Photo photo(300, 300, 2);
  for (const auto& c : cases) {
    testing_support::TempDir dir;
    AcceptAll all;
    all.write(dir.path());
    Cascade odd;
    makeConstantCascade(&odd.m, c.kind20, -1.0f, c.faceWinW, c.faceWinH);
    writeSet(dir.path(), nullptr, nullptr, &odd.m, nullptr);
    if (c.badEyeFile) {
      std::FILE* f = std::fopen((dir.path() + kFiles[3]).c_str(), "wb");
      ASSERT_NE(f, nullptr);
      std::fputs("not a cascade", f);
      std::fclose(f);
    }
    testRecognition finder;
    testing::internal::CaptureStdout();
    EXPECT_EQ(finder.init(0, 0, dir.path().c_str()), 1) << c.what;
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "initMachine error\n") << c.what;
    expectFindsNothing(finder, &photo.img);
  }
}

TEST(Recognition, AcceptingCascadesGiveOneFaceWithEyesPerPass) {
  testing_support::TempDir dir;
  AcceptAll all;
  all.write(dir.path());
  Photo photo(512, 512, 3);
  const struct {
    int stopRule;
    int faces[4];
  } cases[] = {{0, {1, 0, 0, 0}}, {1, {1, 0, 0, 0}}, {2, {1, 1, 1, 1}}};
  for (const auto& c : cases) {
    testRecognition finder;
    ASSERT_EQ(finder.init(c.stopRule, 0, dir.path().c_str()), 0);
    EXPECT_EQ(finder.recognize(&photo.img), 0);
    for (int pass = 0; pass < 4; ++pass) {
      ASSERT_EQ(finder.getFaceNum(pass), c.faces[pass]) << "rule " << c.stopRule << " pass " << pass;
      int rect[4];
      float eyes[4];
      if (c.faces[pass] == 0) {
        EXPECT_EQ(finder.getEyePosi(eyes, 0, pass), 1);
        continue;
      }
      ASSERT_EQ(finder.getFaceRect(rect, 0, pass), 0);
      EXPECT_GT(rect[2], 0);
      EXPECT_GE(rect[0], 0);
      EXPECT_LE(rect[0] + rect[2], 512);
      ASSERT_EQ(finder.getEyePosi(eyes, 0, pass), 0);
      for (float v : eyes) {
        EXPECT_GT(v, 0.0f);
        EXPECT_LT(v, 512.0f);
      }
      EXPECT_EQ(finder.getFaceRect(rect, 1, pass), 1);
      EXPECT_EQ(finder.getFaceRect(rect, -1, pass), 1);
      EXPECT_EQ(finder.getEyePosi(eyes, 1, pass), 1);
    }
    int rect[4];
    EXPECT_EQ(finder.getFaceRect(rect, 0, 4), 1);
    EXPECT_EQ(finder.getFaceRect(rect, 0, -1), 1);
    EXPECT_EQ(finder.getFaceNum(4), 0);
  }
}

TEST(Recognition, NoFaceWhenAnEyeIsNeverFound) {
  testing_support::TempDir dir;
  AcceptAll all;
  Cascade noEye;
  makeConstantCascade(&noEye.m, kCascadeDiscrete, 1.0f, 12, 12);
  writeSet(dir.path(), &all.parent.m, &all.face0.m, &all.face20.m, &noEye.m);
  Photo photo(400, 300, 4);
  testRecognition finder;
  ASSERT_EQ(finder.init(2, 0, dir.path().c_str()), 0);
  expectFindsNothing(finder, &photo.img);
}

TEST(Recognition, RefusesEmptyImages) {
  testing_support::TempDir dir;
  AcceptAll all;
  all.write(dir.path());
  testRecognition finder;
  ASSERT_EQ(finder.init(0, 0, dir.path().c_str()), 0);
  int pixel = 0;
  st_image empty{0, 0, &pixel};
  st_image noPixels{64, 64, nullptr};
  expectFindsNothing(finder, &empty);
  expectFindsNothing(finder, &noPixels);
  expectFindsNothing(finder, nullptr);
}

// The default search (square-sum images, eye search stopped at the first
// face with both eyes) against the plain one, over every pass.
TEST(Recognition, DefaultSearchIsBitIdenticalToThePlainSearch) {
  int facesSeen = 0;
  for (int kind : {kCascadeDiscrete, kCascadeReal}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      testing_support::TempDir dir;
      Cascade parent, face0, face20, eye;
      makeRandomCascade(&parent.m, kind, {2, 3}, 20, 20, seed * 10 + 1);
      makeRandomCascade(&face0.m, kind, {3, 4}, 20, 20, seed * 10 + 2);
      makeRandomCascade(&face20.m, kind, {3, 4}, 20, 20, seed * 10 + 3);
      makeRandomCascade(&eye.m, kind, {2, 2}, 12, 10, seed * 10 + 4);
      writeSet(dir.path(), &parent.m, &face0.m, &face20.m, &eye.m);
      Photo photo(512, 512, seed);
      testRecognition plain, quick;
      ASSERT_EQ(plain.init(2, 0, dir.path().c_str()), 0);
      ASSERT_EQ(quick.init(2, 0, dir.path().c_str()), 0);
      plain.setPlainSearch(true);
      plain.recognize(&photo.img);
      quick.recognize(&photo.img);
      for (int pass = 0; pass < 4; ++pass) {
        ASSERT_EQ(plain.getFaceNum(pass), quick.getFaceNum(pass)) << kind << " " << seed;
        int a[4] = {0, 0, 0, 0}, b[4] = {1, 1, 1, 1};
        float ea[4] = {0, 0, 0, 0}, eb[4] = {1, 1, 1, 1};
        EXPECT_EQ(plain.getFaceRect(a, 0, pass), quick.getFaceRect(b, 0, pass));
        EXPECT_EQ(plain.getEyePosi(ea, 0, pass), quick.getEyePosi(eb, 0, pass));
        if (plain.getFaceNum(pass) == 0) continue;
        ++facesSeen;
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << kind << " " << seed << " pass " << pass;
        EXPECT_EQ(std::memcmp(ea, eb, sizeof ea), 0) << kind << " " << seed << " pass " << pass;
      }
    }
  }
  EXPECT_GE(facesSeen, 6);
}

}  // namespace
}  // namespace velmora
