// The product's face and eye search (testRecognition::recognize with the
// committed cascades, as the analysis calls it) on the fixed analysis
// squares, and where OpenCV was found at build time, in the same run, its
// Haar frontal-face cascade on the square shrunk to 200 x 200 plus its eye
// cascade inside every face found. After the runs it prints, per square and
// as the median over the squares, the ratio of our CPU time to OpenCV's.
// Both run on one thread.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <unistd.h>  // isatty

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "facekit/finder/test_recognition.h"
#include "tests/facekit/finder/finder_squares.h"

#ifdef QD_HAVE_OPENCV
#include <opencv2/core/utility.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>
#endif

namespace {

using finder_squares::Square;

const std::vector<Square>& squares() {
  static const std::vector<Square> all = finder_squares::fixedSquares();
  return all;
}

void runOurs(benchmark::State& state, const Square* sq) {
  velmora::testRecognition finder;
  if (finder.init(0, 0, finder_squares::kitDir().c_str()) != 0) {
    state.SkipWithError("cascades not read");
    return;
  }
  std::vector<uint32_t> pixels = sq->pixels;
  velmora::st_image img{velmora::kSquareSide, velmora::kSquareSide, reinterpret_cast<int*>(pixels.data())};
  for (auto _ : state) {
    finder.recognize(&img);
    benchmark::DoNotOptimize(finder.getFaceNum(0));
  }
  state.counters["faces"] = finder.getFaceNum(0);
}

#ifdef QD_HAVE_OPENCV
const char* const kHaarDir = "/usr/share/opencv4/haarcascades/";

void runOpenCv(benchmark::State& state, const Square* sq) {
  // One thread, as ours: the CPU time measured is the calling thread's.
  cv::setNumThreads(0);
  cv::CascadeClassifier face, eye;
  if (!face.load(std::string(kHaarDir) + "haarcascade_frontalface_default.xml") ||
      !eye.load(std::string(kHaarDir) + "haarcascade_eye.xml")) {
    state.SkipWithError("OpenCV cascades not found");
    return;
  }
  // The square is stored bottom-up with red in the low byte.
  const cv::Mat words(velmora::kSquareSide, velmora::kSquareSide, CV_8UC4, const_cast<uint32_t*>(sq->pixels.data()));
  int found = 0;
  for (auto _ : state) {
    cv::Mat grey, flipped, small;
    cv::cvtColor(words, grey, cv::COLOR_RGBA2GRAY);
    cv::flip(grey, flipped, 0);
    cv::resize(flipped, small, cv::Size(200, 200), 0, 0, cv::INTER_LINEAR);
    std::vector<cv::Rect> faces;
    face.detectMultiScale(small, faces, 1.1, 3, 0, cv::Size(24, 24));
    found = 0;
    for (const cv::Rect& f : faces) {
      std::vector<cv::Rect> eyes;
      eye.detectMultiScale(small(f), eyes, 1.1, 3, 0, cv::Size(8, 8));
      found += eyes.size() >= 2 ? 1 : 0;
    }
    benchmark::DoNotOptimize(found);
  }
  state.counters["faces"] = found;
}
#endif

// Keeps the CPU time per iteration (in the runs' unit, ms) of every
// benchmark: the median of its repetitions where there are several.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so a saved run reads as plain text.
  RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}
  std::map<std::string, double> cpu;
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const std::string name = r.run_name.str();
      if (r.run_type == Run::RT_Aggregate) {
        if (r.aggregate_name == "median") cpu[name] = r.GetAdjustedCPUTime();
      } else if (r.iterations > 0) {
        cpu[name] = r.GetAdjustedCPUTime();
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

void printRatios(const RatioReporter& rep) {
  std::vector<double> ratios;
  for (const Square& sq : squares()) {
    const auto ours = rep.cpu.find("ours/" + sq.name);
    const auto theirs = rep.cpu.find("opencv/" + sq.name);
    if (ours == rep.cpu.end() || theirs == rep.cpu.end() || theirs->second <= 0.0) continue;
    const double ratio = ours->second / theirs->second;
    ratios.push_back(ratio);
    std::printf("ratio %-24s ours %8.3f ms  opencv %8.3f ms  %.3fx\n", sq.name.c_str(), ours->second, theirs->second,
                ratio);
  }
  if (ratios.empty()) {
    std::printf("ratio: no OpenCV runs to compare with\n");
    return;
  }
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  const double median = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2.0;
  std::printf("ratio median over %zu squares: %.3fx (min %.3fx, max %.3fx)\n", n, median, ratios.front(),
              ratios.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (squares().empty()) {
    std::fprintf(stderr, "the test photo cannot be read (QD_SOURCE_DIR?)\n");
    return 1;
  }
  for (const Square& sq : squares()) {
    benchmark::RegisterBenchmark(("ours/" + sq.name).c_str(), runOurs, &sq)->Unit(benchmark::kMillisecond);
#ifdef QD_HAVE_OPENCV
    benchmark::RegisterBenchmark(("opencv/" + sq.name).c_str(), runOpenCv, &sq)->Unit(benchmark::kMillisecond);
#endif
  }
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  printRatios(reporter);
  benchmark::Shutdown();
  return 0;
}
