// One make-over at 512 x 512 (it runs once per character template, 26 times
// per photo): placing, colour statistics, deformation map with EYEFIT and the
// per-texel colour transfer and blend.
#include <benchmark/benchmark.h>

#include <cstring>

#include "facekit/synth/line_warp.h"
#include "facekit/synth/make_over.h"
#include "tests/facekit/synth/synth_fixtures.h"

namespace {

using namespace velmora;

// Pictures and features are built once, outside the timed loop. Each round restores the working
// copies first, as a make-over changes its inputs in place; the three copies are therefore part of
// the measured time.
void BM_MakeOver512(benchmark::State& state) {
  constexpr int kSide = 512;
  synth_test::Image face(kSide, kSide), base(kSide, kSide), out(kSide, kSide);
  synth_test::Image sampleMask(kSide, kSide), blendMask(kSide, kSide);
  synth_test::Image baseWork(kSide, kSide), blendWork(kSide, kSide), faceWork(kSide, kSide);
  synth_test::fillGradient(face);
  for (int i = 0; i < kSide; ++i)
    for (int j = 0; j < kSide; ++j) {
      base.at(j, i) = packRGBA(150 + (i & 63), 110 + (j & 31), 90, 255);
      const float dx = (j - 256) / 256.0f, dy = (i - 256) / 256.0f;
      // A disc of radius 0.6 * 256 = 153.6 texels. Inside it the sampling mask is full and the
      // blend mask is 0, which shows the face.
      const bool inFace = dx * dx + dy * dy < 0.36f;
      sampleMask.at(j, i) = packRGBA(inFace ? 255 : 0, inFace ? 255 : 0, 0, 255);
      blendMask.at(j, i) = packRGBA(inFace ? 0 : 255, 0, 0, 255);
    }
  const vlmfeature_st faceFeatures = synth_test::faceLikeFeatures(12, 0.01f);
  vlmfeature_st templateFeatures = synth_test::faceLikeFeatures(12);
  // Narrows the template's outline so that the two shapes differ and the morph has work to do.
  for (int k = 0; k < 12; ++k) templateFeatures.points[0][k][0] *= 0.95f;
  bool flags[kTemplateFlagCount] = {};
  flags[kFlagEyeFit] = true;
  const size_t bytes = size_t(kSide) * kSide * 4;
  for (auto _ : state) {
    std::memcpy(faceWork.img.data, face.img.data, bytes);
    std::memcpy(baseWork.img.data, base.img.data, bytes);
    std::memcpy(blendWork.img.data, blendMask.img.data, bytes);
    // A fresh copy each round, since the make-over moves the face's features into the template's
    // frame.
    vlmfeature_st f = faceFeatures, outFeatures;
    vlmdefmap_st map{};
    CTInfo_t ctFace, ctTemplate;
    const int ok = VLMakeOver(&out.img, &outFeatures, &faceWork.img, &f, &baseWork.img,
                              &templateFeatures, &sampleMask.img, &blendWork.img, nullptr, &map,
                              &ctFace, &ctTemplate, 0.7f, flags);
    if (!ok) state.SkipWithError("make-over failed");
    // The map is allocated anew in each round and would leak without this.
    VLMDefMapFree(&map);
    benchmark::DoNotOptimize(out.img.data);
  }
}
BENCHMARK(BM_MakeOver512)->Unit(benchmark::kMillisecond);

}  // namespace
