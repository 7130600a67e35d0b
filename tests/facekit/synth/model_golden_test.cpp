// Models built from the committed test photo and committed character
// templates, compared with checksums of their whole content (images, maps,
// record, info block). The analysis is injected (a hand-placed record on the
// photo's face) so the figures depend on model building alone. A change of
// any byte of a model fails here; when a change of the models is meant, the
// new checksums are printed by the failing test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <lodepng.h>

#include "facekit/synth/face_bin.h"
#include "facekit/synth/vl_synth.h"
#include "tests/facekit/synth/synth_fixtures.h"
#include "tests/facekit/synth/synth_resources.h"

namespace {

using namespace velmora;
using synth_test::FakeAnalysis;

constexpr int kPhotoSide = 512;

std::string sourceDir() { return std::string(std::getenv("QD_SOURCE_DIR")); }

std::string templateOf(const char* name) {
  return sourceDir() + "/assets/kit/narikiri/" + name + "/face.mko";
}

// Pixel positions of the photo (y down) into the analysis frame (y up).
void placePart(synthParamPart* part, const float (*px)[2], int count) {
  part->count = count;
  for (int k = 0; k < count; ++k) {
    part->points[k][0] = px[k][0] / kPhotoSide;
    part->points[k][1] = 1.0f - px[k][1] / kPhotoSide;
  }
}

// The face of the test photo: its jaw as the outline, six points of each
// eye, the inner mouth line and a ring about each eye as its outline.
synthParam photoRecord() {
  synthParam r = synth_test::faceRecord();
  const float outline[12][2] = {{179.5f, 105}, {180, 116.5f},   {182.5f, 139},  {185.5f, 150.5f},
                                {200, 169},    {209.5f, 176.5f}, {232, 177.5f}, {243, 171.5f},
                                {260.5f, 155}, {265, 143.5f},   {270.5f, 120.5f}, {272, 108.5f}};
  const float rightEye[6][2] = {{238, 105.5f}, {244, 100.5f}, {250.5f, 100.5f},
                                {255.5f, 104.5f}, {250.5f, 106.5f}, {244.5f, 106.5f}};
  const float leftEye[6][2] = {{195.5f, 101.5f}, {201, 98}, {207.5f, 99},
                               {213, 104},       {207, 104.5f}, {200.5f, 104}};
  const float mouth[5][2] = {{203.5f, 140.5f}, {217.5f, 143}, {223.5f, 144.5f}, {229.5f, 143.5f},
                             {243, 142.5f}};
  placePart(&r.parts[0], outline, 12);
  placePart(&r.parts[1], rightEye, 6);
  placePart(&r.parts[2], leftEye, 6);
  placePart(&r.parts[3], mouth, 5);
  synth_test::ring(&r.parts[4], 12, 246.5f / kPhotoSide, 1.0f - 103.5f / kPhotoSide, 0.02f);
  synth_test::ring(&r.parts[5], 12, 204.5f / kPhotoSide, 1.0f - 101.5f / kPhotoSide, 0.02f);
  return r;
}

// FNV-1a, 64 bits.
struct Fnv64 {
  uint64_t h = 1469598103934665603ull;
  void add(const void* bytes, size_t n) {
    const unsigned char* p = static_cast<const unsigned char*>(bytes);
    for (size_t k = 0; k < n; ++k) h = (h ^ p[k]) * 1099511628211ull;
  }
  void addWord(uint32_t w) { add(&w, sizeof w); }
};

// One image or map: its id, then its size and pixels, or a zero size when
// absent.
template <typename Get>
void addSection(Fnv64* f, int id, int bytesPerPixel, Get get) {
  unsigned char* bytes = nullptr;
  unsigned w = 0, h = 0;
  f->addWord(uint32_t(id));
  if (get(id, &bytes, &w, &h) != 0) return f->addWord(0);
  f->addWord(w), f->addWord(h);
  f->add(bytes, size_t(w) * h * size_t(bytesPerPixel));
  std::free(bytes);
}

// Every image, map, the record and the info block, in id order.
uint64_t checksumOf(faceBinBase& c) {
  Fnv64 f;
  for (int id = 0; id < kFaceImages; ++id)
    addSection(&f, id, 4, [&c](int k, unsigned char** p, unsigned* w, unsigned* h) {
      return c.getImage(k, p, w, h);
    });
  for (int id = 0; id < kFaceMaps; ++id)
    addSection(&f, id, 1, [&c](int k, unsigned char** p, unsigned* w, unsigned* h) {
      return c.getMap(k, p, w, h);
    });
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  if (c.getVLB(&bytes, &size) == 0) {
    f.addWord(size);
    f.add(bytes, size);
    std::free(bytes);
  }
  unsigned info[kInfoWords];
  f.addWord(c.hasInfo());
  if (c.hasInfo() && c.getInfo(info) == 0) f.add(info, sizeof info);
  return f.h;
}

struct GoldenCase {
  const char* templateName;
  int makeOverSize, modelSize, compositionSize, eyeMode, direction, outsideFill;
  bool landscape;  // the synthetic 1280 x 960 photo in place of the test photo
  uint64_t checksum;
};

// The synthetic face photo scaled into the middle of a wider frame: with a
// make-over size of 256 it is halved once before sampling.
std::vector<unsigned char> landscapePhoto() {
  constexpr int w = 1280, h = 960;
  const std::vector<unsigned char> face = synth_test::facePhoto(h);
  std::vector<unsigned char> rgb(size_t(w) * h * 3, 90);
  for (int row = 0; row < h; ++row)
    std::memcpy(&rgb[(size_t(row) * w + (w - h) / 2) * 3], &face[size_t(row) * h * 3],
                size_t(h) * 3);
  return rgb;
}

class ModelGolden : public ::testing::Test {
 protected:
  void TearDown() override { setAnalysisEntry(nullptr); }

  // A case of another photo or direction than the last one's installs its
  // analysis afresh (which drops what was kept); the others build from what
  // earlier builds of the photo kept.
  uint64_t build(const GoldenCase& k) {
    if (!installed || installed->landscape != k.landscape || installed->direction != k.direction) {
      unsigned w = 0, h = 0;
      rgb.clear();
      if (k.landscape) {
        rgb = landscapePhoto(), w = 1280, h = 960;
        FakeAnalysis::install(synth_test::faceRecord(k.direction));
      } else {
        const std::string photo = sourceDir() + "/tests/fixtures/faces/astronaut.png";
        EXPECT_EQ(lodepng::decode(rgb, w, h, photo, LCT_RGB, 8), 0u);
        synthParam r = photoRecord();
        r.imageDirection = k.direction;
        FakeAnalysis::install(r);
      }
      photoW = int(w), photoH = int(h);
      installed = &k;
    }
    VlSynth synth;
    EXPECT_EQ(synth.Init(res.resources.c_str(), false), 0);
    EXPECT_EQ(synth.SetParami(VlSynth::kMode, 4), 0);
    EXPECT_EQ(synth.SetParami(VlSynth::kMakeOverTextureSize, k.makeOverSize), 0);
    EXPECT_EQ(synth.SetParami(VlSynth::kModelTextureSize, k.modelSize), 0);
    EXPECT_EQ(synth.SetParami(VlSynth::kCompositionSize, k.compositionSize), 0);
    EXPECT_EQ(synth.SetParami(VlSynth::kEyeMode, k.eyeMode), 0);
    EXPECT_EQ(synth.SetParami(VlSynth::kOutsideFill, k.outsideFill), 0);
    srand48(17);  // the grain of eye mode 0
    VlSynth::Img photo{photoW, photoH, rgb.data(), nullptr};
    void* out = nullptr;
    if (synth.MkOvrSynth(photo, templateOf(k.templateName).c_str(), &out) != 0) return 0;
    const uint64_t sum = checksumOf(*static_cast<faceBinBase*>(out));
    VlSynth::DestroyFaceBin(out);
    return sum;
  }

  synth_test::SynthResources res;
  const GoldenCase* installed = nullptr;
  std::vector<unsigned char> rgb;
  int photoW = 0, photoH = 0;
};

TEST_F(ModelGolden, ModelsOfCommittedTemplatesKeepTheirBytes) {
  const GoldenCase cases[] = {
      {"main", 512, 512, 0, 1, 0, 0, false, 0x117f09299b159a6full},
      {"seisan04_dragon", 512, 512, 0, 1, 0, 0, false, 0xb051f5e3b2e8b5faull},
      // GRAYSCALE; the other templates are INVCOLFIX.
      {"shop_shinjitsu", 512, 512, 0, 1, 0, 0, false, 0xe17373f9b113f5ceull},
      {"reze_tohu", 1024, 256, 1, 1, 0, 0, false, 0xb36f1612db517db7ull},
      {"reze_tohu", 256, 512, 0, 0, 0, 0, false, 0x7f1058d2a621a36aull},
      {"main", 512, 512, 0, 1, 0, 0, false, 0x117f09299b159a6full},  // again, from what is kept
      {"seisan04_dragon", 256, 512, 0, 1, 2, 1, true, 0x7eba8a4ceb200689ull},
      {"main", 512, 512, 0, 1, 1, 0, true, 0x824dc4f877c8c997ull},
  };
  for (const GoldenCase& k : cases) {
    const uint64_t sum = build(k);
    EXPECT_EQ(sum, k.checksum) << k.templateName << " " << k.makeOverSize << "/" << k.modelSize
                               << " direction " << k.direction << ": 0x" << std::hex << sum
                               << "ull";
  }
}

}  // namespace
