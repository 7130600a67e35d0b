#include "platform/engine/image.h"

#include <lodepng.h>  // PNG decoding and encoding

#include "platform/engine/file_utils.h"

namespace engine {

namespace {

uint8_t premultiplied(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// An 8-bit palette picture expanded through its palette, premultiplied
// there once (256 entries) instead of at every pixel. An index past the
// palette shows opaque black, as the converting decoder shows it.
Image expandPalette(const std::vector<unsigned char>& indices, const LodePNGColorMode& mode, unsigned width,
                    unsigned height, Alpha alpha) {
  uint8_t table[256][4];
  // Three channels when no palette entry has alpha (the converting
  // decoder's rule), whether or not a pixel uses such an entry.
  const bool opaque = lodepng_can_have_alpha(&mode) == 0;
  for (unsigned i = 0; i < 256; ++i) {
    const unsigned char* entry = i < mode.palettesize ? &mode.palette[i * 4] : nullptr;
    const unsigned a = entry ? entry[3] : 255;
    for (int c = 0; c < 3; ++c) {
      const unsigned v = entry ? entry[c] : 0;
      table[i][c] = alpha == Alpha::Premultiplied && a != 255 ? premultiplied(v, a) : static_cast<uint8_t>(v);
    }
    table[i][3] = static_cast<uint8_t>(a);
  }
  const uint64_t count = static_cast<uint64_t>(width) * height;
  Image out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  out.channels = opaque ? 3 : 4;
  out.pixels.resize(count * static_cast<uint64_t>(out.channels));
  uint8_t* dst = out.pixels.data();
  for (uint64_t i = 0; i < count; ++i, dst += out.channels) {
    const uint8_t* rgba = table[indices[i]];
    dst[0] = rgba[0];
    dst[1] = rgba[1];
    dst[2] = rgba[2];
    if (!opaque) dst[3] = rgba[3];
  }
  return out;
}

}  // namespace

bool premultiplyAlpha(Image* image) {
  if (image->channels != 4) return true;
  bool opaque = true;
  // Opaque and clear pixels (most of a picture) need no arithmetic:
  // (c * 255 + 127) / 255 is c, and a clear pixel is all zeros.
  std::vector<uint8_t>& p = image->pixels;
  for (size_t i = 0; i + 3 < p.size(); i += 4) {
    const unsigned a = p[i + 3];
    if (a == 255) continue;
    opaque = false;
    if (a == 0) {
      p[i] = p[i + 1] = p[i + 2] = 0;
      continue;
    }
    for (int c = 0; c < 3; ++c) p[i + c] = premultiplied(p[i + c], a);
  }
  return opaque;
}

bool decodePng(const std::string& bytes, Image* image, std::string* error, Alpha alpha) {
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
  std::vector<unsigned char> raw;
  // 8-bit palette files (the packaged sheets) are taken as indices and
  // expanded here; every other kind is converted to RGBA by the decoder.
  const bool palette = state.info_png.color.colortype == LCT_PALETTE && state.info_png.color.bitdepth == 8;
  if (palette) {
    state.decoder.color_convert = 0;
  } else {
    state.info_raw.colortype = LCT_RGBA;
    state.info_raw.bitdepth = 8;
  }
  // lodepng_inspect reads only the header; a transparency chunk shows up in
  // the colour mode once the whole file is decoded.
  if (unsigned code = lodepng::decode(raw, width, height, state, data, bytes.size())) {
    return fail(std::string("PNG decode failed: ") + lodepng_error_text(code));
  }
  const uint64_t count = static_cast<uint64_t>(width) * height;
  if (palette) {
    if (raw.size() != count) return fail("PNG decode gave a short picture");
    *image = expandPalette(raw, state.info_png.color, width, height, alpha);
    return true;
  }
  // Drop the alpha channel when the file's colour type has none and it has
  // no transparency chunk.
  Image out;
  out.width = static_cast<int>(width);
  out.height = static_cast<int>(height);
  if (lodepng_can_have_alpha(&state.info_png.color) != 0) {
    out.channels = 4;
    out.pixels.swap(raw);
    if (alpha == Alpha::Premultiplied) premultiplyAlpha(&out);
  } else {
    out.channels = 3;
    out.pixels.resize(count * 3);
    for (uint64_t i = 0; i < count; ++i) {
      out.pixels[i * 3] = raw[i * 4];
      out.pixels[i * 3 + 1] = raw[i * 4 + 1];
      out.pixels[i * 3 + 2] = raw[i * 4 + 2];
    }
  }
  *image = std::move(out);
  return true;
}

bool readPngFile(const std::string& nameOrPath, Image* image, std::string* error, Alpha alpha) {
  std::string bytes;
  if (!FileUtils::getInstance()->readFile(nameOrPath, &bytes)) {
    if (error) *error = "cannot read '" + nameOrPath + "'";
    return false;
  }
  return decodePng(bytes, image, error, alpha);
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
