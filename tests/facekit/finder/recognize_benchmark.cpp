// recognize on a 512 x 512 analysis square with cascades of realistic size:
// the tree parent and the two children of 20 stages and 1,000 weak
// classifiers each, an eye cascade of 20 stages and 600; random but fixed.
// The first five stages pass about half of the windows that reach them, the
// later ones about 95%, so a few hundred windows reach the eye search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "facekit/finder/machine_param_writer.h"
#include "facekit/finder/test_recognition.h"

namespace velmora {
namespace {

void makeBenchCascade(machineParam* m, int kind, int stages, int weak, int win, uint32_t seed) {
  allocMachineParam(m, kind, stages, weak, 32);
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  m->winW = m->winH = win;
  m->winArea = win * win;
  m->keyX = win / 2;
  m->keyY = win / 2;
  m->range = 128;
  m->shift = 3;  // 255 >> 3 = 31: the last of 32 bins
  int left = weak;
  for (int k = 0; k < stages; ++k) {
    // Stages grow from 10 to about 90 weak classifiers.
    int n = stages - k == 1 ? left : 10 + (weak - 10 * stages) * 2 * k / (stages * (stages - 1));
    if (n > left) n = left;
    left -= n;
    m->weakPerStage[k] = n;
    const float spread = std::sqrt(float(n) * 0.37f);
    // The first stages reject about half of the windows, later ones few
    // (the windows that reach them look alike), as in a trained cascade.
    m->stageThr[k] = (k < 5 ? 0.0f : -1.6f) * spread;
    m->prevThr[k] = 0.0f;
    if (kind == kCascadeDiscrete) m->prevWeight[k] = 0.5f;
  }
  for (int j = 0; j < weak; ++j) {
    for (int c = 0; c < 4; ++c) m->coord[4 * j + c] = int(rng() % uint32_t(win));
    if (kind == kCascadeDiscrete) {
      m->alpha[j] = 0.1f + 0.9f * unit(rng);
      m->thr[j] = 40.0f * (unit(rng) - 0.5f);
      m->polarity[j] = int(rng() & 1);
    } else {
      for (int b = 0; b < 32; ++b) m->table[j * 32 + b] = (b - 16) * 0.05f + 0.5f * (unit(rng) - 0.5f);
    }
  }
}

struct Bench {
  std::string dir;
  std::vector<int> pixels;
  st_image img{};
  explicit Bench(int kind) : pixels(512 * 512) {
    char pattern[] = "/tmp/qd-bench-XXXXXX";
    dir = std::string(mkdtemp(pattern)) + "/";
    const char* files[4] = {"pbface020machineparam", "pbface0machineparam",
                            "pbface20machineparam", "pbeyemachineparam"};
    for (int i = 0; i < 4; ++i) {
      machineParam m{};
      if (i < 3) {
        makeBenchCascade(&m, kind, 20, 1000, 20, 7u + uint32_t(i));
      } else {
        makeBenchCascade(&m, kind, 20, 600, 12, 7u + uint32_t(i));
      }
      writeMachineParam(&m, (dir + files[i]).c_str());
      deleteCascadeMachineParamInherit(&m);
    }
    std::mt19937 rng(5);
    for (int y = 0; y < 512; ++y) {
      for (int x = 0; x < 512; ++x) {
        const float r = std::hypot(float(x - 256), float(y - 230));
        const int base = r < 150 ? 170 - int(r / 3) : 60 + (x + y) / 16;
        const int c[3] = {base + int(rng() % 40), base + int(rng() % 30), base - 20 + int(rng() % 30)};
        pixels[size_t(y) * 512 + x] = setrgb(c);
      }
    }
    img = {512, 512, pixels.data()};
  }
  ~Bench() { std::system(("rm -rf '" + dir + "'").c_str()); }
};

void runRecognize(benchmark::State& state, int kind, bool plain) {
  Bench bench(kind);
  testRecognition finder;
  if (finder.init(0, 0, bench.dir.c_str()) != 0) {
    state.SkipWithError("init failed");
    return;
  }
  finder.setPlainSearch(plain);
  for (auto _ : state) {
    finder.recognize(&bench.img);
    benchmark::DoNotOptimize(finder.getFaceNum(0));
  }
  state.counters["faces"] = finder.getFaceNum(0);
}

void BM_RecognizeDiscrete(benchmark::State& state) { runRecognize(state, kCascadeDiscrete, false); }
void BM_RecognizeDiscretePlain(benchmark::State& state) { runRecognize(state, kCascadeDiscrete, true); }
void BM_RecognizeReal(benchmark::State& state) { runRecognize(state, kCascadeReal, false); }
void BM_RecognizeRealPlain(benchmark::State& state) { runRecognize(state, kCascadeReal, true); }

BENCHMARK(BM_RecognizeDiscrete)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizeDiscretePlain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizeReal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecognizeRealPlain)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace velmora
