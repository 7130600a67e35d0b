// Reading back what was drawn into the bound frame buffer.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/image.h"

namespace engine {

class Renderer;

// GL's rows y0 <= y < y1 of a frame buffer (from the bottom).
struct RowSpan {
  int y0 = 0, y1 = 0;
};

// The lower-left width x height pixels of the bound frame buffer as an
// image with rows from the top (GL's rows start at the bottom); channels 3
// drops alpha, 4 keeps it as the frame buffer holds it. False (and *image
// untouched) for an empty size or another channel count.
bool readFrameBuffer(int width, int height, int channels, Image* image);

// Only GL's rows in `rows` (clamped to the image) read again into an image
// readFrameBuffer made of the same frame buffer, the rest of it kept;
// *rowsRead (when given) counts the rows taken from GL. False (and the
// image untouched) when the image is not such a picture.
bool readFrameBufferRows(const std::vector<RowSpan>& rows, Image* image, int* rowsRead = nullptr);

// The frames a renderer draws into frame buffer 0, read one after another:
// when the picture held is of the frame just before, only the rows the
// renderer reports changed (Renderer::changedRows) are read again, so the
// picture has the bytes of a whole read.
class FrameReader {
 public:
  // The last frame, as readFrameBuffer gives it. False (picture untouched)
  // for an empty size or another channel count.
  bool read(const Renderer& renderer, int width, int height, int channels);
  const Image& image() const { return image_; }
  // How many rows the last read() took from GL.
  int rowsRead() const { return rowsRead_; }

 private:
  Image image_;
  uint64_t frame_ = 0;  // the renderer's frame the picture shows (0: none)
  int rowsRead_ = 0;
};

}  // namespace engine
