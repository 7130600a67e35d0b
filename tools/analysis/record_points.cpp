// Analysis-square units back to photo pixels: the square covers the centred
// h x h region of the photo turned to the record's direction (h the turned
// photo's height); the turn is then undone.
#include "tools/analysis/record_points.h"

namespace analysis_tool {

void squareToPhoto(float x, float y, int width, int height, int imageDirection, float* px, float* py) {
  const bool quarter = imageDirection == 1 || imageDirection == 3;
  const float w = static_cast<float>(quarter ? height : width), h = static_cast<float>(quarter ? width : height);
  // Pixel of the turned copy.
  const float c = w / 2 + h * x - h / 2;
  const float r = h / 512 * (511 - 512 * y);
  const float W = static_cast<float>(width), H = static_cast<float>(height);
  switch (imageDirection) {
    case 3:  // copy (c, r) = photo (r, H - 1 - c)
      *px = r;
      *py = H - 1 - c;
      break;
    case 1:  // copy (c, r) = photo (W - 1 - r, c)
      *px = W - 1 - r;
      *py = c;
      break;
    case 2:
      *px = W - 1 - c;
      *py = H - 1 - r;
      break;
    default:
      *px = c;
      *py = r;
  }
}

}  // namespace analysis_tool
