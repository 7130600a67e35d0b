#include "platform/engine/frame_readback.h"

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <vector>

#include "platform/gl/extensions.h"
#include "platform/gl/gl_check.h"

namespace engine {

namespace {

// Blue, green, red, alpha is how Mesa keeps a frame buffer; reading it in
// that order (where the context offers it) is a plain copy, and the
// channels are put in order below, in the walk that turns the rows over.
bool canReadBgra() { return gl::hasExtension("GL_EXT_read_format_bgra"); }

// GL's rows (bottom first, four channels in the order read) into the
// image's rows (top first, red, green, blue and alpha when kept). The
// channel positions are constants so the walk compiles to wide moves.
template <int kChannels, bool kBgra>
void turnRows(const uint8_t* raw, size_t width, size_t height, uint8_t* pixels) {
  constexpr int kRed = kBgra ? 2 : 0, kBlue = kBgra ? 0 : 2;
  for (size_t y = 0; y < height; ++y) {
    const uint8_t* src = raw + (height - 1 - y) * width * 4;
    uint8_t* dst = pixels + y * width * kChannels;
    for (size_t x = 0; x < width; ++x, src += 4, dst += kChannels) {
      dst[0] = src[kRed];
      dst[1] = src[1];
      dst[2] = src[kBlue];
      if (kChannels == 4) dst[3] = src[3];
    }
  }
}

}  // namespace

bool readFrameBuffer(int width, int height, int channels, Image* image) {
  if (!image || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  const size_t w = static_cast<size_t>(width), h = static_cast<size_t>(height);
  const bool bgra = canReadBgra();
  // Kept between calls: a frame-sized buffer allocated anew each time
  // costs its page faults on every read.
  thread_local std::vector<uint8_t> raw;
  raw.resize(w * h * 4);
  QD_GL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
  QD_GL(glReadPixels(0, 0, width, height, bgra ? GL_BGRA_EXT : GL_RGBA, GL_UNSIGNED_BYTE, raw.data()));
  image->width = width;
  image->height = height;
  image->channels = channels;
  image->pixels.resize(w * h * static_cast<size_t>(channels));
  uint8_t* pixels = image->pixels.data();
  if (channels == 3) {
    bgra ? turnRows<3, true>(raw.data(), w, h, pixels) : turnRows<3, false>(raw.data(), w, h, pixels);
  } else {
    bgra ? turnRows<4, true>(raw.data(), w, h, pixels) : turnRows<4, false>(raw.data(), w, h, pixels);
  }
  return true;
}

}  // namespace engine
