// synth_models: builds the face models of one photo on character templates,
// as the capture flow does (a facade per template, parameters 10 = 4, 3 =
// 512, 4 = 512), and reports each build's result and time. A timed run by
// hand: the photo's analysis runs once, the later builds reuse it.
//
//   synth_models KIT_DIR PHOTO.png TEMPLATE_DIR... [--out DIR]
//
// Each TEMPLATE_DIR holds a "face.mko". With --out every model is written
// as DIR/<n>.bin (the face model container file) for synth_dump.
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <lodepng.h>

#include "facekit/synth/face_bin.h"
#include "facekit/synth/vl_synth.h"

namespace {

using namespace velmora;
using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: synth_models KIT_DIR PHOTO.png TEMPLATE_DIR... [--out DIR]\n");
    return 2;
  }
  std::vector<std::string> templates;
  std::string outDir;
  for (int k = 3; k < argc; ++k) {
    if (std::strcmp(argv[k], "--out") == 0 && k + 1 < argc) outDir = argv[++k];
    else templates.push_back(std::string(argv[k]) + "/face.mko");
  }
  std::vector<unsigned char> rgb;
  unsigned w = 0, h = 0;
  if (lodepng::decode(rgb, w, h, argv[2], LCT_RGB, 8) != 0) {
    std::fprintf(stderr, "synth_models: %s is not a readable PNG\n", argv[2]);
    return 1;
  }
  VlSynth::Img photo{int(w), int(h), rgb.data(), nullptr};
  int failures = 0;
  const Clock::time_point all = Clock::now();
  for (size_t n = 0; n < templates.size(); ++n) {
    const Clock::time_point start = Clock::now();
    VlSynth synth;
    void* model = nullptr;
    int result = synth.Init(argv[1], false);
    if (result == 0) result = synth.SetParami(VlSynth::kMode, 4);
    if (result == 0) result = synth.SetParami(VlSynth::kMakeOverTextureSize, 512);
    if (result == 0) result = synth.SetParami(VlSynth::kModelTextureSize, 512);
    if (result == 0) result = synth.MkOvrSynth(photo, templates[n].c_str(), &model);
    const double ms = millisecondsSince(start);
    std::printf("%-60s %d  %.1f ms\n", templates[n].c_str(), result, ms);
    failures += result != 0;
    if (model && !outDir.empty()) {
      const std::string path = outDir + "/" + std::to_string(n) + ".bin";
      if (!writeFaceBinFile(path.c_str(), *static_cast<faceBinBase*>(model))) {
        std::fprintf(stderr, "synth_models: cannot write %s\n", path.c_str());
        ++failures;
      }
    }
    VlSynth::DestroyFaceBin(model);
  }
  std::printf("%zu builds, %d failed, %.1f ms in all\n", templates.size(), failures,
              millisecondsSince(all));
  return failures ? 1 : 0;
}
