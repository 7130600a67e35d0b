// The whole-analysis benchmark loop shared by the analysis' own benchmark
// and the comparison with dlib: one analysis of the 640 x 480 test photo on
// the kit's resources per iteration, each stage's share of the time as
// counters.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

#include "facekit/analysis/synth_param_main.h"
#include "tests/facekit/analysis/analysis_bench_setup.h"

namespace analysis_bench {

inline void runWholeAnalysis(benchmark::State& state) {
  const auto photo = photo640x480();
  if (photo.rgb.empty() || velmora::synthParamInit(kitDir().c_str()) != 0) {
    state.SkipWithError("no resources or photo");
    return;
  }
  double shares[velmora::kStageCount] = {};
  for (auto _ : state) {
    velmora::synthParam* record = nullptr;
    const int r = velmora::synthParamMain(photo.width, photo.height, photo.rgb.data(), nullptr, &record);
    if (r != 0) {
      state.SkipWithError("the analysis found no face");
      break;
    }
    velmora::releaseSynthParamRecord(record);
    for (int k = 0; k < velmora::kStageCount; ++k) shares[k] += velmora::synthParamLastStageTimes()[k];
  }
  double total = 0;
  for (double t : shares) total += t;
  for (int k = 0; k < velmora::kStageCount && total > 0; ++k)
    state.counters[std::string("share ") + velmora::synthParamStageName(k)] = shares[k] / total;
  velmora::releaseSynthParam();
}

}  // namespace analysis_bench
