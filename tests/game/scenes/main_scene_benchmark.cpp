// The real main scene from the committed saves (main_scene_rig.h), every
// tab built, on the headless 720 x 1280 context:
// - a frame: the director's tick, the draw, glFinish and the read-back;
// - the tick alone (no GL work);
// - the construction: the scene built and its first tick run, textures
//   and sprite frames loaded from a cold cache.
// The frame and the tick run a fixed number of iterations, and each run
// (each repetition) starts from a freshly built scene with the same clock
// and random draws, so every repetition measures the same sequence of game
// states; the frame draws a fixed number of untimed frames first, so the
// renderer's kept picture is in place. "frame_hash" (of the last frame's
// pixels) and "quads" show that the repetitions saw the same frames.
// Each reports the cores the process may run on ("cores"): the renderer
// spreads its rasterising over them, so pin the run (taskset) to compare.
// The frame also reports the CPU time of all the process's threads per
// frame ("process_cpu_ms"), which a loaded machine disturbs less than the
// wall time, and the main thread's own share in the tick, the draw (up to
// and with glFinish) and the read-back; the wall time of each step (the
// tick, the draw's submission, the wait in glFinish and the read-back)
// shows what the frame waits for. The read-back reads only the rows the
// renderer reports changed since the frame before ("rows_read" a frame).
#include <benchmark/benchmark.h>
#include <sched.h>

#include <GLES2/gl2.h>

#include <cstdint>
#include <ctime>
#include <memory>
#include <string>

#include "platform/engine/frame_readback.h"
#include "platform/engine/image.h"
#include "tests/game/scenes/main_scene_rig.h"

namespace {

using main_scene_rig::MainSceneRig;

// Frames drawn before timing (the kept picture needs 30 still frames), then
// the frames timed; ticks timed for the tick alone.
constexpr int kWarmUpFrames = 60;
constexpr int kTimedFrames = 120;
constexpr int kTimedTicks = 600;

double allowedCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

double cpuSeconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}
double wallSeconds() { return cpuSeconds(CLOCK_MONOTONIC); }
double processCpuSeconds() { return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID); }
double threadCpuSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

void reportScene(benchmark::State& state, engine::Renderer* renderer) {
  state.counters["cores"] = allowedCores();
  if (!renderer) return;
  state.counters["draw_calls"] = renderer->drawCalls();
  state.counters["quads"] = renderer->quadsDrawn();
}

// FNV-1a over the pixels, folded to 24 bits so a counter (a double) holds
// it exactly.
double pixelHash(const engine::Image& image) {
  uint32_t hash = 2166136261u;
  for (const uint8_t byte : image.pixels) hash = (hash ^ byte) * 16777619u;
  return static_cast<double>((hash >> 24) ^ (hash & 0xffffffu));
}

void BM_MainSceneFrame(benchmark::State& state, const std::string& save) {
  main_scene_rig::HeadlessRenderer gl;
  if (!gl.start()) {
    state.SkipWithError(gl.error.c_str());
    return;
  }
  MainSceneRig rig(save);
  if (!rig.ok() || !rig.buildAndSettle()) {
    state.SkipWithError("the main scene was not built");
    return;
  }
  // Each frame is read after the one before it, so only the rows that
  // changed are read again (the bytes are those of a whole read).
  engine::FrameReader reader;
  auto readBack = [&] { reader.read(*gl.renderer, main_scene_rig::kWidth, main_scene_rig::kHeight, 3); };
  for (int i = 0; i < kWarmUpFrames; ++i) {
    MainSceneRig::tick();
    MainSceneRig::draw(gl.renderer.get());
    readBack();
  }
  const double cpuBefore = processCpuSeconds();
  // The main thread's own CPU time in each step (the rasterising runs on
  // the driver's threads; their time shows in process_cpu_ms).
  double tickCpu = 0, drawCpu = 0, readCpu = 0;
  double tickWall = 0, submitWall = 0, finishWall = 0, readWall = 0, rowsRead = 0;
  for (auto _ : state) {
    const double start = threadCpuSeconds(), startWall = wallSeconds();
    MainSceneRig::tick();
    const double ticked = threadCpuSeconds(), tickedWall = wallSeconds();
    MainSceneRig::draw(gl.renderer.get());
    const double submittedWall = wallSeconds();
    glFinish();
    const double finished = threadCpuSeconds(), finishedWall = wallSeconds();
    readBack();
    rowsRead += reader.rowsRead();
    tickCpu += ticked - start;
    drawCpu += finished - ticked;
    readCpu += threadCpuSeconds() - finished;
    tickWall += tickedWall - startWall;
    submitWall += submittedWall - tickedWall;
    finishWall += finishedWall - submittedWall;
    readWall += wallSeconds() - finishedWall;
  }
  const double perFrameMs = state.iterations() > 0 ? 1e3 / static_cast<double>(state.iterations()) : 0;
  state.counters["main_tick_ms"] = tickCpu * perFrameMs;
  state.counters["main_draw_ms"] = drawCpu * perFrameMs;
  state.counters["main_read_ms"] = readCpu * perFrameMs;
  state.counters["tick_wall_ms"] = tickWall * perFrameMs;
  state.counters["submit_wall_ms"] = submitWall * perFrameMs;
  state.counters["finish_wall_ms"] = finishWall * perFrameMs;
  state.counters["read_wall_ms"] = readWall * perFrameMs;
  state.counters["rows_read"] = rowsRead * perFrameMs * 1e-3;
  state.counters["frame_hash"] = pixelHash(reader.image());
  state.counters["from_picture"] = gl.renderer->framesFromPicture();
  state.counters["pictures_drawn"] = gl.renderer->picturesDrawn();
  state.counters["pictures_repainted"] = gl.renderer->picturesRepainted();
  state.counters["process_cpu_ms"] =
      state.iterations() > 0 ? (processCpuSeconds() - cpuBefore) * 1e3 / static_cast<double>(state.iterations()) : 0;
  reportScene(state, gl.renderer.get());
}
BENCHMARK_CAPTURE(BM_MainSceneFrame, late_game, std::string("late_game"))
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MainSceneFrame, tutorial, std::string("tutorial"))
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMillisecond);

void BM_MainSceneTick(benchmark::State& state, const std::string& save) {
  MainSceneRig rig(save);
  if (!rig.ok() || !rig.buildAndSettle()) {
    state.SkipWithError("the main scene was not built");
    return;
  }
  for (auto _ : state) MainSceneRig::tick();
  reportScene(state, nullptr);
}
BENCHMARK_CAPTURE(BM_MainSceneTick, late_game, std::string("late_game"))
    ->Iterations(kTimedTicks)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MainSceneTick, tutorial, std::string("tutorial"))
    ->Iterations(kTimedTicks)
    ->Unit(benchmark::kMicrosecond);

void BM_MainSceneConstruction(benchmark::State& state, const std::string& save) {
  main_scene_rig::HeadlessRenderer gl;
  if (!gl.start()) {
    state.SkipWithError(gl.error.c_str());
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    auto rig = std::make_unique<MainSceneRig>(save);
    state.ResumeTiming();
    if (!rig->ok() || !rig->build()) {
      state.SkipWithError("the main scene was not built");
      break;
    }
    glFinish();
    state.PauseTiming();
    rig.reset();
    state.ResumeTiming();
  }
  reportScene(state, nullptr);
}
BENCHMARK_CAPTURE(BM_MainSceneConstruction, late_game, std::string("late_game"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MainSceneConstruction, tutorial, std::string("tutorial"))->Unit(benchmark::kMillisecond);

}  // namespace
