// One face render of 256 x 256 with read-back on the headless context (the
// capture flow renders 48 of them): the pose of a picture, the draw and the
// RGBA read of the frame buffer. Measured on this machine (llvmpipe,
// RelWithDebInfo, shared cores): 4.5 ms a render wall time (2.1 ms CPU of
// this thread; llvmpipe rasterises on its own threads), so the 48 renders of
// a capture take about 0.2 s.
#include <benchmark/benchmark.h>

#include <vector>

#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_render.h"
#include "platform/gl/headless_context.h"
#include "tests/facekit/playback/playback_fixtures.h"
#include "tests/support/temp_dir.h"

namespace {

void BM_FaceRenderWithReadBack(benchmark::State& state) {
  std::string error;
  auto context = gl::HeadlessContext::create(16, 16, &error);
  if (!context) {
    state.SkipWithError(error.c_str());
    return;
  }
  testing_support::TempDir dir;
  velmora::VlRender render;
  velmora::vlRect view{0, 0, 256, 256};
  render.Init(dir.path().c_str(), view, nullptr);
  auto model = playback_test::fixtureModel();
  velmora::VlFace face;
  face.Load(model.get());
  render.SetFace(&face);
  velmora::VlCtlAnimation* a = face.GetCtlAnimation();
  float weights[velmora::VlCtlAnimation::kExpressWeights] = {0.8f};
  playback_test::FrameBuffer fb;
  std::vector<unsigned char> pixels;
  long t = 1000;
  for (auto _ : state) {
    a->Update(t);
    a->Express(10, weights, 1.0f);
    a->Update(t + 10);
    a->Update(t + 1000);
    t += 1000;
    a->SetNeckRot({0, 0, 10});
    a->SetEyeClose(velmora::VlCtlAnimation::kSide0, 0.5f);
    fb.clear();
    render.Draw();
    pixels = fb.read();
    benchmark::DoNotOptimize(pixels.data());
  }
}
BENCHMARK(BM_FaceRenderWithReadBack)->Unit(benchmark::kMillisecond);

}  // namespace
