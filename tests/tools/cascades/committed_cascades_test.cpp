// The committed cascade files of the kit: they read through the finder,
// write back byte for byte, and find the face and both eyes in a real photo.
#include <gtest/gtest.h>

#include <lodepng.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "facekit/finder/machine_param.h"
#include "facekit/finder/machine_param_reader.h"
#include "facekit/finder/machine_param_writer.h"
#include "facekit/finder/st_image.h"
#include "facekit/finder/test_recognition.h"

namespace {

std::string sourcePath(const std::string& rel) {
  const char* root = std::getenv("QD_SOURCE_DIR");
  return std::string(root ? root : ".") + "/" + rel;
}

const std::string kKitDir = sourcePath("assets/kit");

struct CascadeFile {
  const char* name;
  int window;
};

// The face cascades share the 20-unit root window the search sizes its
// windows by; the eye cascade has its own.
const CascadeFile kFiles[] = {
    {"pbface020machineparam", 20},
    {"pbface0machineparam", 20},
    {"pbface20machineparam", 20},
    {"pbeyemachineparam", 16},
};

std::vector<unsigned char> fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

TEST(CommittedCascades, ReadSoundAndWriteBackTheSameBytes) {
  for (const CascadeFile& f : kFiles) {
    SCOPED_TRACE(f.name);
    const std::string path = kKitDir + "/" + f.name;
    velmora::machineParam m;
    ASSERT_EQ(velmora::readMachineParamInherit(&m, path.c_str(), nullptr), velmora::kReadOk);
    EXPECT_EQ(velmora::checkMachineParam(&m), nullptr);
    EXPECT_EQ(m.kind, velmora::kCascadeReal);
    EXPECT_EQ(m.winW, f.window);
    EXPECT_EQ(m.winH, f.window);
    EXPECT_GE(m.nStages, 1);
    const std::vector<unsigned char> stored = fileBytes(path);
    std::vector<unsigned char> again(velmora::machineParamFileSize(&m));
    ASSERT_EQ(velmora::encodeMachineParam(&m, again.data(), again.size()), 0);
    EXPECT_EQ(again, stored);
    velmora::deleteCascadeMachineParamInherit(&m);
  }
}

// The public-domain astronaut portrait (512 x 512). Its eye centres, rows
// from the top, as the landmark labeller gives them: the eye at the larger
// x (the image's right) first.
constexpr float kRightEye[2] = {247.2f, 104.0f};
constexpr float kLeftEye[2] = {204.1f, 101.8f};

// The portrait as the analysis hands it to the finder: bottom-up words.
std::vector<int> portraitSquare() {
  std::vector<unsigned char> rgb;
  unsigned w = 0;
  unsigned h = 0;
  EXPECT_EQ(lodepng::decode(rgb, w, h, sourcePath("tests/fixtures/faces/astronaut.png"), LCT_RGB, 8), 0u);
  EXPECT_EQ(w, 512u);
  EXPECT_EQ(h, 512u);
  std::vector<int> square(size_t(512) * 512);
  if (w != 512 || h != 512) return square;
  for (unsigned r = 0; r < h; ++r) {
    for (unsigned c = 0; c < w; ++c) {
      const unsigned char* px = &rgb[(size_t(h - 1 - r) * w + c) * 3];
      const int v[3] = {px[0], px[1], px[2]};
      square[size_t(r) * w + c] = velmora::setrgb(v);
    }
  }
  return square;
}

TEST(CommittedCascades, FindTheFaceAndBothEyesInThePortrait) {
  std::vector<int> square = portraitSquare();
  const unsigned w = 512;
  const unsigned h = 512;
  velmora::testRecognition finder;
  ASSERT_EQ(finder.init(0, 0, kKitDir.c_str()), 0);
  velmora::st_image img{int(w), int(h), square.data()};
  finder.recognize(&img);
  ASSERT_EQ(finder.getFaceNum(0), 1);

  float eyes[4];
  ASSERT_EQ(finder.getEyePosi(eyes, 0, 0), 0);
  const float flip = float(h - 1);
  const float eyeDistance = std::hypot(kRightEye[0] - kLeftEye[0], kRightEye[1] - kLeftEye[1]);
  EXPECT_LT(std::hypot(eyes[0] - kRightEye[0], eyes[1] - (flip - kRightEye[1])), 0.2f * eyeDistance);
  EXPECT_LT(std::hypot(eyes[2] - kLeftEye[0], eyes[3] - (flip - kLeftEye[1])), 0.2f * eyeDistance);

  int rect[4];
  ASSERT_EQ(finder.getFaceRect(rect, 0, 0), 0);
  for (const float* eye : {kRightEye, kLeftEye}) {
    EXPECT_GT(eye[0], float(rect[0]));
    EXPECT_LT(eye[0], float(rect[0] + rect[2]));
    EXPECT_GT(flip - eye[1], float(rect[1]));
    EXPECT_LT(flip - eye[1], float(rect[1] + rect[3]));
  }
}

// The portrait rolled and scaled about the eyes' midpoint (bilinear, edges
// repeated): the face and both eyes are still found where they moved to.
TEST(CommittedCascades, FindThePortraitRolledAndScaled) {
  const std::vector<int> square = portraitSquare();
  const velmora::st_image src{512, 512, const_cast<int*>(square.data())};
  const float flip = 511.0f;
  const float mx = 0.5f * (kRightEye[0] + kLeftEye[0]);
  const float my = flip - 0.5f * (kRightEye[1] + kLeftEye[1]);
  const float eyeDistance = std::hypot(kRightEye[0] - kLeftEye[0], kRightEye[1] - kLeftEye[1]);
  struct Case {
    float roll, scale;
  };
  const Case cases[] = {{-15, 1}, {-10, 1}, {-5, 1}, {5, 1}, {10, 1}, {15, 1},
                        {0, 0.7f}, {0, 0.8f}, {0, 0.9f}, {0, 1.2f}};
  velmora::testRecognition finder;
  ASSERT_EQ(finder.init(0, 0, kKitDir.c_str()), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "roll " << c.roll << " scale " << c.scale);
    const float a = c.roll * float(M_PI) / 180.0f;
    const float co = std::cos(a) / c.scale;
    const float si = std::sin(a) / c.scale;
    std::vector<int> moved(square.size());
    for (int i = 0; i < 512; ++i) {
      for (int j = 0; j < 512; ++j) {
        const float u = float(j) - mx;
        const float v = float(i) - my;
        const float x = std::min(std::max(mx + co * u + si * v, 0.0f), 511.0f);
        const float y = std::min(std::max(my - si * u + co * v, 0.0f), 511.0f);
        int rgb[3];
        velmora::interporgb(rgb, x, y, &src);
        moved[size_t(i) * 512 + size_t(j)] = velmora::setrgb(rgb);
      }
    }
    velmora::st_image img{512, 512, moved.data()};
    finder.recognize(&img);
    float eyes[4];
    if (finder.getFaceNum(0) != 1 || finder.getEyePosi(eyes, 0, 0) != 0) {
      ADD_FAILURE() << "no face with both eyes";
      continue;
    }
    // Where the labelled eyes went: the inverse of the sampling above.
    const float labels[2][2] = {{kRightEye[0], flip - kRightEye[1]}, {kLeftEye[0], flip - kLeftEye[1]}};
    for (int e = 0; e < 2; ++e) {
      const float u = labels[e][0] - mx;
      const float v = labels[e][1] - my;
      const float k = c.scale;
      const float ex = mx + k * (std::cos(a) * u - std::sin(a) * v);
      const float ey = my + k * (std::sin(a) * u + std::cos(a) * v);
      EXPECT_LT(std::hypot(eyes[2 * e] - ex, eyes[2 * e + 1] - ey), 0.2f * eyeDistance * c.scale) << "eye " << e;
    }
  }
}

}  // namespace
