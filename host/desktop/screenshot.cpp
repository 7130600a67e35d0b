#include "host/desktop/screenshot.h"

#include <GLES2/gl2.h>

#include <vector>

#include "platform/engine/image.h"

namespace desktop {

bool writeScreenshot(int width, int height, const std::string& path, std::string* error) {
  if (width <= 0 || height <= 0) {
    if (error) *error = "empty surface";
    return false;
  }
  std::vector<uint8_t> rgba(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  engine::Image image;
  image.width = width;
  image.height = height;
  image.channels = 3;
  image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 3);
  for (int y = 0; y < height; ++y) {
    const uint8_t* src = &rgba[static_cast<size_t>(height - 1 - y) * width * 4];  // GL rows start at the bottom
    uint8_t* dst = &image.pixels[static_cast<size_t>(y) * width * 3];
    for (int x = 0; x < width; ++x) {
      dst[x * 3] = src[x * 4];
      dst[x * 3 + 1] = src[x * 4 + 1];
      dst[x * 3 + 2] = src[x * 4 + 2];
    }
  }
  return engine::writePngFile(path, image, error);
}

}  // namespace desktop
