/*
 * Resamples a square region of a photo to a fixed 512 x 512 grid of packed colours. A private copy
 * is halved while both it and the region are large, the region is rescaled to match, and each grid
 * point is then interpolated from that copy. centredSquare only chooses the region and passes it
 * on.
 */
#include "tools/cascades/analysis_square.h"

#include <algorithm>

namespace cascades {

void analysisSquare(const Photo& photo, float x0, float y0, float side, std::vector<int>* out,
                    float* toSquare) {
  Photo src = photo;
  float scale = 1.0f;
  // For a side and height of 3000 this halves twice: 3000, 1500, 750, with scale ending at 4.
  while (src.height > 2 * kSquareSide && side / scale > 2.0f * kSquareSide) {
    velmora::st_image v = src.view();
    velmora::contract_2_image(&v);
    src.width = v.width;
    src.height = v.height;
    src.pixels.resize(size_t(v.width) * size_t(v.height));
    scale *= 2.0f;
  }
  velmora::st_image view = src.view();
  out->assign(size_t(kSquareSide) * kSquareSide, 0);
  const float step = side / scale / float(kSquareSide);
  const float bx = x0 / scale;
  const float by = y0 / scale;
  for (int i = 0; i < kSquareSide; ++i) {
    for (int j = 0; j < kSquareSide; ++j) {
      float x = bx + step * float(j);
      const float y = std::clamp(by + step * float(i), 0.0f, float(src.height - 1));
      x = std::clamp(x, 0.0f, float(src.width - 1));
      int rgb[3];
      velmora::interporgb(rgb, x, y, &view);
      (*out)[size_t(i) * kSquareSide + size_t(j)] = velmora::setrgb(rgb);
    }
  }
  *toSquare = float(kSquareSide) / side;
}

// A portrait photo gives a negative *x0: 480 x 640 starts at -80, so 64 square columns on each
// side repeat the edge.
void centredSquare(const Photo& photo, std::vector<int>* out, float* x0, float* toSquare) {
  const float side = float(photo.height);
  *x0 = 0.5f * float(photo.width) - 0.5f * side;
  analysisSquare(photo, *x0, 0.0f, side, out, toSquare);
}

}  // namespace cascades
