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

TEST(CommittedCascades, FindTheFaceAndBothEyesInThePortrait) {
  std::vector<unsigned char> rgb;
  unsigned w = 0;
  unsigned h = 0;
  ASSERT_EQ(lodepng::decode(rgb, w, h, sourcePath("tests/fixtures/faces/astronaut.png"), LCT_RGB, 8), 0u);
  ASSERT_EQ(w, 512u);
  ASSERT_EQ(h, 512u);
  // The analysis hands the finder its square bottom-up.
  std::vector<int> square(size_t(w) * h);
  for (unsigned r = 0; r < h; ++r) {
    for (unsigned c = 0; c < w; ++c) {
      const unsigned char* px = &rgb[(size_t(h - 1 - r) * w + c) * 3];
      const int v[3] = {px[0], px[1], px[2]};
      square[size_t(r) * w + c] = velmora::setrgb(v);
    }
  }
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

}  // namespace
