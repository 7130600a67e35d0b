// The whole face registration on the real kit, as the capture scene runs
// it without the frame waits: detection, 26 syntheses, 48 renders written
// as PNG frames, and the five composed pictures with their descriptions.
// Argument 0: the committed test photo through the trained analysis;
// argument 1: the templates' drawn face with the stand-in analysis (its
// record), which leaves synthesis, rendering and composition. Counters give
// the seconds of each part.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "game/face/character_templates.h"
#include "game/face/file_commit.h"
#include "game/face/picture_composition.h"
#include "game/face/rgba_png.h"
#include "game/face/vl_mub_x.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"
#include "platform/engine/renderer.h"
#include "platform/gl/headless_context.h"
#include "tests/game/face/stand_in_analysis.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times one complete face registration and reports the seconds spent in detection, synthesis,
// rendering and composition. A single kit detects the photo once, then each template is
// synthesised and its frames are rendered to PNG files in a scratch directory, from which the
// sheets are composed and committed together. Time points taken between the stages feed running
// sums, which become averages at the end. QD_BINARY_DIR must be set, and QD_SOURCE_DIR as well for
// argument 0.
double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

void BM_Registration(benchmark::State& state) {
  std::string error;
  // Both are static, so the second argument reuses them. The renderer is created after the context
  // and, as statics go in reverse order, destroyed before it.
  static std::unique_ptr<gl::HeadlessContext> context = gl::HeadlessContext::create(64, 64, &error);
  static std::unique_ptr<engine::Renderer> renderer = engine::Renderer::create(&error);
  if (!context || !renderer) {
    state.SkipWithError(error.c_str());
    return;
  }
  const std::string packaged = std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/";
  // mkdtemp writes the final name over the X characters, so this has to be a writable array and
  // not a string literal.
  char pattern[] = "/tmp/qd-bench-XXXXXX";
  const std::string writable = std::string(mkdtemp(pattern)) + "/";
  engine::FileUtils* files = engine::FileUtils::getInstance();
  files->setWritablePath(writable);
  files->setAssetRoot(packaged);
  files->setSearchPaths({writable});
  std::vector<unsigned char> pixels;
  int side = 0, height = 0;
  if (state.range(0) == 1) {
    face_test::StandInAnalysis::install();
    pixels = face_test::StandInAnalysis::photo();
    side = height = velmora::templates::kSyntheticSide;
  } else {
    engine::Image photo;
    if (!engine::readPngFile(std::string(std::getenv("QD_SOURCE_DIR")) + "/tests/fixtures/faces/astronaut.png", &photo,
                             &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (size_t i = 0; i < static_cast<size_t>(photo.width) * photo.height; ++i) {
      // Three bytes are kept per pixel and any fourth channel is dropped: with four channels,
      // pixel 2 copies bytes 8 to 10.
      pixels.insert(pixels.end(), &photo.pixels[i * photo.channels], &photo.pixels[i * photo.channels] + 3);
    }
    side = photo.width;
    height = photo.height;
  }

  double detectSeconds = 0, synthSeconds = 0, renderSeconds = 0, drawSeconds = 0, composeSeconds = 0;
  for (auto _ : state) {
    // Each iteration gets its own copy of the photo, leaving pixels untouched. It is declared
    // before the kit and so outlives it.
    VlMub::Img photo(side, height, static_cast<unsigned char*>(std::malloc(pixels.size())));
    std::copy(pixels.begin(), pixels.end(), photo.pixels);
    VlMubX kit;
    kit.Init((packaged + "res").c_str(), (packaged + "comparts").c_str(), false);
    kit.SetImage(photo);
    // The clock starts after Init and SetImage, so loading the kit is not counted as detection.
    Clock::time_point start = Clock::now();
    // SkipWithError marks the run as failed but does not leave the loop body, so the rest of this
    // iteration still runs.
    if (kit.Detect() != 0) state.SkipWithError("detection failed");
    detectSeconds += seconds(start);
    for (int t = 0; t < kTemplateCount; ++t) {
      const std::string dir = packaged + "narikiri/" + kNarikiriTemplates[t];
      kit.SetTemplate((dir + "/face.mko").c_str());
      kit.SetExpression((dir + "/faceanim.txt").c_str());
      start = Clock::now();
      if (kit.Synth() != 0) state.SkipWithError("synthesis failed");
      synthSeconds += seconds(start);
      // This span covers the whole frame loop, including the PNG writing, while the inner clock
      // times Render alone. draw_s is therefore a part of render_s, and the two must not be added
      // up.
      start = Clock::now();
      const TemplateFrames& frames = kTemplateFrames[t];
      for (int k = 0; k < frames.count; ++k) {
        const TemplateFrame& frame = frames.frames[k];
        VlMub::MubParam param;
        for (int axis = 0; axis < 3; ++axis) param.neckRotation[axis] = kTemplateRenderParams[t][axis];
        param.expression = frame.expression;
        param.eyeCloseSide0 = frame.eyeCloseSide0;
        param.eyeCloseSide1 = frame.eyeCloseSide1;
        param.lens = frame.lens;
        // An empty item name means the frame has no item, and then no item path is set for it.
        param.item = frame.item[0] != '\0';
        if (param.item) kit.SetItemPath((dir + "/" + frame.item).c_str());
        kit.SetParameter(param);
        VlMub::MubImg picture;
        const Clock::time_point drawn = Clock::now();
        if (kit.Render(picture) != 0) state.SkipWithError("render failed");
        drawSeconds += seconds(drawn);
        char name[128];
        // Frame files are numbered from 1, so k = 0 gives a name ending in _1.png.
        std::snprintf(name, sizeof name, "%s_%d.png", kNarikiriTemplates[t], k + 1);
        if (!writeRgbaPng(writable + name, picture.width, picture.height, picture.pixels, &error)) {
          state.SkipWithError(error.c_str());
        }
      }
      renderSeconds += seconds(start);
    }
    start = Clock::now();
    // All sheets go through one commit object, and its commit() after the loop is counted in the
    // composition time.
    FileCommit commit(writable);
    for (int sheet = 0; sheet < kSheetTypeCount; ++sheet) {
      const ComposeSheet& spec = composeSheetFor(static_cast<SheetType>(sheet));
      forgetFrameTextures(spec);
      if (!composeSheet(spec, &commit, &error)) state.SkipWithError(error.c_str());
    }
    if (!commit.commit()) state.SkipWithError("commit failed");
    composeSeconds += seconds(start);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["detect_s"] = detectSeconds / n;
  state.counters["synth_s"] = synthSeconds / n;
  state.counters["render_s"] = renderSeconds / n;
  state.counters["draw_s"] = drawSeconds / n;
  state.counters["compose_s"] = composeSeconds / n;
  // This also runs for argument 0, where nothing was installed; it merely sets the analysis entry
  // to null.
  face_test::StandInAnalysis::remove();
  std::system(("rm -rf '" + writable + "'").c_str());
}
// With one iteration the averages are the times of that single pass. Real time is used so that the
// result is elapsed time and not the processor time of this thread.
BENCHMARK(BM_Registration)->Arg(0)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace
