// Training windows as the finder sees them: the square of the window's unit
// grid, read with the finder's own square sums at the window's scale.
//
// Positions are memory coordinates of a bottom-up photo (x to the right, y
// up the picture, integer values at pixel centres). A window of P pixels at
// scale s = P / winW has its unit squares where the finder's scaled
// coordinates put them, so the sums stored for training are exactly those
// the search reads.
#pragma once

#include <mutex>
#include <random>
#include <vector>

#include "facekit/finder/machine_param.h"
#include "tools/cascades/training_photos.h"

namespace cascades {

// The unit grid of a window: a probe cascade whose weak classifiers cover
// every unit square, scaled with the finder's scaleMachineFeatures.
class UnitGrid {
 public:
  UnitGrid(int winW, int winH);
  ~UnitGrid();
  UnitGrid(const UnitGrid&) = delete;
  UnitGrid& operator=(const UnitGrid&) = delete;

  int winW() const { return winW_; }
  int winH() const { return winH_; }
  int units() const { return winW_ * winH_; }
  // Unit u is the square at (u % winW, u / winW) in window units.
  int unitX(int u) const { return u % winW_; }
  int unitY(int u) const { return u / winW_; }

  // requires: integral of stride columns; the window of scale s at (x, y),
  //           x, y >= 1, lies inside the image with its squares.
  // ensures:  out[u] := the finder's square sum of unit u (units() ints);
  //           when mirrored, of unit u as a cascade read mirrored places it.
  void sums(const int* integral, int stride, int x, int y, float s, int* out, bool mirrored = false) const;

 private:
  int winW_, winH_;
  // The probe's scaled coordinates are rewritten per scale: one user at a time.
  mutable std::mutex lock_;
  mutable velmora::machineParam probe_;
};

// A photo with its halvings (the finder's contract_2_image), so a window is
// resampled from the level nearest its scale, as the search's shrunken copy.
struct Pyramid {
  std::vector<Photo> levels;
  explicit Pyramid(const Photo& photo);
};

// Where a window comes from: patch pixel offset q from the window centre
// (in window pixels, y up) maps to source point centre + scale R(angle) q.
struct WindowFrame {
  float centreX, centreY;  // source memory coordinates
  float scale;             // source pixels per window pixel
  float angle;             // radians, rotation of window axes in the source
};

// One rendered window: its grey values and integral image, with the window
// at (1, 1) of a (P + 3)-pixel square patch.
struct WindowPatch {
  int side = 0;  // P
  int stride = 0;
  std::vector<int> grey;
  std::vector<int> integral;
};

struct Jitter {
  float gain = 1.0f;    // contrast
  float offset = 0.0f;  // brightness
  bool mirror = false;  // flip the columns of the window
  int blur = 0;         // radius in patch pixels of a box blur (two passes)
  float noise = 0.0f;   // sigma of grey noise
  unsigned noiseSeed = 0;
  // Glasses drawn over the grey window: rims of radius rimRadius about each
  // centre (patch pixels, after mirroring), rimWidth wide at grey rimGrey,
  // lenses darkened by lensGain, and a bridge between the first two rims.
  int rims = 0;
  float rimX[2] = {}, rimY[2] = {};
  float rimRadius = 0.0f, rimWidth = 1.0f, rimGrey = 30.0f, lensGain = 1.0f;
};

// Renders window P pixels wide of the frame (bilinear from the nearest
// pyramid level, then the finder's grey values with the jitter's glasses,
// blur and noise, and their integral image).
void renderWindow(const Pyramid& pyr, const WindowFrame& frame, int P, const Jitter& jitter,
                  WindowPatch* out);

// The frame that puts source point (sx, sy) at window point (ex, ey) (from
// the window's first pixel corner) of a window of P pixels, with the source
// axes turned by roll, k source pixels per window pixel, and the window's
// content then turned by extraAngle about the window centre.
WindowFrame pointFrame(float sx, float sy, float roll, float k, int P, float ex, float ey,
                       float extraAngle);

// A labelled face and the halvings of its photo its windows are drawn from.
struct FaceRef {
  const Pyramid* pyr;
  FaceLabel label;
  int width, height;
};

inline float uniform(std::mt19937* rng, float a, float b) {
  return std::uniform_real_distribution<float>(a, b)(*rng);
}

// Contrast 0.7 to 1.3 and brightness -30 to +30: the light every training
// window gets (the eye cascade's only jitter).
Jitter plainLight(std::mt19937* rng);

// Roll of a face: the angle of the line from its left to its right eye.
float faceRoll(const FaceLabel& face);

float eyeDistance(const FaceLabel& face);

}  // namespace cascades
