#include "game/face/rgba_png.h"

#include <lodepng.h>
#include <zlib.h>  // the deflate of the PNG data: much faster than LodePNG's own

#include <cstdlib>
#include <vector>

#include "platform/engine/file_utils.h"

namespace {

// Speed over size: a registration writes 48 frames and five sheets.
constexpr int kDeflateLevel = 1;

// LodePNG's zlib hook: *out must be malloc'd (LodePNG frees it); 0 on success.
unsigned deflateWithZlib(unsigned char** out, size_t* outSize, const unsigned char* in, size_t inSize,
                         const LodePNGCompressSettings*) {
  uLongf size = compressBound(static_cast<uLong>(inSize));
  auto* buffer = static_cast<unsigned char*>(std::malloc(size));
  if (!buffer) return 83;  // LodePNG's "memory allocation failed"
  if (compress2(buffer, &size, in, static_cast<uLong>(inSize), kDeflateLevel) != Z_OK) {
    std::free(buffer);
    return 111;  // a zlib error, as LodePNG reports its own
  }
  *out = buffer;
  *outSize = size;
  return 0;
}

}  // namespace

bool writeRgbaPng(const std::string& path, int width, int height, const uint8_t* pixels, std::string* error) {
  if (width <= 0 || height <= 0 || !pixels) {
    if (error) *error = "empty picture";
    return false;
  }
  lodepng::State state;
  state.info_raw.colortype = LCT_RGBA;
  state.info_raw.bitdepth = 8;
  state.info_png.color.colortype = LCT_RGBA;
  state.info_png.color.bitdepth = 8;
  state.encoder.auto_convert = 0;
  state.encoder.zlibsettings.custom_zlib = &deflateWithZlib;
  std::vector<unsigned char> png;
  if (unsigned code = lodepng::encode(png, pixels, static_cast<unsigned>(width), static_cast<unsigned>(height), state)) {
    if (error) *error = std::string("PNG encode failed: ") + lodepng_error_text(code);
    return false;
  }
  if (!engine::FileUtils::writeFileAtomically(path, std::string(png.begin(), png.end()))) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}
