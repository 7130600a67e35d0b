#include "platform/engine/frame_readback.h"

#include <GLES2/gl2.h>

#include <algorithm>

#include "platform/gl/gl_check.h"

namespace engine {

bool readFrameBuffer(int width, int height, int channels, Image* image) {
  if (!image || width <= 0 || height <= 0 || (channels != 3 && channels != 4)) return false;
  const size_t w = static_cast<size_t>(width);
  std::vector<uint8_t> rgba(w * static_cast<size_t>(height) * 4);
  QD_GL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
  QD_GL(glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data()));
  Image out;
  out.width = width;
  out.height = height;
  out.channels = channels;
  out.pixels.resize(w * static_cast<size_t>(height) * static_cast<size_t>(channels));
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = &rgba[static_cast<size_t>(height - 1 - y) * w * 4];
    uint8_t* dst = &out.pixels[static_cast<size_t>(y) * w * static_cast<size_t>(channels)];
    if (channels == 4) {
      std::copy_n(src, w * 4, dst);
      continue;
    }
    for (size_t x = 0; x < w; ++x) std::copy_n(src + x * 4, 3, dst + x * 3);
  }
  *image = std::move(out);
  return true;
}

}  // namespace engine
