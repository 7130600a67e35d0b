// Loading face models and expression texts through the public classes, on
// the headless context: what the model record, the maps, the common parts
// and the expression text must hold, and what a refused file leaves.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

#include "facekit/playback/face.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/render_grid.h"
#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_impl.h"
#include "facekit/playback/vl_render.h"
#include "facekit/synth/face_bin.h"
#include "platform/gl/headless_context.h"
#include "tests/facekit/playback/playback_fixtures.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace playback_test;
using velmora::VlFace;
using velmora::VlRender;

// Byte offsets into the model record. A segment is a count of 4 bytes and room for 32 points of 8
// bytes, 260 in all. Eighteen of them from 48 on end at 4728, and the tail fills the 72 bytes up
// to the expression count at 4800.
constexpr size_t kChara = 48, kSegment = 260, kCount = 4800, kExpr = 4864;

// Writes the lowest byte first whatever the host's byte order: 0x01020304 becomes 04 03 02 01.
void putWord(std::vector<unsigned char>& r, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) r[at + size_t(k)] = uint8_t(v >> (8 * k));
}
void putFloat(std::vector<unsigned char>& r, size_t at, float f) {
  uint32_t v;
  // Copies the bits as they are, so NaN and infinity reach the record unchanged.
  std::memcpy(&v, &f, 4);
  putWord(r, at, v);
}
// The 4 steps over the segment's point count. Point 2 of segment 1 is at 48 + 260 + 4 + 16 = 328.
size_t pointAt(int segment, int point) { return kChara + kSegment * size_t(segment) + 4 + 8 * size_t(point); }

// Members are destroyed in reverse order, so the face goes before the renderer and the directory.
// The context is shared by the suite and outlives them all.
class FaceLoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string error;
    // The static pointer takes over ownership here, and TearDownTestSuite deletes it.
    context_ = gl::HeadlessContext::create(16, 16, &error).release();
    ASSERT_NE(context_, nullptr) << error;
  }
  static void TearDownTestSuite() {
    delete context_;
    context_ = nullptr;
  }
  void SetUp() override {
    velmora::vlRect view{0, 0, 256, 256};
    ASSERT_EQ(render.Init(dir.path().c_str(), view, nullptr), 0);
  }
  // Loads the fixture model with its record replaced.
  int loadRecord(const std::vector<unsigned char>& record) {
    auto model = fixtureModel();
    // Only the record is exchanged; maps and images stay those of the fixture, so a refusal is due
    // to the record.
    model->setVLB(record.data(), unsigned(record.size()));
    return face.Load(model.get());
  }
  // Null after a refused load, so a test must check the load before it looks inside.
  velmora::tag_vlFace* loaded() { return face.impl()->face; }

  static gl::HeadlessContext* context_;
  testing_support::TempDir dir;
  VlRender render;
  VlFace face;
};

gl::HeadlessContext* FaceLoad::context_ = nullptr;

TEST_F(FaceLoad, ModelRecordsWhoseCountsOrNumbersDoNotFitAreRefused) {
  const std::vector<unsigned char> good = fixtureRecord();
  // Each expression takes 528 bytes and the fixture has 9, which puts the layer count at 4864 +
  // 4752 = 9616.
  const size_t layers = kExpr + 528 * 9;
  // Either word or value is written at the offset, as isFloat says. Eyelid counts cover two lines
  // of equal length: 26 means two of 13, 2 means two of 1, and 21 cannot be split. A segment of 33
  // points is one more than its 260 bytes hold.
  struct Case {
    const char* name;
    size_t at;
    uint32_t word;
    bool isFloat;
    float value;
  } cases[] = {
      {"version 3", 16, 3, false, 0},
      {"magic", 0, 0x4D4C4556u ^ 1u, false, 0},
      {"129 expressions", kCount, 129, false, 0},
      {"12 layers", layers, 12, false, 0},
      {"odd eyelid count", kChara + kSegment * 16, 21, false, 0},
      {"eyelid lines of 13 points", kChara + kSegment * 16, 26, false, 0},
      {"eyelid lines of 1 point", kChara + kSegment * 17, 2, false, 0},
      {"eye of 5 points", kChara + kSegment * 1, 5, false, 0},
      {"mouth of 4 points", kChara + kSegment * 3, 4, false, 0},
      {"segment of 33 points", kChara + kSegment * 0, 33, false, 0},
      {"NaN in a point", pointAt(1, 2), 0, true, std::numeric_limits<float>::quiet_NaN()},
      {"infinity in the tail", kChara + kSegment * 18 + 4 * 12, 0, true, std::numeric_limits<float>::infinity()},
      {"NaN in the rectangle", 4816 + 8, 0, true, std::numeric_limits<float>::quiet_NaN()},
      {"infinity in an expression", kExpr + 8 + 4 * 3, 0, true, -std::numeric_limits<float>::infinity()},
  };
  for (const Case& c : cases) {
    // Starts from a fresh good record each time, so damage does not add up from case to case.
    std::vector<unsigned char> r = good;
    if (c.isFloat) putFloat(r, c.at, c.value);
    else putWord(r, c.at, c.word);
    testing_support::LogCapture log;
    velmora::vlSetError(0);
    EXPECT_EQ(loadRecord(r), -2) << c.name;
    EXPECT_EQ(velmora::vlGetError(), velmora::kVlErrModel) << c.name;
    EXPECT_EQ(log.count("Failed to load face model object.\n"), 1) << c.name;
    EXPECT_EQ(loaded(), nullptr) << c.name;
  }
  // Short records (the last cuts into the layer count).
  for (size_t size : {size_t(100), size_t(4800), good.size() - 13}) {
    testing_support::LogCapture log;
    EXPECT_EQ(loadRecord(std::vector<unsigned char>(good.begin(), good.begin() + long(size))), -2) << size;
  }
  // The untouched record still loads, so the refusals came from the edits and left nothing behind
  // that blocks the next load.
  EXPECT_EQ(loadRecord(good), 0);
}

TEST_F(FaceLoad, ContainersWithoutARecordAreRefused) {
  velmora::faceBinMem empty;
  testing_support::LogCapture log;
  EXPECT_EQ(face.Load(&empty), -2);
  EXPECT_EQ(face.Load(nullptr), -2);
  EXPECT_EQ(log.count("Failed to load face model object.\n"), 2);
  // A failed load leaves no model behind, and the controllers then do nothing.
  ASSERT_EQ(face.Load(fixtureModel().get()), 0);
  EXPECT_EQ(face.Load(&empty), -2);
  EXPECT_EQ(loaded(), nullptr);
  EXPECT_EQ(face.GetCtlAnimation()->Update(100), 0);
  EXPECT_EQ(render.Draw(), 0);
}

TEST_F(FaceLoad, VersionTwoLayersAreTakenAndVersionOneGetsItsDefaults) {
  std::vector<unsigned char> r = fixtureRecord();
  const size_t layers = kExpr + 528 * 9;
  putWord(r, layers, 2);
  // The bytes added for the second layer are zero, and that is enough for the record to be taken.
  r.resize(layers + 16 + 64 + 60, 0);
  ASSERT_EQ(loadRecord(r), 0);
  EXPECT_EQ(loaded()->layerCount, 2);

  // Version 1: no layer count; eyelid values and entry numbering of old.
  r = fixtureRecord();
  putWord(r, 16, 1);
  r.resize(layers);
  ASSERT_EQ(loadRecord(r), 0);
  const float* lid = velmora::eyelidParams(loaded(), 1);
  EXPECT_FLOAT_EQ(lid[0], 0.2f);
  EXPECT_FLOAT_EQ(lid[1], 0.4f);
  float colour[3];
  velmora::vlGetEyeColor(loaded(), colour);
  EXPECT_FLOAT_EQ(colour[0], 80.0f / 255);
  EXPECT_FLOAT_EQ(colour[2], 10.0f / 255);
  // Old records number entry types differently, and a stored 1 is turned into 3 on loading. The
  // text loader does the same for version 3.
  EXPECT_EQ(loaded()->expressions[0].entries[0].type, 3);  // written 1
  EXPECT_EQ(loaded()->expressions[0].entries[1].type, 0);
}

TEST_F(FaceLoad, ExpressionFieldsMoveTheirPairsAndNeverTheBorder) {
  // The container is a temporary that dies at the end of this statement, so whatever the face
  // needs later it must hold itself.
  ASSERT_EQ(face.Load(fixtureModel().get()), 0);
  velmora::tag_vlFace* f = loaded();
  const int C = velmora::vlGridColumns(), R = velmora::vlGridRows(), V = velmora::vlGridVertices();
  // The vertex nearest the entry's centre (0.5, 0.3) moves right in pair 0 only.
  const int centre = velmora::getYIndex(0.3f) * (C + 1) + velmora::getXIndex(0.5f);
  // A vertex has eight values, four pairs of x and y: e[0] is the x shift of pair 0 and e[2] that
  // of pair 1.
  const float* e = velmora::exprEffect(f, 0, centre, V);
  EXPECT_GT(e[0], 0.02f);
  EXPECT_FLOAT_EQ(e[2], 0.0f);
  for (int i = 0; i <= R; ++i)
    for (int j = 0; j <= C; ++j) {
      // Skips the inner vertices, which leaves rows 0 and R and columns 0 and C.
      if (i != 0 && j != 0 && i != R && j != C) continue;
      const float* b = velmora::exprEffect(f, 0, i * (C + 1) + j, V);
      for (int k = 0; k < 8; ++k) ASSERT_EQ(b[k], 0.0f) << i << ", " << j;
    }
  // Expressions of type 0 only contribute nothing.
  const float* quiet = velmora::exprEffect(f, 1, centre, V);
  for (int k = 0; k < 8; ++k) EXPECT_EQ(quiet[k], 0.0f);
}

TEST_F(FaceLoad, MapsOfAnotherSizeThanTheDepthMapAreRefused) {
  auto model = fixtureModel();
  // Only map 1 gets the odd size; the depth map keeps the fixture's.
  std::vector<unsigned char> weight(16 * 16, 255);
  model->addMap(1, weight.data(), 16, 16);
  velmora::vlSetError(0);
  EXPECT_EQ(face.Load(model.get()), -2);
  EXPECT_EQ(velmora::vlGetError(), velmora::kVlErrModel);
}

TEST_F(FaceLoad, MissingImagesComeFromTheCommonPartsAndOptionalOnesMayBeAbsent) {
  // Without image 13 and without common parts: refused.
  auto model = fixtureModel();
  velmora::faceBinMem without;
  unsigned char* bytes = nullptr;
  unsigned size = 0, w = 0, h = 0;
  // The getters hand out a block that the caller must free. It is freed right after being put into
  // the new container, so the container has to keep its own copy.
  ASSERT_EQ(model->getVLB(&bytes, &size), 0);
  without.setVLB(bytes, size);
  std::free(bytes);
  for (int id = 0; id < velmora::kFaceImages; ++id)
    if (id != 13 && model->getImage(id, &bytes, &w, &h) == 0) {
      // Reached only when the image exists; an absent one gives nothing to add or free.
      without.addImage(id, bytes, w, h);
      std::free(bytes);
    }
  for (int id = 0; id < 2; ++id) {
    ASSERT_EQ(model->getMap(id, &bytes, &w, &h), 0);
    without.addMap(id, bytes, w, h);
    std::free(bytes);
  }
  unsigned info[velmora::kInfoWords] = {};
  without.setInfo(info);
  EXPECT_EQ(face.Load(&without), -2);

  // With "comparts.bin" holding image 13 it loads (images 2, 5 and 12 are
  // absent everywhere); the eye mode stays off for an all-zero info block.
  velmora::faceBinMem common;
  const auto magenta = picture(8, [](float, float) { return kMagenta; });
  common.addImage(13, magenta.data(), 8, 8);
  // The renderer was given this directory in SetUp, before the file existed, so the common parts
  // must be looked up when a face loads and not at Init.
  ASSERT_EQ(velmora::writeFaceBinFile((dir.path() + "comparts.bin").c_str(), common), 1);
  ASSERT_EQ(face.Load(&without), 0);
  EXPECT_NE(loaded()->textures[13], nullptr);
  EXPECT_EQ(loaded()->textures[2], nullptr);
  EXPECT_EQ(loaded()->eyeMode, 0);
  EXPECT_EQ(loaded()->hasEyeBore, 1);

  // The model's info flag gives eye mode without eye bore.
  ASSERT_EQ(face.Load(model.get()), 0);
  EXPECT_EQ(loaded()->eyeMode, 1);
  EXPECT_EQ(loaded()->hasEyeBore, 0);
}

// An expression text of the version and count; entries of type 1; a NaN in
// the first value when asked.
std::string exprText(int version, int count, bool nan = false) {
  // The layout is a version line, a count, eight numbers, and then for each expression a name
  // line, one value and 16 entries of eight numbers. Only the first entry gets type 1.
  std::ostringstream t;
  t << "faceanim:" << version << "\n" << count << "\n";
  for (float v : {0.3f, 0.3f, 0.6f, 0.6f, 0.42f, 0.58f, 0.34f, 0.66f}) t << v << "\n";
  for (int e = 0; e < count; ++e) {
    t << "expression " << e << "\n" << (nan && e == 0 ? "nan" : "0.5") << "\n";
    for (int k = 0; k < 16; ++k) t << (k == 0 ? 1 : 0) << " 0.5 0.3 0 0.01 1 1 0\n";
  }
  return t.str();
}

TEST_F(FaceLoad, ExpressionTextVersionsAndCounts) {
  ASSERT_EQ(face.Load(fixtureModel().get()), 0);
  velmora::VlCtlAnimation* a = face.GetCtlAnimation();
  // The order of rows matters, since all of them act on one face: a refused text must leave the
  // 128 expressions of the last accepted one. Cutting 14 characters removes "faceanim:3" and "16"
  // with their line ends, so both header lines are gone.
  struct Case {
    const char* name;
    std::string text;
    const char* file;
    int result, count, firstType;
  } cases[] = {
      {"version 3, 9 expressions", exprText(3, 9), "a.txt", 0, 9, 3},
      {"version 4 keeps its types", exprText(4, 12), "a.txt", 0, 12, 1},
      {"version 3, 128 expressions", exprText(3, 128), "a.txt", 0, 128, 3},
      {"version 2", exprText(2, 16), "a.txt", -6, 128, 3},
      {"8 expressions", exprText(3, 8), "a.txt", -6, 128, 3},
      {"129 expressions", exprText(3, 129), "a.txt", -6, 128, 3},
      {"a NaN", exprText(3, 10, true), "a.txt", -6, 128, 3},
      {"cut short", exprText(3, 10).substr(0, 300), "a.txt", -6, 128, 3},
      {"no header", exprText(3, 16).substr(14), "a.txt", -6, 128, 3},
      {"a library path", exprText(3, 9), "a.dll", -6, 128, 3},
  };
  for (const Case& c : cases) {
    const std::string path = dir.path() + c.file;
    // The temporary stream closes at the end of the statement, so the text is on disk before it is
    // read.
    std::ofstream(path) << c.text;
    testing_support::LogCapture log;
    EXPECT_EQ(a->SetExprData(path.c_str()), c.result) << c.name;
    EXPECT_EQ(log.count("Faile to load expression data: " + path + "\n"), c.result ? 1 : 0) << c.name;
    EXPECT_EQ(velmora::vlGetFaceParami(loaded(), 1), c.count) << c.name;
    EXPECT_EQ(loaded()->expressions[0].entries[0].type, c.firstType) << c.name;
    // Holds after accepted and refused texts alike: index 4 is off and index 5 is on.
    EXPECT_EQ(loaded()->expressions[4].enabled, 0) << c.name;
    EXPECT_EQ(loaded()->expressions[5].enabled, 1) << c.name;
  }
  // The backup holds the expressions before the last replacement.
  EXPECT_EQ(loaded()->backupCount, 128);
}

TEST_F(FaceLoad, RendererInitRefusesBadSettingsAndMissingDirectories) {
  VlRender other;
  velmora::vlRect view{0, 0, 256, 256};
  testing_support::LogCapture log;
  VlRender::Context small{19, 1};
  EXPECT_EQ(other.Init(dir.path().c_str(), view, &small), -1);
  EXPECT_EQ(log.count("Failed to init VlRender\n"), 1);
  EXPECT_EQ(other.Init((dir.path() + "none").c_str(), view, nullptr), -2);
  EXPECT_EQ(log.count("invalid commonPartsDir: " + dir.path() + "none\n"), 1);
  // The two refused calls must not have changed the grid, which still has 40 columns.
  EXPECT_EQ(velmora::vlGridColumns(), 40);
  // The grid may not change under a loaded face.
  ASSERT_EQ(face.Load(fixtureModel().get()), 0);
  // Expression shifts are stored per grid vertex, so 60 columns would no longer match the loaded
  // face. Null settings on the next call keep the current grid and are accepted.
  VlRender::Context wide{60, 1};
  EXPECT_EQ(other.Init(dir.path().c_str(), view, &wide), -1);
  EXPECT_EQ(other.Init(dir.path().c_str(), view, nullptr), 0);
}

}  // namespace
