// Model building at the default sizes (make-over and model textures 512, a
// 512 x 512 template, a 1280 x 960 photo), the analysis injected and done
// once: one make-over through the driver (container read, make-over, crop
// into the work area), one model build through the facade, 26 builds of
// one photo on one template, and the 26 builds of a capture on the 26
// committed templates, a facade each as the game makes them.
#include <benchmark/benchmark.h>

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "facekit/synth/make_over_driver.h"
#include "facekit/synth/vl_synth.h"
#include "tests/facekit/synth/synth_fixtures.h"
#include "tests/facekit/synth/synth_resources.h"

namespace {

using namespace velmora;
using synth_test::FakeAnalysis;

constexpr int kPhotoW = 1280, kPhotoH = 960, kTemplateSide = 512, kTemplates = 26;

std::vector<unsigned char> landscapePhoto() {
  // The face photo scaled into the middle of a wider frame.
  const std::vector<unsigned char> face = synth_test::facePhoto(kPhotoH);
  std::vector<unsigned char> rgb(size_t(kPhotoW) * kPhotoH * 3, 90);
  for (int row = 0; row < kPhotoH; ++row)
    std::memcpy(&rgb[(size_t(row) * kPhotoW + (kPhotoW - kPhotoH) / 2) * 3],
                &face[size_t(row) * kPhotoH * 3], size_t(kPhotoH) * 3);
  return rgb;
}

void BM_MakeOverDriver512(benchmark::State& state) {
  synth_test::SynthResources res(kTemplateSide);
  const int side = 512;
  std::vector<uint32_t> input(size_t(side) * side), texture(input.size());
  synth_test::Image face(side, side);
  synth_test::fillGradient(face);
  std::memcpy(input.data(), face.img.data, input.size() * 4);
  std::vector<uint8_t> planes(size_t(side) * side * 3);
  const vlmfeature_st f = synth_test::faceLikeFeatures(0);
  for (auto _ : state) {
    tmpfiles area;
    std::memset(&area, 0, sizeof area);
    std::memcpy(area.count, f.count, sizeof area.count);
    area.count[1] = area.count[2] = 6;
    area.count[3] = 5;
    std::memcpy(area.points, f.points, sizeof area.points);
    std::memcpy(area.rightEye, f.rightEye, 8);
    std::memcpy(area.leftEye, f.leftEye, 8);
    std::memcpy(area.mouth, f.mouth, 8);
    std::memcpy(texture.data(), input.data(), input.size() * 4);
    area.inputTexture = area.outputTexture = texture.data();
    area.facePlane = planes.data();
    area.depthPlane = planes.data() + side * side;
    area.torsoPlane = planes.data() + 2 * side * side;
    area.planeWidth = area.planeHeight = area.textureWidth = area.textureHeight = side;
    if (!VlMakeOverDir(4, 0, res.templatePath.c_str(), nullptr, &area))
      state.SkipWithError("make-over failed");
    benchmark::DoNotOptimize(texture.data());
  }
}
BENCHMARK(BM_MakeOverDriver512)->Unit(benchmark::kMillisecond);

// One model build of the photo on each template, a facade each (templates
// may repeat); false on a failure.
bool buildModels(const synth_test::SynthResources& res, std::vector<unsigned char>& rgb,
                 const std::vector<std::string>& templates) {
  VlSynth::Img photo{kPhotoW, kPhotoH, rgb.data(), nullptr};
  for (const std::string& path : templates) {
    VlSynth synth;
    void* out = nullptr;
    if (synth.Init(res.resources.c_str(), false) != 0 ||
        synth.MkOvrSynth(photo, path.c_str(), &out) != 0)
      return false;
    VlSynth::DestroyFaceBin(out);
  }
  return true;
}

bool buildModels(const synth_test::SynthResources& res, std::vector<unsigned char>& rgb,
                 int builds) {
  return buildModels(res, rgb, std::vector<std::string>(size_t(builds), res.templatePath));
}

void BM_ModelBuild512(benchmark::State& state) {
  synth_test::SynthResources res(kTemplateSide);
  std::vector<unsigned char> rgb = landscapePhoto();
  FakeAnalysis::install(synth_test::faceRecord());
  for (auto _ : state)
    if (!buildModels(res, rgb, 1)) state.SkipWithError("build failed");
  setAnalysisEntry(nullptr);
}
BENCHMARK(BM_ModelBuild512)->Unit(benchmark::kMillisecond);

void BM_TwentySixModelsOfOnePhoto(benchmark::State& state) {
  synth_test::SynthResources res(kTemplateSide);
  std::vector<unsigned char> rgb = landscapePhoto();
  FakeAnalysis::install(synth_test::faceRecord());
  for (auto _ : state) {
    releaseAnalysisCache();  // the capture's first build analyses
    if (!buildModels(res, rgb, kTemplates)) state.SkipWithError("build failed");
  }
  setAnalysisEntry(nullptr);
}
BENCHMARK(BM_TwentySixModelsOfOnePhoto)->Unit(benchmark::kMillisecond);

// As a capture builds them: the 26 committed character templates, each
// once; from the second iteration on (what the kit keeps between builds is warm,
// all but two templates are decoded afresh).
void BM_TwentySixCommittedTemplates(benchmark::State& state) {
  synth_test::SynthResources res(kTemplateSide);
  std::vector<unsigned char> rgb = landscapePhoto();
  const char* source = std::getenv("QD_SOURCE_DIR");
  std::vector<std::string> templates;
  DIR* dir = source ? opendir((std::string(source) + "/assets/kit/narikiri").c_str()) : nullptr;
  for (dirent* e; dir && (e = readdir(dir));)
    if (e->d_name[0] != '.')
      templates.push_back(std::string(source) + "/assets/kit/narikiri/" + e->d_name + "/face.mko");
  if (dir) closedir(dir);
  std::sort(templates.begin(), templates.end());
  if (templates.size() != size_t(kTemplates)) state.SkipWithError("26 templates not found");
  FakeAnalysis::install(synth_test::faceRecord());
  for (auto _ : state) {
    releaseAnalysisCache();
    if (!buildModels(res, rgb, templates)) state.SkipWithError("build failed");
  }
  setAnalysisEntry(nullptr);
}
BENCHMARK(BM_TwentySixCommittedTemplates)->Unit(benchmark::kMillisecond);

}  // namespace
