// Figures of the analysis: one whole analysis of a 640 x 480 photo (finder
// included, single-threaded) with each stage's share as counters; the
// segmentation of a 128 x 128 face crop as the head-template fit runs it,
// and one forward pass of a network at the largest input size of the
// analysis (4,096 inputs, 4 hidden, 1 out).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>

#include "facekit/analysis/graph.h"
#include "facekit/analysis/neural_network3.h"
#include "tests/facekit/analysis/analysis_bench_run.h"

namespace {

using velmora::Image;
using velmora::rgb;

// Soft colour blobs with noise, closer to a face crop than pure noise.
std::unique_ptr<Image<rgb>> faceLikeImage(int side) {
  auto img = std::make_unique<Image<rgb>>(side, side);
  std::mt19937 random(17);
  std::normal_distribution<float> noise(0.0f, 6.0f);
  for (int y = 0; y < side; ++y) {
    for (int x = 0; x < side; ++x) {
      const float dx = (x - side / 2) / static_cast<float>(side), dy = (y - side / 2) / static_cast<float>(side);
      const bool face = dx * dx + dy * dy * 0.6f < 0.09f;
      const float base[3] = {face ? 200.0f : 60.0f, face ? 150.0f : 80.0f, face ? 120.0f : 140.0f};
      unsigned char c[3];
      for (int k = 0; k < 3; ++k) c[k] = static_cast<unsigned char>(std::fmin(255.0f, std::fmax(0.0f, base[k] + noise(random))));
      img->at(x, y) = {c[0], c[1], c[2]};
    }
  }
  return img;
}

void BM_SegmentImage128(benchmark::State& state) {
  const auto img = faceLikeImage(128);
  for (auto _ : state) {
    int regions = 0;
    velmora::forest* f = nullptr;
    Image<rgb>* out = velmora::graph::segment_image(img.get(), 0.1f, 70.0f, 2, &regions, &f);
    benchmark::DoNotOptimize(out);
    delete out;
    delete f;
  }
}
BENCHMARK(BM_SegmentImage128)->Unit(benchmark::kMillisecond);

void BM_FeedForward4096(benchmark::State& state) {
  velmora::NeuralNetwork3 net;
  net.Initialize(4096, 4, 1);
  std::mt19937 random(3);
  std::uniform_real_distribution<float> weight(-0.05f, 0.05f);
  for (int i = 0; i < 4096 * 4; ++i) net.hiddenLayer.weights[i] = weight(random);
  for (int i = 0; i < 4; ++i) net.outputLayer.weights[i] = weight(random);
  net.weightsReady = true;
  for (int i = 0; i < 4096; ++i) net.SetInput(i, static_cast<float>(i % 256) / 255.0f);
  for (auto _ : state) {
    net.FeedForward();
    benchmark::DoNotOptimize(net.GetOutput(0));
  }
  net.CleanUp();
}
BENCHMARK(BM_FeedForward4096)->Unit(benchmark::kMicrosecond);

void BM_WholeAnalysis640x480(benchmark::State& state) { analysis_bench::runWholeAnalysis(state); }
BENCHMARK(BM_WholeAnalysis640x480)->Unit(benchmark::kMillisecond);

}  // namespace
