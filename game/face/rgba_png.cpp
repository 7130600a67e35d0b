#include "game/face/rgba_png.h"

#include <lodepng.h>

#include <vector>

#include "platform/engine/file_utils.h"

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
