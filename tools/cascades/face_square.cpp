/*
 * Fills a square by walking its pixels and looking up the photo point behind each one, and maps
 * photo points the other way with the inverse rotation. Both directions must keep the same step,
 * centre and angle sign, or labels would drift off the picture.
 */
#include "tools/cascades/face_square.h"

#include <algorithm>
#include <cmath>

namespace cascades {

void cutSquare(const Photo& photo, const Cut& cut, std::vector<int>* out) {
  Photo src = photo;
  float scale = 1.0f;
  // With a side of 3000 in a photo 4000 high this halves twice: scale ends at 4 and the step at
  // 3000 / 4 / 512, about 1.46 pixels.
  while (src.height > 2 * kCutSide && cut.side / scale > 2.0f * kCutSide) {
    velmora::st_image v = src.view();
    velmora::contract_2_image(&v);
    src.width = v.width;
    src.height = v.height;
    src.pixels.resize(size_t(v.width) * size_t(v.height));
    scale *= 2.0f;
  }
  const velmora::st_image view = src.view();
  const float step = cut.side / scale / float(kCutSide);
  const float a = cut.roll * float(M_PI) / 180.0f;
  const float c = std::cos(a) * step;
  const float s = std::sin(a) * step;
  const float h = 0.5f * float(kCutSide);
  out->assign(size_t(kCutSide) * kCutSide, 0);
  for (int i = 0; i < kCutSide; ++i) {
    for (int j = 0; j < kCutSide; ++j) {
      const float u = float(j) - h;
      const float v = float(i) - h;
      const float x = std::clamp(cut.cx / scale + c * u - s * v, 0.0f, float(src.width - 1));
      const float y = std::clamp(cut.cy / scale + s * u + c * v, 0.0f, float(src.height - 1));
      int rgb[3];
      velmora::interporgb(rgb, x, y, &view);
      (*out)[size_t(i) * kCutSide + size_t(j)] = velmora::setrgb(rgb);
    }
  }
}

// Works in full-size pixels, so the halving in cutSquare does not matter here. Nothing is clamped:
// a point outside the cut lands outside 0 to 512.
void toSquare(const Cut& cut, float x, float y, float* qx, float* qy) {
  const float step = cut.side / float(kCutSide);
  const float a = cut.roll * float(M_PI) / 180.0f;
  const float dx = (x - cut.cx) / step;
  const float dy = (y - cut.cy) / step;
  *qx = 0.5f * float(kCutSide) + std::cos(a) * dx + std::sin(a) * dy;
  *qy = 0.5f * float(kCutSide) - std::sin(a) * dx + std::cos(a) * dy;
}

}  // namespace cascades
