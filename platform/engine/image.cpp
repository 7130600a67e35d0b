#include "platform/engine/image.h"

#include <lodepng.h>  // PNG decoding and encoding

#include "platform/engine/file_utils.h"

namespace engine {

bool decodePng(const std::string& bytes, Image* image, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  unsigned width = 0, height = 0;
  lodepng::State state;
  if (unsigned code = lodepng_inspect(&width, &height, &state, data, bytes.size())) {
    return fail(std::string("not a PNG: ") + lodepng_error_text(code));
  }
  if (width == 0 || height == 0 || width > kMaxImageSide || height > kMaxImageSide ||
      static_cast<uint64_t>(width) * height > kMaxImagePixels) {
    return fail("PNG size " + std::to_string(width) + "x" + std::to_string(height) + " out of range");
  }
  // lodepng_inspect reads only the header; a transparency chunk shows up in
  // the colour mode once the whole file is decoded, so decode to RGBA and
  // drop the alpha channel when every pixel is opaque and the file's colour
  // type has no alpha.
  bool mayHaveAlpha = lodepng_can_have_alpha(&state.info_png.color) != 0;
  std::vector<unsigned char> rgba;
  state.info_raw.colortype = LCT_RGBA;
  state.info_raw.bitdepth = 8;
  if (unsigned code = lodepng::decode(rgba, width, height, state, data, bytes.size())) {
    return fail(std::string("PNG decode failed: ") + lodepng_error_text(code));
  }
  mayHaveAlpha = mayHaveAlpha || lodepng_can_have_alpha(&state.info_png.color) != 0;
  Image out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  uint64_t count = static_cast<uint64_t>(width) * height;
  if (mayHaveAlpha) {
    out.channels = 4;
    out.pixels.swap(rgba);
  } else {
    out.channels = 3;
    out.pixels.resize(count * 3);
    for (uint64_t i = 0; i < count; ++i) {
      out.pixels[i * 3] = rgba[i * 4];
      out.pixels[i * 3 + 1] = rgba[i * 4 + 1];
      out.pixels[i * 3 + 2] = rgba[i * 4 + 2];
    }
  }
  *image = std::move(out);
  return true;
}

bool readPngFile(const std::string& nameOrPath, Image* image, std::string* error) {
  std::string bytes;
  if (!FileUtils::getInstance()->readFile(nameOrPath, &bytes)) {
    if (error) *error = "cannot read '" + nameOrPath + "'";
    return false;
  }
  return decodePng(bytes, image, error);
}

bool writePngFile(const std::string& path, const Image& image, std::string* error) {
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return false;
  };
  if ((image.channels != 3 && image.channels != 4) || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != image.rowBytes() * static_cast<uint64_t>(image.height)) {
    return fail("inconsistent picture");
  }
  std::vector<unsigned char> png;
  LodePNGColorType type = image.channels == 4 ? LCT_RGBA : LCT_RGB;
  if (unsigned code = lodepng::encode(png, image.pixels, static_cast<unsigned>(image.width),
                                      static_cast<unsigned>(image.height), type, 8)) {
    return fail(std::string("PNG encode failed: ") + lodepng_error_text(code));
  }
  if (!FileUtils::writeFileAtomically(path, std::string(png.begin(), png.end()))) {
    return fail("cannot write '" + path + "'");
  }
  return true;
}

}  // namespace engine
