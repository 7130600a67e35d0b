// One whole face analysis (finder included) against the dlib package's HOG
// face detector plus its 68-point landmark predictor, on the same 640 x 480
// photo, single-threaded, in one benchmark run. The analysis runs on the
// kit's committed resources and reports each stage's share.
//
// BM_AnalysisAgainstDlib runs one of each per iteration, the order turning
// every iteration, so that a slow spell of the machine hits both alike; it
// reports both medians, the median of the per-pair ratios (ours / dlib),
// the core it ran on and the load average before and after.
#include <benchmark/benchmark.h>
#include <dlib/image_processing.h>
#include <dlib/image_processing/frontal_face_detector.h>
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "facekit/analysis/synth_param_main.h"
#include "tests/facekit/analysis/analysis_bench_run.h"

namespace {

constexpr const char* kPredictor = "/usr/share/dlib/shape_predictor_68_face_landmarks.dat";

// The dlib pair on the benchmark photo: detector, predictor and the photo
// in dlib's pixel type.
struct DlibPair {
  dlib::array2d<dlib::rgb_pixel> img;
  dlib::frontal_face_detector detector = dlib::get_frontal_face_detector();
  dlib::shape_predictor predictor;

  explicit DlibPair(const analysis_fixtures::FacePhoto& photo) : img(photo.height, photo.width) {
    for (int y = 0; y < photo.height; ++y)
      for (int x = 0; x < photo.width; ++x) {
        const unsigned char* p = &photo.rgb[3 * (y * photo.width + x)];
        img[y][x] = dlib::rgb_pixel(p[0], p[1], p[2]);
      }
    dlib::deserialize(kPredictor) >> predictor;
  }

  // One detection and the 68 points of the first face; false without a face.
  bool run() {
    const std::vector<dlib::rectangle> faces = detector(img);
    if (faces.empty()) return false;
    benchmark::DoNotOptimize(predictor(img, faces[0]));
    return true;
  }
};

// One whole analysis of the photo; false when it found no face.
bool analyseOnce(const analysis_fixtures::FacePhoto& photo) {
  velmora::synthParam* record = nullptr;
  if (velmora::synthParamMain(photo.width, photo.height, photo.rgb.data(), nullptr, &record) != 0) return false;
  velmora::releaseSynthParamRecord(record);
  return true;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double loadAverage() {
  double load = 0;
  return getloadavg(&load, 1) == 1 ? load : -1;
}

void BM_FaceAnalysis(benchmark::State& state) { analysis_bench::runWholeAnalysis(state); }
BENCHMARK(BM_FaceAnalysis)->Unit(benchmark::kMillisecond);

void BM_DlibHogAnd68Points(benchmark::State& state) {
  DlibPair dlibPair(analysis_bench::photo640x480());
  for (auto _ : state) {
    if (!dlibPair.run()) {
      state.SkipWithError("no face");
      break;
    }
  }
}
BENCHMARK(BM_DlibHogAnd68Points)->Unit(benchmark::kMillisecond);

void BM_AnalysisAgainstDlib(benchmark::State& state) {
  const auto photo = analysis_bench::photo640x480();
  if (photo.rgb.empty() || velmora::synthParamInit(analysis_bench::kitDir().c_str()) != 0) {
    state.SkipWithError("no resources or photo");
    return;
  }
  DlibPair dlibPair(photo);
  // The first analysis loads the resources: keep it out of the figures.
  if (!analyseOnce(photo) || !dlibPair.run()) {
    state.SkipWithError("no face");
    velmora::releaseSynthParam();
    return;
  }
  using Clock = std::chrono::steady_clock;
  auto millis = [](Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
  };
  std::vector<double> ours, theirs, ratios;
  const double loadBefore = loadAverage();
  bool oursFirst = true;
  for (auto _ : state) {
    double oursMs = 0, theirsMs = 0;
    bool ok = true;
    for (int turn = 0; turn < 2; ++turn) {
      const bool runOurs = (turn == 0) == oursFirst;
      const auto start = Clock::now();
      ok = (runOurs ? analyseOnce(photo) : dlibPair.run()) && ok;
      (runOurs ? oursMs : theirsMs) = millis(start, Clock::now());
    }
    if (!ok) {
      state.SkipWithError("no face");
      break;
    }
    oursFirst = !oursFirst;
    ours.push_back(oursMs);
    theirs.push_back(theirsMs);
    ratios.push_back(oursMs / theirsMs);
  }
  state.counters["analysis ms"] = median(ours);
  state.counters["dlib ms"] = median(theirs);
  state.counters["ratio"] = median(ratios);
  state.counters["cpu"] = sched_getcpu();
  state.counters["load before"] = loadBefore;
  state.counters["load after"] = loadAverage();
  velmora::releaseSynthParam();
}
BENCHMARK(BM_AnalysisAgainstDlib)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
