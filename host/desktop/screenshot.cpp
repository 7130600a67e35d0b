/*
 * Reads the frame buffer back with three channels and writes it as a PNG; write errors come from
 * the PNG writer.
 */
#include "host/desktop/screenshot.h"

#include "platform/engine/frame_readback.h"
#include "platform/engine/image.h"

namespace desktop {

bool writeScreenshot(int width, int height, const std::string& path, std::string* error) {
  engine::Image image;
  if (!engine::readFrameBuffer(width, height, 3, &image)) {
    if (error) *error = "empty surface";
    return false;
  }
  return engine::writePngFile(path, image, error);
}

}  // namespace desktop
