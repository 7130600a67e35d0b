// template_previews: builds a face model from a photo on every character
// template through the synthesis facade and renders its frames as the
// capture scene does, into OUT_DIR/<name>_<k>.png (and <name>.png, the first
// frame, with order.json for the contact sheet).
//
// Usage: template_previews PACKAGED_ROOT OUT_DIR [PHOTO.png]
// Without a photo the drawn stand-in face is used, its analysis record
// handed in through the analysis entry; with one, the kit's analysis runs.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <lodepng.h>

#include "facekit/synth/vl_synth.h"
#include "platform/gl/headless_context.h"
#include "tools/templates/render_table.h"
#include "tools/templates/synthetic_face.h"
#include "tools/templates/template_models.h"
#include "tools/templates/template_render.h"

using namespace velmora;
using namespace velmora::templates;

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: template_previews PACKAGED_ROOT OUT_DIR [PHOTO.png]\n");
    return 2;
  }
  const std::string root = argv[1], out = argv[2];
  ::mkdir(out.c_str(), 0755);
  std::vector<unsigned char> rgb;
  unsigned w = kSyntheticSide, h = kSyntheticSide;
  if (argc == 4) {
    if (lodepng::decode(rgb, w, h, argv[3], LCT_RGB)) {
      std::fprintf(stderr, "template_previews: cannot read %s\n", argv[3]);
      return 1;
    }
    useKitAnalysis();
  } else {
    rgb = syntheticFacePhoto();
    useStandInAnalysis();
  }
  std::string error;
  auto context = gl::HeadlessContext::create(kFrameSide, kFrameSide, &error);
  if (!context) {
    std::fprintf(stderr, "template_previews: no GL context: %s\n", error.c_str());
    return 1;
  }
  TemplateRenderer renderer(root + "/comparts");
  std::string order = "[";
  int failures = 0;
  for (int t = 0; t < kRenderTemplateCount; ++t) {
    const RenderTemplate& tmpl = renderTable()[t];
    const std::string dir = root + "/narikiri/" + tmpl.name;
    void* model = nullptr;
    const int result = buildTemplateModel(root, tmpl.name, rgb.data(), int(w), int(h), &model);
    // The record's undefined point slots as the playback wants them (see
    // template_models.h); the previews show the faces, the test names the fault.
    if (result == 0 && undefinedSlotsNotFinite(model)) {
      std::fprintf(stderr, "%s: the model record's undefined point slots hold non-finite numbers; "
                   "cleared for the preview\n", tmpl.name);
      clearUndefinedSlots(model);
    }
    std::vector<Frame> frames;
    if (result != 0 || !renderer.render(model, dir, tmpl, &frames, &error)) {
      std::fprintf(stderr, "%s: %s\n", tmpl.name, result != 0 ? "synthesis failed" : error.c_str());
      ++failures;
    }
    VlSynth::DestroyFaceBin(model);
    for (size_t k = 0; k < frames.size(); ++k) {
      const std::string file = out + "/" + tmpl.name + "_" + std::to_string(k + 1) + ".png";
      lodepng::encode(file, frames[k], kFrameSide, kFrameSide, LCT_RGBA);
      if (k == 0) lodepng::encode(out + "/" + tmpl.name + ".png", frames[k], kFrameSide, kFrameSide, LCT_RGBA);
    }
    order += std::string(t ? ", " : "") + "\"" + tmpl.name + "\"";
    std::printf("%s: %zu frames\n", tmpl.name, frames.size());
  }
  order += "]\n";
  if (std::FILE* f = std::fopen((out + "/order.json").c_str(), "w")) {
    std::fputs(order.c_str(), f);
    std::fclose(f);
  }
  return failures ? 1 : 0;
}
