// PNG through our two loaders: the engine's (sheets, pictures) and the face
// kit's container decoder (rows bottom-up, 1, 3 or 4 channels). The input
// is the file; its size picks the kit's channel count.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "facekit/synth/png_rows.h"
#include "platform/engine/image.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const int channelChoice[3] = {velmora::kPngGrey, velmora::kPngRgb, velmora::kPngRgba};
  const int channels = channelChoice[size % 3];
  const uint8_t* png = data;
  const size_t pngSize = size;

  engine::Image image;
  std::string error;
  if (engine::decodePng(std::string(reinterpret_cast<const char*>(png), pngSize), &image, &error)) {
    if (image.pixels.size() != image.rowBytes() * static_cast<uint64_t>(image.height)) std::abort();
  } else if (error.empty()) {
    std::abort();
  }

  unsigned char* pixels = nullptr;
  unsigned w = 0, h = 0;
  if (velmora::decodePngBottomUp(png, pngSize, channels, &pixels, &w, &h) == 0) {
    if (w == 0 || h == 0 || w > velmora::kMaxPngSide || h > velmora::kMaxPngSide) std::abort();
    volatile unsigned char last = pixels[static_cast<size_t>(w) * h * channels - 1];
    (void)last;
    std::free(pixels);
  }
  return 0;
}
