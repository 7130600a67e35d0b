#include "platform/engine/frame_readback.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

#include "platform/gl/gl_check.h"

namespace engine {

namespace {

// Blue, green, red, alpha is how Mesa keeps a frame buffer; reading it in
// that order (where the context offers it) is a plain copy, and the
// channels are put in order below, in the walk that turns the rows over.
bool canReadBgra() {
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  return extensions && std::strstr(extensions, "GL_EXT_read_format_bgra");
}

}  // namespace

bool readFrameBuffer(int width, int height, int channels, Image* image) {
  if (!image || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  const size_t w = static_cast<size_t>(width);
  const bool bgra = canReadBgra();
  std::vector<uint8_t> raw(w * static_cast<size_t>(height) * 4);
  QD_GL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
  QD_GL(glReadPixels(0, 0, width, height, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, raw.data()));
  const int red = bgra ? 2 : 0, blue = bgra ? 0 : 2;
  Image out;
  out.width = width;
  out.height = height;
  out.channels = channels;
  out.pixels.resize(w * static_cast<size_t>(height) * static_cast<size_t>(channels));
  const size_t step = static_cast<size_t>(channels);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = &raw[static_cast<size_t>(height - 1 - y) * w * 4];
    uint8_t* dst = &out.pixels[static_cast<size_t>(y) * w * step];
    for (size_t x = 0; x < w; ++x, src += 4, dst += step) {
      dst[0] = src[red];
      dst[1] = src[1];
      dst[2] = src[blue];
      if (step == 4) dst[3] = src[3];
    }
  }
  *image = std::move(out);
  return true;
}

}  // namespace engine
