// Turning the photo and resampling it into the analysis square.
#include "facekit/analysis/analysis_square.h"

#include <cstring>

#include "facekit/analysis/cal/cal.h"
#include "facekit/contract.h"

namespace velmora {

// Takes a photo from its stored orientation to the grey face images in steps that feed one
// another. The turned copy is reduced and resampled into the analysis square, eye positions found
// in that square give a face frame, and the frame selects the region sampled into the colour image
// from which the greys are made. The frame may be used only when faceFrameFromEyes returned true,
// because on false it is left unset.
void turnPhoto(const unsigned char* rgb, int width, int height, int t, unsigned char* out, int* outWidth,
               int* outHeight) {
  VL_REQUIRE(t >= 0 && t < kTurnTries && width >= 1 && height >= 1, "try %d size %dx%d", t, width, height);
  const bool quarter = t == 1 || t == 2;
  const int w = quarter ? height : width, h = quarter ? width : height;
  for (int r = 0; r < h; ++r) {
    for (int c = 0; c < w; ++c) {
      int x = c, y = r;
      if (t == 1) {
        // Try 1 puts the bottom-left pixel at the top left: in a 4 x 3 photo, output (0, 0) reads
        // x = 0, y = 2.
        x = r;
        y = height - 1 - c;
      } else if (t == 2) {
        x = width - 1 - r;
        y = c;
      } else if (t == 3) {
        x = width - 1 - c;
        y = height - 1 - r;
      }
      std::memcpy(out + 3 * (static_cast<int64_t>(r) * w + c), rgb + 3 * (static_cast<int64_t>(y) * width + x), 3);
    }
  }
  *outWidth = w;
  *outHeight = h;
}

void resampleAnalysisSquare(unsigned char* copy, int width, int height, uint32_t* square) {
  int w = width, h = height;
  // Halving first keeps the later sampling step at 2 or below, so bilinear sampling skips little
  // detail. A 4000 x 3000 photo becomes 2000 x 1500, then 1000 x 750.
  while (h > 1024) {
    cal_halfImage3(copy, copy, w, h);
    w /= 2;
    h >>= 1;
  }
  const float step = static_cast<float>(h) / kSquareSide;
  float xs[kSquareSide], ys[kSquareSide];
  for (int k = 0; k < kSquareSide; ++k) {
    // Centres a region of width h on the copy: with w = 1000 and h = 750 the first sample is at
    // 500 - 375 = 125. A copy narrower than its height gives negative positions.
    xs[k] = static_cast<float>(w) / 2 + step * static_cast<float>(k) - static_cast<float>(h) / 2;
    ys[k] = step * static_cast<float>(k);
  }
  // Square row 511 - i from copy row position ys[i] (bottom-up).
  cal_getInterpoRGBGrid(copy, w, h, xs, kSquareSide, ys, kSquareSide, square + (kSquareSide - 1) * kSquareSide,
                        -kSquareSide);
}

bool faceFrameFromEyes(const float eyesInSquare[4], float frame[4], float eyesInFrame[4]) {
  float e[4];
  for (int k = 0; k < 4; ++k) {
    e[k] = eyesInSquare[k] / kSquareSide;
    // Written as a negated test so that a NaN coordinate is rejected as well.
    if (!(e[k] > 0 && e[k] < 1)) return false;
  }
  if (!(e[0] > e[2])) return false;
  // Eyes at x 0.545 and 0.455 give side 0.09 / 0.18 = 0.5. Centred on 0.5, the frame runs from
  // 0.25 to 0.75 and the eyes land at 0.59 and 0.41 in it.
  const float side = (e[0] - e[2]) / 0.18f;
  const float cx = (e[0] + e[2]) / 2, cy = (e[1] + e[3]) / 2;
  frame[0] = cx - side / 2;
  frame[1] = frame[0] + side;
  frame[2] = cy - side / 2;
  frame[3] = frame[2] + side;
  for (int k = 0; k < 2; ++k) {
    eyesInFrame[2 * k] = (e[2 * k] - frame[0]) / side;
    eyesInFrame[2 * k + 1] = (e[2 * k + 1] - frame[2]) / side;
  }
  return true;
}

void sampleFaceColour512(const uint32_t* square, const float frame[4], uint32_t* colour512) {
  const float side = frame[1] - frame[0];
  float xs[kFaceFrameSide], ys[kFaceFrameSide];
  for (int k = 0; k < kFaceFrameSide; ++k) {
    // For a frame from 0.25 to 0.75, k = 0 reads square pixel 128 and k = 256 reads pixel 256.
    xs[k] = (frame[0] + side * static_cast<float>(k) / 512) * 512;
    ys[k] = (frame[2] + side * static_cast<float>(k) / 512) * 512;
  }
  cal_getInterpoUIGrid(square, kSquareSide, kSquareSide, xs, kFaceFrameSide, ys, kFaceFrameSide, colour512,
                       kFaceFrameSide);
}

void makeFaceGreys(const uint32_t* colour512, unsigned char* grey512, unsigned char* grey256, unsigned char* grey128) {
  cal_img_ui2y(colour512, grey512, kFaceFrameSide * kFaceFrameSide);
  cal_halfImage(grey512, grey256, kFaceFrameSide);
  cal_halfImage(grey256, grey128, kFaceFrameSide / 2);
}

}  // namespace velmora
