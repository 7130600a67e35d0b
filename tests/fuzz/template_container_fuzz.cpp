// The template container ("face.mko"): any bytes opened as a container,
// its feature text parsed and converted, every image slot decoded, and the
// feature text read the way the make-over reads it.
#include <cstdint>
#include <cstdlib>

#include "facekit/synth/mft_text.h"
#include "facekit/synth/template_container.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input::write(data, size);
  if (!path) return 0;
  static velmora::MftData mft;
  static velmora::MftTemplate converted;
  {
    velmora::mkovrData container;
    if (container.openFile(path) != 0) return 0;
    unsigned char* text = nullptr;
    unsigned textSize = 0;
    if (container.getMFT(&text, &textSize) == 0) {
      if (text[textSize] != 0) std::abort();
      const char* reason = nullptr;
      if (velmora::parseMFT(reinterpret_cast<const char*>(text), textSize, &mft, &reason))
        velmora::convertMFT(mft, &converted);
      else if (!reason)
        std::abort();
      std::free(text);
    }
    for (int id = 0; id < velmora::kTemplateImages; ++id) {
      unsigned char* pixels = nullptr;
      unsigned w = 0, h = 0;
      if (container.getImage(id, &pixels, &w, &h) == 0) {
        volatile unsigned char last = pixels[static_cast<size_t>(w) * h * 3 - 1];
        (void)last;
        std::free(pixels);
      }
    }
  }
  velmora::VLMReadMFT(&converted, path);
  return 0;
}
