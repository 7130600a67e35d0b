/*
 * Drives the face finder from outside: a test writes cascade files into a temporary directory, has
 * init read them, runs recognize on a made-up picture, then reads counts, rectangles and eye
 * positions back by pass. Constant cascades accept or refuse whatever they are shown, so the
 * expected result is known beforehand. Random cascades have no known answer and serve to compare
 * the default search with the plain one. The files must be in place before init, and the choice of
 * search is made before recognize.
 */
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

// The order matches the array in writeSet, and index 3 is also used directly to spoil the eye
// file. The names carry no leading slash, so the directory string they are appended to has to end
// in one.
const char* const kFiles[4] = {"pbface020machineparam", "pbface0machineparam",
                               "pbface20machineparam", "pbeyemachineparam"};

// A null cascade leaves its file as it was, so a test can replace one member of a complete set or
// leave some files absent. A failed ASSERT returns from this helper only; the calling test runs
// on.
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
    // The negative value is what makes a constant cascade accept. Tests that need one to refuse
    // pass 1.0f instead.
    makeConstantCascade(&parent.m, kind, -1.0f);
    makeConstantCascade(&face0.m, kind, -2.0f);
    makeConstantCascade(&face20.m, kind, -1.5f);
    makeConstantCascade(&eye.m, kind, -1.0f, 12, 12);
  }
  void write(const std::string& dir) const { writeSet(dir, &parent.m, &face0.m, &face20.m, &eye.m); }
};

// The image points into this object's own vector, so a Photo must outlive every use of img. A
// copied Photo would still point at the pixels of the original.
struct Photo {
  std::vector<int> pixels;
  st_image img{};
  Photo(int w, int h, uint32_t seed) : pixels(size_t(w) * h) {
    std::mt19937 rng(seed);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        // The brightest base is (254 + 127) / 2 = 190 and the noise adds at most 59, so a channel
        // reaches 249 at most and needs no clamp.
        const int base = (x * 255 / w + y * 128 / h) / 2;
        // Braced initialisers are evaluated left to right and mt19937 has a fixed output sequence,
        // so a seed gives the same picture on every platform. A standard distribution in place of
        // the remainder would not promise that.
        const int c[3] = {base + int(rng() % 60), base + int(rng() % 60), base + int(rng() % 60)};
        pixels[size_t(y) * w + x] = setrgb(c);
      }
    }
    img = {w, h, pixels.data()};
  }
};

// Used for refused images and failed set-ups as well as for pictures without a face: recognize
// returns 0 in all these cases, so the getters have to tell that there is nothing.
void expectFindsNothing(testRecognition& finder, st_image* img) {
  EXPECT_EQ(finder.recognize(img), 0);
  // The value -7 is a marker: it has to survive all four passes, which shows that a getter
  // returning 1 leaves the first output value alone.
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
  // The parent is the first file looked for, and the search ends at the first one missing: one
  // line names the file, one reports the failed set-up.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "cannot open " + dir.path() + "/pbface020machineparam\ninitMachine error\n");
  expectFindsNothing(finder, &photo.img);

  AcceptAll all;
  // With the parent present the complaint moves on to the next file in the order of kFiles.
  writeSet(dir.path(), &all.parent.m, nullptr, nullptr, nullptr);
  testing::internal::CaptureStdout();
  EXPECT_EQ(finder.init(0, 0, dir.path().c_str()), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "cannot open " + dir.path() + "/pbface0machineparam\ninitMachine error\n");
  expectFindsNothing(finder, &photo.img);

  testing::internal::CaptureStdout();
  // Without a directory there is no path to name, so only the general message is expected.
  EXPECT_EQ(finder.init(0, 0, nullptr), 1);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "initMachine error\n");

  // Once the files are there a new init makes the object usable.
  all.write(dir.path());
  // The same object has failed init three times by now, so a failure must leave nothing behind
  // that blocks a later success.
  EXPECT_EQ(finder.init(0, 0, dir.path().c_str()), 0);
  finder.recognize(&photo.img);
  EXPECT_EQ(finder.getFaceNum(0), 1);
}

// Every row has one thing wrong. In the last one the replaced child is an ordinary 20 by 20
// discrete cascade, so the refusal can only come from the eye file.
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
    // Overwrites the +20 child alone; the nulls keep the other three files valid.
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
    // All four files can be opened here, so no "cannot open" line may appear before the general
    // message.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "initMachine error\n") << c.what;
    expectFindsNothing(finder, &photo.img);
  }
}

TEST(Recognition, AcceptingCascadesGiveOneFaceWithEyesPerPass) {
  testing_support::TempDir dir;
  AcceptAll all;
  all.write(dir.path());
  Photo photo(512, 512, 3);
  // Rules 0 and 1 end the search once pass 0 has its face, which leaves passes 1 to 3 empty. Rule
  // 2 carries on through all four.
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
      // Although every window is accepted, a pass reports a single face, so index 0 is the only
      // valid one and both neighbours are refused.
      EXPECT_EQ(finder.getFaceRect(rect, 1, pass), 1);
      EXPECT_EQ(finder.getFaceRect(rect, -1, pass), 1);
      EXPECT_EQ(finder.getEyePosi(eyes, 1, pass), 1);
    }
    int rect[4];
    // Passes run from 0 to 3. Outside that range the rectangle getter returns 1, while the count
    // is simply 0.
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
  // Rule 2 with accepting cascades finds a face in every pass, so the zeros expected here are due
  // to the eye cascade and not to an early stop.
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
  // Zero size with a valid pointer, and below it a valid size with no pixels, so that each
  // condition is tested apart from the other.
  st_image empty{0, 0, &pixel};
  st_image noPixels{64, 64, nullptr};
  expectFindsNothing(finder, &empty);
  expectFindsNothing(finder, &noPixels);
  expectFindsNothing(finder, nullptr);
}

// The default search (square-sum images, eye search stopped at the first
// face with both eyes) against the plain one, over every pass.
TEST(Recognition, DefaultSearchIsBitIdenticalToThePlainSearch) {
  // Two searches that both find nothing would agree trivially. The count, at most 2 kinds * 3
  // seeds * 4 passes = 24, proves at the end that real faces were compared.
  int facesSeen = 0;
  for (int kind : {kCascadeDiscrete, kCascadeReal}) {
    for (uint32_t seed : {1u, 2u, 3u}) {
      testing_support::TempDir dir;
      Cascade parent, face0, face20, eye;
      // The four cascades of a set get different seeds, and sets do not overlap: photo seed 1 uses
      // 11 to 14, seed 2 uses 21 to 24.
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
        // The two sides start with different contents, so a getter that returns 0 without writing
        // cannot pass the comparison below. For the same reason a pass without faces is skipped
        // before it.
        int a[4] = {0, 0, 0, 0}, b[4] = {1, 1, 1, 1};
        float ea[4] = {0, 0, 0, 0}, eb[4] = {1, 1, 1, 1};
        EXPECT_EQ(plain.getFaceRect(a, 0, pass), quick.getFaceRect(b, 0, pass));
        EXPECT_EQ(plain.getEyePosi(ea, 0, pass), quick.getEyePosi(eb, 0, pass));
        if (plain.getFaceNum(pass) == 0) continue;
        ++facesSeen;
        // Compares bytes, not values within a tolerance: the quick search has to give the same
        // result to the last bit.
        EXPECT_EQ(std::memcmp(a, b, sizeof a), 0) << kind << " " << seed << " pass " << pass;
        EXPECT_EQ(std::memcmp(ea, eb, sizeof ea), 0) << kind << " " << seed << " pass " << pass;
      }
    }
  }
  EXPECT_GE(facesSeen, 6);
}

// Two bright squares on a grey ground are faces to the parent; eyes are
// found only at dark specks. The larger square, flat, scores higher and has
// no eyes, so the default search's eye scan goes on past it to the specked
// square, the face the plain search keeps.
TEST(Recognition, DefaultSearchSkipsFacesWithoutEyesLikeThePlainSearch) {
  testing_support::TempDir dir;
  AcceptAll all;
  // The parent: a bright centre with dark corners and a bright point above
  // the centre, one stage each, so windows from 1 to 2.5 times a square's
  // side around it pass. Only the 0-degree child accepts.
  const int parentPairs[5][4] = {{10, 10, 0, 0}, {10, 10, 19, 19}, {10, 10, 19, 0},
                                 {10, 10, 0, 19}, {10, 6, 0, 0}};
  Cascade parent, eye, none;
  ASSERT_EQ(allocMachineParam(&parent.m, kCascadeDiscrete, 5, 5, 0), 0);
  parent.m.winW = parent.m.winH = 20;
  parent.m.keyX = parent.m.keyY = 10;
  for (int k = 0; k < 5; ++k) {
    parent.m.weakPerStage[k] = 1;
    // Weak test k owns four values of coord, starting at 4 * k. With one test of weight 1 per
    // stage and a stage threshold of 0.5, that single test decides the stage.
    std::memcpy(parent.m.coord + 4 * k, parentPairs[k], sizeof parentPairs[k]);
    parent.m.alpha[k] = 1, parent.m.thr[k] = 60, parent.m.polarity[k] = 0;
    parent.m.stageThr[k] = 0.5f;
  }
  // Stands in for the +20 child and refuses everything.
  makeConstantCascade(&none.m, kCascadeDiscrete, 1.0f);
  ASSERT_EQ(allocMachineParam(&eye.m, kCascadeDiscrete, 1, 1, 0), 0);
  eye.m.winW = eye.m.winH = 12;
  eye.m.keyX = eye.m.keyY = 6;
  eye.m.weakPerStage[0] = 1;
  const int contrast[4] = {2, 2, 8, 8};
  std::memcpy(eye.m.coord, contrast, sizeof contrast);
  // An eye is a dark square beside a bright one, darker by more than the
  // flat square stands out from the ground.
  eye.m.alpha[0] = 1, eye.m.thr[0] = -110, eye.m.polarity[0] = 1, eye.m.stageThr[0] = 0.5f;
  writeSet(dir.path(), &parent.m, &all.face0.m, &none.m, &eye.m);
  std::vector<int> pixels(512 * 512);
  for (int y = 0; y < 512; ++y) {
    for (int x = 0; x < 512; ++x) {
      int v = 150;
      // Flat against ground differs by 250 - 150 = 100: enough for the parent's threshold of 60,
      // too little for the eye's 110.
      if (x >= 40 && x < 240 && y >= 100 && y < 300) v = 250;  // flat
      if (x >= 330 && x < 470 && y >= 150 && y < 290) {
        // Specks are 12 pixels wide and repeat every 36, at offsets 0, 36, 72 and 108, which makes
        // 4 by 4 in the 140 pixel square. Speck against square differs by 255, well past 110.
        v = (x - 330) % 36 < 12 && (y - 150) % 36 < 12 ? 0 : 255;  // dark specks
      }
      const int c[3] = {v, v, v};
      pixels[size_t(y) * 512 + x] = setrgb(c);
    }
  }
  st_image img{512, 512, pixels.data()};
  testRecognition plain, quick;
  ASSERT_EQ(plain.init(0, 0, dir.path().c_str()), 0);
  ASSERT_EQ(quick.init(0, 0, dir.path().c_str()), 0);
  plain.setPlainSearch(true);
  plain.recognize(&img);
  quick.recognize(&img);
  ASSERT_EQ(plain.getFaceNum(0), 1);
  ASSERT_EQ(quick.getFaceNum(0), 1);
  int a[4], b[4];
  float ea[4], eb[4];
  // The buffers have no initial values, so all four getters must have succeeded before the bytes
  // are compared.
  ASSERT_EQ(plain.getFaceRect(a, 0, 0), 0);
  ASSERT_EQ(quick.getFaceRect(b, 0, 0), 0);
  ASSERT_EQ(plain.getEyePosi(ea, 0, 0), 0);
  ASSERT_EQ(quick.getEyePosi(eb, 0, 0), 0);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  EXPECT_EQ(std::memcmp(ea, eb, sizeof ea), 0);
  // The flat square is centred at x = 140 and the specked one at x = 400, so 300 tells them apart.
  EXPECT_GT(a[0] + a[2] / 2, 300);  // the specked square's face
}

}  // namespace
}  // namespace velmora
