// Model building from an injected analysis record and a small template:
// the face square, the make-over driver's work area, the alpha masks and
// smoothing radii, the stored byte order, the info block and the container
// as a file reader takes it back.
#include "facekit/synth/model_build.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "facekit/analysis/cal/cal_convert.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/make_over_driver.h"
#include "facekit/synth/vl_synth.h"
#include "tests/facekit/synth/synth_fixtures.h"
#include "tests/facekit/synth/synth_resources.h"

namespace {

using namespace velmora;
using synth_test::FakeAnalysis;

class ModelBuilding : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeAnalysis::install();
    ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
  }
  void TearDown() override { setAnalysisEntry(nullptr); }

  faceBinMem* build() {
    VlSynth::Img photo{200, 200, rgb.data(), nullptr};
    void* out = nullptr;
    if (synth.MkOvrSynth(photo, res.templatePath.c_str(), &out) != 0) return nullptr;
    return static_cast<faceBinMem*>(out);
  }

  synth_test::SynthResources res;
  std::vector<unsigned char> rgb = synth_test::facePhoto();
  VlSynth synth;
};

TEST_F(ModelBuilding, ContainerHoldsTexturesMapsRecordAndInfo) {
  faceBinMem* c = build();
  ASSERT_NE(c, nullptr);
  unsigned char* px = nullptr;
  unsigned w = 0, h = 0;
  for (int id : {0, 1, 17}) {
    ASSERT_EQ(c->getImage(id, &px, &w, &h), 0) << id;
    EXPECT_EQ(w, 512u);
    EXPECT_EQ(h, 512u);
    std::free(px);
  }
  EXPECT_EQ(c->getImage(2, &px, &w, &h), 2);  // preset slots stay empty
  for (int id : {0, 1}) {
    ASSERT_EQ(c->getMap(id, &px, &w, &h), 0) << id;
    EXPECT_EQ(w, 512u);
    std::free(px);
  }
  // The torso map is the template's green plane (128 everywhere).
  ASSERT_EQ(c->getMap(1, &px, &w, &h), 0);
  EXPECT_EQ(px[256 * 512 + 256], 128);
  std::free(px);
  EXPECT_EQ(c->getMap(2, &px, &w, &h), 2);
  unsigned info[kInfoWords];
  ASSERT_TRUE(c->hasInfo());
  ASSERT_EQ(c->getInfo(info), 0);
  EXPECT_EQ(info[0], 1u);
  for (int k = 1; k < kInfoWords; ++k) EXPECT_EQ(info[k], 0u);

  unsigned char* bytes = nullptr;
  unsigned size = 0;
  ASSERT_EQ(c->getVLB(&bytes, &size), 0);
  ModelRecord r;
  ASSERT_EQ(readModelRecord(bytes, size, &r), 1);
  std::free(bytes);
  EXPECT_EQ(r.faceType, 1);
  EXPECT_EQ(r.count, 16);
  const int counts[6] = {12, 6, 6, 5, 12, 12};
  for (int s = 0; s < 6; ++s) {
    EXPECT_EQ(r.chara.segments[s].count, counts[s]);
    for (int k = counts[s]; k < kCharaSegmentPoints; ++k)  // undefined in the analysis
      EXPECT_EQ(r.chara.segments[s].xy[k][0], 0.0f) << s << " " << k;
  }
  // The chin box (left, top, right, bottom) lies about the mouth, below it.
  const float* tail = r.chara.tail;
  EXPECT_LT(tail[6], tail[4]);
  EXPECT_GT(tail[8], tail[4]);
  EXPECT_LT(tail[9], tail[5]);
  EXPECT_GT(tail[7], tail[9]);
  releaseModelRecord(&r);

  // Written as a file, the container reads back whole.
  const std::string path = res.dir.path() + "model.bin";
  ASSERT_EQ(writeFaceBinFile(path.c_str(), *c), 1);
  faceBin file;
  ASSERT_EQ(file.openFile(path.c_str()), 0);
  unsigned char* a = nullptr;
  unsigned char* b = nullptr;
  ASSERT_EQ(file.getImage(17, &a, &w, &h), 0);
  unsigned w2, h2;
  ASSERT_EQ(c->getImage(17, &b, &w2, &h2), 0);
  EXPECT_EQ(std::memcmp(a, b, size_t(w) * h * 4), 0);
  std::free(a);
  std::free(b);
  ASSERT_TRUE(file.hasInfo());
  VlSynth::DestroyFaceBin(c);
}

TEST_F(ModelBuilding, EyeModeOffGivesGrainAndNoInfoBlock) {
  ASSERT_EQ(synth.SetParami(VlSynth::kEyeMode, 0), 0);
  faceBinMem* c = build();
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->hasInfo());
  unsigned char* px = nullptr;
  unsigned w, h;
  ASSERT_EQ(c->getImage(17, &px, &w, &h), 0);
  // Inside the face the grain spreads the alpha over many values.
  std::vector<bool> seen(256, false);
  int distinct = 0;
  for (unsigned y = 200; y < 300; ++y)
    for (unsigned x = 200; x < 300; ++x) {
      const unsigned a = px[(size_t(y) * w + x) * 4 + 3];
      distinct += seen[a] ? 0 : 1;
      seen[a] = true;
    }
  EXPECT_GT(distinct, 20);
  std::free(px);
  VlSynth::DestroyFaceBin(c);
}

TEST_F(ModelBuilding, MakeOverAndCompositionSizesAreHonoured) {
  struct Case {
    int makeOver, model, composition;
    unsigned face, inner, chin;  // sides of textures 0, 17, 1
  };
  const Case cases[] = {{256, 512, 0, 256, 512, 512},
                        {1024, 512, 0, 1024, 512, 512},
                        {1024, 256, 1, 1024, 1024, 256},
                        {512, 128, 0, 512, 128, 128}};
  for (const Case& k : cases) {
    ASSERT_EQ(synth.Init(res.resources.c_str(), false), 0);
    ASSERT_EQ(synth.SetParami(VlSynth::kMakeOverTextureSize, k.makeOver), 0);
    ASSERT_EQ(synth.SetParami(VlSynth::kModelTextureSize, k.model), 0);
    ASSERT_EQ(synth.SetParami(VlSynth::kCompositionSize, k.composition), 0);
    faceBinMem* c = build();
    ASSERT_NE(c, nullptr) << k.makeOver << " " << k.model;
    const std::pair<int, unsigned> sides[] = {{0, k.face}, {17, k.inner}, {1, k.chin}};
    for (const auto& s : sides) {
      unsigned char* px = nullptr;
      unsigned w = 0, h = 0;
      ASSERT_EQ(c->getImage(s.first, &px, &w, &h), 0);
      EXPECT_EQ(w, s.second) << "texture " << s.first << " of " << k.makeOver << "/" << k.model;
      std::free(px);
    }
    VlSynth::DestroyFaceBin(c);
  }
}

TEST(BorderSmoothing, RadiiInDoublePrecision) {
  // 2.4424994e-6 x 85 x 170^2 is 5.99999 in double (6.0000 in float).
  EXPECT_EQ(borderSmoothingRadius(1.0, 85), 6);
  EXPECT_EQ(borderSmoothingRadius(1.0, 200), 2);
  EXPECT_EQ(borderSmoothingRadius(0.0, 85), 1);
  EXPECT_EQ(borderSmoothingRadius(0.5, 85), 3);
}

// Parts in face-texture units: the face record moved into its square.
struct TextureParts {
  synthParam sp = synth_test::faceRecord();
  TextureParts() {
    genModelParam gm{};
    gm.frameHeightRatio = 0.35f, gm.frameVerticalOffset = 0.4f;
    gm.makeOverSize = gm.modelSize = 16;
    std::vector<unsigned char> rgb(16 * 16 * 3, 9);
    uint32_t* a = nullptr;
    uint32_t* b = nullptr;
    resampleFaceTexture(&sp, &gm, rgb.data(), 16, 16, &a, &b);
    std::free(a);
  }
};

TEST(AlphaMasks, MouthCutsTheFaceAndEyesOnlyTheInnerAlpha) {
  const int n = 128;
  TextureParts t;
  std::vector<uint8_t> face(size_t(n) * n, 255);
  auto at = [n](const uint8_t* plane, float x, float y) { return plane[int(y * n) * n + int(x * n)]; };
  const float* eye = t.sp.parts[1].points[0];
  const float eyeC[2] = {eye[0] - 0.04f / 1.4285715f, eye[1]};  // the first eye's centre
  const float* mouth = t.sp.parts[3].points[2];
  for (int eyeMode : {1, 0}) {
    FaceAlphaMasks m;
    ChinBox chin;
    ASSERT_EQ(buildFaceAlphaMasks(t.sp.parts, n, eyeMode, face.data(), &m, &chin), 1);
    EXPECT_EQ(at(m.faceAlpha, mouth[0], mouth[1] - 0.02f), 0) << eyeMode;
    EXPECT_EQ(at(m.faceAlpha, 0.05f, 0.95f), 255) << eyeMode;  // far from every feature
    EXPECT_EQ(at(m.innerAlpha, eyeC[0], eyeC[1]), 0) << eyeMode;
    EXPECT_EQ(at(m.faceAlpha, eyeC[0], eyeC[1]), eyeMode ? 255 : 0) << eyeMode;
    EXPECT_GT(at(m.chinAlpha, mouth[0], mouth[1] - 0.03f), 200) << eyeMode;
    EXPECT_EQ(at(m.chinAlpha, 0.05f, 0.95f), 0) << eyeMode;
    EXPECT_LT(chin.left, t.sp.parts[3].points[0][0]);
    EXPECT_GT(chin.right, t.sp.parts[3].points[4][0]);
    EXPECT_LT(chin.bottom, mouth[1]);
    EXPECT_LT(chin.bottom, chin.top);
    releaseFaceAlphaMasks(&m);
  }
}

TEST(StoreModelImages, TexelsAreStoredRedFirst) {
  ModelBuild build;
  initModelBuild(&build);
  uint32_t* tex = static_cast<uint32_t*>(std::malloc(2 * sizeof(uint32_t)));
  tex[0] = 0x11223344u;  // red 0x11 in the top byte, alpha 0x44
  tex[1] = 0xA0B0C0D0u;
  build.slots[0] = ModelSlot{2, 1, tex};
  uint8_t* depth = static_cast<uint8_t*>(std::malloc(2));
  depth[0] = 5, depth[1] = 6;
  build.slots[13] = ModelSlot{2, 1, depth};
  faceBinMem c;
  ASSERT_EQ(storeModelImages(&build, &c, 1), 1);
  unsigned char* px = nullptr;
  unsigned w, h;
  ASSERT_EQ(c.getImage(0, &px, &w, &h), 0);
  const unsigned char expected[8] = {0x11, 0x22, 0x33, 0x44, 0xA0, 0xB0, 0xC0, 0xD0};
  EXPECT_EQ(std::memcmp(px, expected, 8), 0);
  std::free(px);
  ASSERT_EQ(c.getMap(0, &px, &w, &h), 0);
  EXPECT_EQ(px[1], 6);
  std::free(px);
  // A map the container refuses (larger than it holds) fails the store; the
  // container does not read its pixels before refusing.
  build.slots[12] = ModelSlot{1 << 14, 1 << 14, std::malloc(1)};
  faceBinMem refusing;
  EXPECT_EQ(storeModelImages(&build, &refusing, 1), 0);
  releaseModelBuild(&build);
}

TEST(FaceSquare, DirectionsAndTheOutsideFill) {
  // A 64 x 64 photo, rows from the top: red 255 in the top-right quarter.
  const int side = 64;
  std::vector<unsigned char> rgb(size_t(side) * side * 3, 0);
  for (int row = 0; row < side / 2; ++row)
    for (int x = side / 2; x < side; ++x) rgb[(size_t(row) * side + x) * 3] = 255;
  genModelParam gm{};
  gm.frameHeightRatio = 0.35f, gm.frameVerticalOffset = 0.4f;
  gm.makeOverSize = gm.modelSize = 32;
  gm.fillColour[1] = 1.0f;
  // Texture rows are bottom-up: texel (0, 0) is the face square's bottom
  // left; a half turn (direction 2) reads it from the photo's top right.
  for (int direction : {0, 2}) {
    synthParam sp = synth_test::faceRecord(direction);
    uint32_t* a = nullptr;
    uint32_t* b = nullptr;
    ASSERT_EQ(resampleFaceTexture(&sp, &gm, rgb.data(), side, side, &a, &b), 1);
    EXPECT_EQ(b, nullptr);
    EXPECT_EQ(a[0] >> 24 > 200u, direction == 2) << direction;  // 255 reads 253
    EXPECT_EQ(a[0] & 255u, 255u);
    std::free(a);
  }
  // The square (side 1.43) reaches past the photo: with the fill those
  // texels take the fill colour (green 255, alpha 0).
  gm.outsideFill = 1;
  synthParam sp = synth_test::faceRecord();
  uint32_t* a = nullptr;
  uint32_t* b = nullptr;
  ASSERT_EQ(resampleFaceTexture(&sp, &gm, rgb.data(), side, side, &a, &b), 1);
  EXPECT_EQ(a[0], 0x00FF0000u);
  EXPECT_NE(a[16 * 32 + 16], 0x00FF0000u);
  std::free(a);
  // The points moved into square units, clamped to [0.001, 0.999].
  EXPECT_NEAR(sp.parts[0].points[0][0], (0.75f - (0.5f - 0.71428573f)) / 1.4285715f, 1e-5);
  EXPECT_NEAR(gm.eyeDistance, 0.2f / 1.4285715f, 1e-3);
}

TEST(FaceSquare, TexturesKeptForAPhotoFollowTheirParameters) {
  // Textures sampled for photo number 9 are kept; a call with another fill,
  // direction or size samples afresh, and each gives what a fresh sample
  // (no photo number) gives.
  const int side = 64;
  std::vector<unsigned char> rgb(size_t(side) * side * 3);
  for (size_t k = 0; k < rgb.size(); ++k) rgb[k] = (unsigned char)(k * 7 % 251);
  auto sample = [&](uint64_t photoId, int fill, int direction, int size) {
    genModelParam gm{};
    gm.frameHeightRatio = 0.35f, gm.frameVerticalOffset = 0.4f;
    gm.makeOverSize = gm.modelSize = size;
    gm.outsideFill = fill;
    gm.fillColour[1] = 1.0f;
    synthParam sp = synth_test::faceRecord(direction);
    uint32_t* a = nullptr;
    uint32_t* b = nullptr;
    EXPECT_EQ(resampleFaceTexture(&sp, &gm, rgb.data(), side, side, &a, &b, photoId), 1);
    std::vector<uint32_t> tex(a, a + size * size);
    std::free(a);
    return tex;
  };
  const struct {
    int fill, direction, size;
  } runs[] = {{0, 0, 32}, {0, 0, 32}, {1, 0, 32}, {1, 2, 32}, {1, 2, 16}, {0, 0, 32}};
  for (const auto& r : runs)
    EXPECT_EQ(sample(9, r.fill, r.direction, r.size), sample(0, r.fill, r.direction, r.size))
        << r.fill << " " << r.direction << " " << r.size;
  EXPECT_NE(sample(9, 1, 0, 32), sample(9, 0, 0, 32));
  releaseFaceTextureCache();
}

// A work area over the face-like feature set with a uniform texture.
struct WorkArea {
  static constexpr int b = 32, n = 16;
  std::vector<uint32_t> texture = std::vector<uint32_t>(size_t(b) * b, 0xFF7890C8u);
  std::vector<uint8_t> face = std::vector<uint8_t>(n * n, 1), depth = face, torso = face;
  tmpfiles area;
  WorkArea() {
    std::memset(&area, 0, sizeof area);
    const vlmfeature_st f = synth_test::faceLikeFeatures(0);
    for (int g = 0; g < kFeatGroups; ++g) area.count[g] = f.count[g];
    std::memcpy(area.points, f.points, sizeof area.points);
    area.count[1] = area.count[2] = 6;
    area.count[3] = 5;
    std::memcpy(area.rightEye, f.rightEye, 8);
    std::memcpy(area.leftEye, f.leftEye, 8);
    std::memcpy(area.mouth, f.mouth, 8);
    area.inputTexture = area.outputTexture = texture.data();
    area.facePlane = face.data(), area.depthPlane = depth.data(), area.torsoPlane = torso.data();
    area.planeWidth = area.planeHeight = n;
    area.textureWidth = area.textureHeight = b;
  }
};

// The face texture of a photo, sampled as model building does.
std::vector<uint32_t> faceTexture(const std::vector<unsigned char>& rgb, int w, int h) {
  genModelParam gm{};
  gm.frameHeightRatio = 0.35f, gm.frameVerticalOffset = 0.4f;
  gm.makeOverSize = gm.modelSize = 512;
  synthParam sp = synth_test::faceRecord();
  uint32_t* a = nullptr;
  uint32_t* b = nullptr;
  EXPECT_EQ(resampleFaceTexture(&sp, &gm, rgb.data(), w, h, &a, &b), 1);
  std::vector<uint32_t> tex(a, a + 512 * 512);
  std::free(a);
  return tex;
}

TEST(FaceSquare, PhotosMoreThanTwiceTheTextureAreHalvedFirst) {
  // 2000 x 1500 is halved once (750 / 512 is below 2): its texture is the
  // one of its half. 1024 x 1024 is not halved (1024 / 512 is not above 2).
  srand48(3);
  for (const auto& size : {std::pair<int, int>{2000, 1500}, {1024, 1024}}) {
    const int w = size.first, h = size.second;
    std::vector<unsigned char> photo(size_t(w) * h * 3), half(size_t(w / 2) * (h / 2) * 3);
    for (auto& v : photo) v = (unsigned char)(lrand48() & 255);
    cal_halfImage3(photo.data(), half.data(), w, h);
    const bool same = faceTexture(photo, w, h) == faceTexture(half, w / 2, h / 2);
    EXPECT_EQ(same, w == 2000) << w << " x " << h;
  }
}

TEST(MakeOverDriver, NegativeRatioPaintsTheTemplateOverTheFace) {
  synth_test::SynthResources res;
  MftData d = synth_test::faceLikeMft();
  d.ratio = -1.0f;
  ASSERT_EQ(synth_test::writeTemplate(res.templatePath, formatMFT(d), synth_test::TemplateImages()), 1);
  WorkArea w;
  ASSERT_EQ(VlMakeOverDir(4, 0, res.templatePath.c_str(), nullptr, &w.area), 1);
  // The face's frame: outside the face disc the template picture (red
  // growing with x, blue 60), inside the face, recoloured but uniform.
  auto red = [&w](int x, int y) { return int(w.texture[y * 32 + x] & 255u); };
  EXPECT_NEAR(int((w.texture[1 * 32 + 1] >> 16) & 255u), 60, 2);
  EXPECT_LT(red(1, 1) + 100, red(30, 1));
  EXPECT_NEAR(red(12, 16), red(20, 16), 1);
  EXPECT_EQ(w.area.madeWidth, 32);
  EXPECT_FLOAT_EQ(w.area.points[0][3][0], synth_test::faceLikeFeatures(0).points[0][3][0]);
}

TEST(MakeOverDriver, WorkAreaFilledFromTheTemplateOrLeftAlone) {
  synth_test::SynthResources res;
  WorkArea w;
  const int b = WorkArea::b, n = WorkArea::n;
  tmpfiles& area = w.area;
  std::vector<uint32_t>& texture = w.texture;
  std::vector<uint8_t>&face = w.face, &depth = w.depth, &torso = w.torso;
  const tmpfiles before = area;
  EXPECT_EQ(VlMakeOverDir(0, 0, res.templatePath.c_str(), nullptr, &area), 0);
  EXPECT_EQ(VlMakeOverDir(4, 0, (res.dir.path() + "none.mko").c_str(), nullptr, &area), 0);
  EXPECT_EQ(std::memcmp(&area, &before, sizeof area), 0);
  EXPECT_EQ(face[0], 1);

  ASSERT_EQ(VlMakeOverDir(4, 0, res.templatePath.c_str(), nullptr, &area), 1);
  EXPECT_EQ(area.madeWidth, 64);
  // Planes cut to the crop (10 % to 90 %): the face disc in the middle, the
  // depth growing upwards, the torso factor 128.
  EXPECT_GT(face[8 * n + 8], 200);
  EXPECT_EQ(face[0], 0);
  EXPECT_LT(depth[1 * n + 8], depth[14 * n + 8]);
  EXPECT_EQ(torso[5 * n + 5], 128);
  // Outside the face the template picture shows: red grows with x.
  EXPECT_LT(texture[b + 1] & 255u, texture[b + b - 2] & 255u);
}

}  // namespace
