// The playback's image files (lens, beard and common-parts pictures and
// maps): the input read as a ".png" and as a ".tga" path, as the playback
// reads them. A read fills the image whole or leaves it untouched.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "facekit/playback/texture.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void readAs(const std::string& path, const uint8_t* data, size_t size) {
  if (!fuzz_input::writeTo(path, data, size)) return;
  velmora::vleImage image{};
  if (!velmora::readImageFile(path.c_str(), &image)) {
    if (image.pixels || image.width || image.height || image.bitsPerPixel) std::abort();
    return;
  }
  if (!image.pixels || image.width < 1 || image.height < 1 || image.width > velmora::kMaxImageSide ||
      image.height > velmora::kMaxImageSide)
    std::abort();
  const int bytes = image.bitsPerPixel / 8;
  if (bytes != 1 && bytes != 3 && bytes != 4) std::abort();
  volatile unsigned char last = image.pixels[size_t(image.width) * size_t(image.height) * size_t(bytes) - 1];
  (void)last;
  velmora::releaseImage(&image);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string png = fuzz_input::path() + ".png";
  static const std::string tga = fuzz_input::path() + ".tga";
  readAs(png, data, size);
  readAs(tga, data, size);
  return 0;
}
