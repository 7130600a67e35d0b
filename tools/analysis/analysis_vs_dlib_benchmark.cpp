// One whole face analysis (finder included) against the dlib package's HOG
// face detector plus its 68-point landmark predictor, on the same 640 x 480
// photo, single-threaded, in one benchmark run. The analysis runs on the
// kit's committed resources and reports each stage's share.
#include <benchmark/benchmark.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>

#include <string>

#include "tests/facekit/analysis/analysis_bench_run.h"

namespace {

constexpr const char* kPredictor = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

void BM_FaceAnalysis(benchmark::State& state) { analysis_bench::runWholeAnalysis(state); }
BENCHMARK(BM_FaceAnalysis)->Unit(benchmark::kMillisecond);

void BM_DlibHogAnd68Points(benchmark::State& state) {
  const auto photo = analysis_bench::photo640x480();
  dlib::array2d<dlib::rgb_pixel> img(photo.height, photo.width);
  for (int y = 0; y < photo.height; ++y)
    for (int x = 0; x < photo.width; ++x) {
      const unsigned char* p = &photo.rgb[3 * (y * photo.width + x)];
      img[y][x] = dlib::rgb_pixel(p[0], p[1], p[2]);
    }
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  dlib::shape_predictor predictor;
  dlib::deserialize(kPredictor) >> predictor;
  for (auto _ : state) {
    const std::vector<dlib::rectangle> faces = detector(img);
    if (faces.empty()) {
      state.SkipWithError("no face");
      break;
    }
    benchmark::DoNotOptimize(predictor(img, faces[0]));
  }
}
BENCHMARK(BM_DlibHogAnd68Points)->Unit(benchmark::kMillisecond);

}  // namespace
