// Reading back what was drawn into the bound frame buffer.
#pragma once

#include "platform/engine/image.h"

namespace engine {

// The lower-left width x height pixels of the bound frame buffer as an
// image with rows from the top (GL's rows start at the bottom); channels 3
// drops alpha, 4 keeps it as the frame buffer holds it. False (and *image
// untouched) for an empty size or another channel count.
bool readFrameBuffer(int width, int height, int channels, Image* image);

}  // namespace engine
