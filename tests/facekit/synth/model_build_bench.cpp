// Model building at the default sizes (make-over and model textures 512, a
// 512 x 512 template, a 1280 x 960 photo), the analysis injected and done
// once: one make-over through the driver (container read, make-over, crop
// into the work area), one model build through the facade, and the 26
// builds of one capture, a facade each as the game makes them.
#include <benchmark/benchmark.h>

#include <cstring>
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

// builds model builds of one photo, a facade each; false on a failure.
bool buildModels(const synth_test::SynthResources& res, std::vector<unsigned char>& rgb,
                 int builds) {
  VlSynth::Img photo{kPhotoW, kPhotoH, rgb.data(), nullptr};
  for (int k = 0; k < builds; ++k) {
    VlSynth synth;
    void* out = nullptr;
    if (synth.Init(res.resources.c_str(), false) != 0 ||
        synth.MkOvrSynth(photo, res.templatePath.c_str(), &out) != 0)
      return false;
    VlSynth::DestroyFaceBin(out);
  }
  return true;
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

}  // namespace
