/*
 * Renders square training windows from photos and reads them back through the finder's own scaling
 * and integral images. pointFrame places a source point in a window, and renderWindow samples that
 * frame from one Pyramid level, applies the Jitter and leaves grey values and their integral in a
 * WindowPatch. UnitGrid::sums reads such an integral, one sum per unit square. Its probe is
 * scratch space rescaled by each call, hence the mutex.
 */
#include "tools/cascades/window_sampler.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>

#include "facekit/finder/integral_image.h"
#include "facekit/finder/pixdif_feature.h"

namespace cascades {

UnitGrid::UnitGrid(int winW, int winH) : winW_(winW), winH_(winH) {
  // A weak classifier holds two points, so half as many are needed as units, rounded up. A 3 x 3
  // window has 9 units, 5 weak classifiers and 10 slots; slot 9 repeats unit 8.
  const int weak = (winW * winH + 1) / 2;
  velmora::allocMachineParam(&probe_, velmora::kCascadeDiscrete, 1, weak, 0);
  probe_.winW = winW;
  probe_.winH = winH;
  for (int u = 0; u < 2 * weak; ++u) {
    const int v = u < units() ? u : units() - 1;
    probe_.coord[2 * u] = v % winW;
    probe_.coord[2 * u + 1] = v / winW;
  }
}

UnitGrid::~UnitGrid() { velmora::deleteCascadeMachineParamInherit(&probe_); }

void UnitGrid::sums(const int* integral, int stride, int x, int y, float s, int* out, bool mirrored) const {
  // Held through the reads below as well as the scaling, since another call would overwrite
  // scaledCoord with its own scale.
  std::lock_guard<std::mutex> hold(lock_);
  velmora::scaleMachineFeatures(&probe_, s, 1.0f, mirrored ? 1 : 0, 0);
  const int d = velmora::cal4s5n(s);
  const int* c = probe_.scaledCoord;
  for (int u = 0; u < units(); ++u) {
    out[u] = velmora::boxSumAt(integral, stride, x + c[2 * u], y + c[2 * u + 1], d);
  }
}

namespace {

void drawGlasses(const Jitter& j, int side, std::vector<int>* grey) {
  for (int i = 0; i < side; ++i) {
    for (int x = 0; x < side; ++x) {
      int& g = (*grey)[size_t(i) * size_t(side) + size_t(x)];
      for (int r = 0; r < j.rims; ++r) {
        // The factor on y makes each rim an ellipse: radius 10 reaches 10 pixels sideways but 8 up
        // or down. A pixel inside both lenses is darkened twice.
        const float d = std::hypot(float(x) - j.rimX[r], 1.25f * (float(i) - j.rimY[r]));
        if (std::fabs(d - j.rimRadius) <= 0.5f * j.rimWidth) {
          g = int(j.rimGrey);
        } else if (d < j.rimRadius) {
          g = int(float(g) * j.lensGain);
        }
      }
      if (j.rims == 2) {
        const float y = 0.5f * (j.rimY[0] + j.rimY[1]);
        const float lo = std::min(j.rimX[0], j.rimX[1]) + j.rimRadius;
        const float hi = std::max(j.rimX[0], j.rimX[1]) - j.rimRadius;
        if (float(x) >= lo && float(x) <= hi && std::fabs(float(i) - y) <= 0.5f * j.rimWidth) g = int(j.rimGrey);
      }
    }
  }
}

// Two passes of a box blur of the given radius, edges repeated.
void boxBlur(int radius, int side, std::vector<int>* grey) {
  std::vector<int> tmp(grey->size());
  // Pass 0 averages along rows; pass 1 averages that result along columns, with i as the column
  // and x as the row.
  for (int pass = 0; pass < 2; ++pass) {
    for (int i = 0; i < side; ++i) {
      for (int x = 0; x < side; ++x) {
        int sum = 0;
        for (int d = -radius; d <= radius; ++d) {
          const int xx = std::clamp(x + d, 0, side - 1);
          sum += pass == 0 ? (*grey)[size_t(i) * size_t(side) + size_t(xx)]
                           : (*grey)[size_t(xx) * size_t(side) + size_t(i)];
        }
        const size_t at = pass == 0 ? size_t(i) * size_t(side) + size_t(x) : size_t(x) * size_t(side) + size_t(i);
        tmp[at] = sum / (2 * radius + 1);
      }
    }
    grey->swap(tmp);
  }
}

}  // namespace

Pyramid::Pyramid(const Photo& photo) {
  levels.push_back(photo);
  while (levels.back().width >= 80 && levels.back().height >= 80) {
    // A full copy, so halving through its view leaves the previous level intact.
    Photo next = levels.back();
    velmora::st_image v = next.view();
    velmora::contract_2_image(&v);
    next.width = v.width;
    next.height = v.height;
    next.pixels.resize(size_t(v.width) * size_t(v.height));
    levels.push_back(std::move(next));
  }
}

void renderWindow(const Pyramid& pyr, const WindowFrame& frame, int P, const Jitter& jitter,
                  WindowPatch* out) {
  int level = 0;
  float k = frame.scale;
  // Stops below 2 or at the last level: scale 5 gives level 2 and k = 1.25.
  while (k >= 2.0f && level + 1 < int(pyr.levels.size())) {
    k *= 0.5f;
    ++level;
  }
  const float toLevel = std::ldexp(1.0f, -level);
  const Photo& src = pyr.levels[size_t(level)];
  velmora::st_image view{src.width, src.height, const_cast<int*>(src.pixels.data())};
  const int side = P + 3;
  out->side = P;
  out->stride = side;
  std::vector<int> colour(size_t(side) * size_t(side));
  const float c = std::cos(frame.angle) * k;
  const float sn = std::sin(frame.angle) * k;
  // Level coordinates of a source point: (p - 0.5 (2^L - 1)) / 2^L.
  const float shift = 0.5f * (1.0f / toLevel - 1.0f);
  // At level 2 the shift is 1.5, the middle of source pixels 0 to 3, so source 1.5 maps to 0.
  const float cx = (frame.centreX - shift) * toLevel;
  const float cy = (frame.centreY - shift) * toLevel;
  // The window fills patch pixels 1 to P, leaving one spare before it and two after.
  const float half = 1.0f + 0.5f * float(P);
  for (int i = 0; i < side; ++i) {
    for (int j = 0; j < side; ++j) {
      // Column 1 trades with P. Column P + 2 gives -1, which is harmless because col is a sampling
      // position and not an index.
      const int col = jitter.mirror ? (2 + P - j - 1) : j;  // flip about the window's middle
      const float qx = float(col) + 0.5f - half;
      const float qy = float(i) + 0.5f - half;
      int rgb[3];
      velmora::interporgb(rgb, cx + c * qx - sn * qy, cy + sn * qx + c * qy, &view);
      for (int ch = 0; ch < 3; ++ch) {
        const float v = float(rgb[ch]) * jitter.gain + jitter.offset;
        rgb[ch] = v < 0.0f ? 0 : v > 255.0f ? 255 : int(v);
      }
      colour[size_t(i) * size_t(side) + size_t(j)] = velmora::setrgb(rgb);
    }
  }
  velmora::st_image patch{side, side, colour.data()};
  out->grey.assign(colour.size(), 0);
  out->integral.assign(colour.size(), 0);
  velmora::getBrightness(&patch, out->grey.data());
  // Blur follows the glasses so that it softens their edges too, and noise follows blur so that it
  // stays unsmoothed. The integral comes last because it must match the final grey values.
  if (jitter.rims > 0) drawGlasses(jitter, side, &out->grey);
  if (jitter.blur > 0) boxBlur(jitter.blur, side, &out->grey);
  if (jitter.noise > 0.0f) {
    std::mt19937 rng(jitter.noiseSeed);
    std::normal_distribution<float> gauss(0.0f, jitter.noise);
    for (int& g : out->grey) g = std::clamp(int(std::lround(float(g) + gauss(rng))), 0, 255);
  }
  velmora::makeIntegralImage_np(out->grey.data(), out->integral.data(), &patch);
}

Jitter plainLight(std::mt19937* rng) {
  Jitter j;
  j.gain = uniform(rng, 0.7f, 1.3f);
  j.offset = uniform(rng, -30.0f, 30.0f);
  return j;
}

float eyeDistance(const FaceLabel& face) {
  return std::hypot(face.rightX - face.leftX, face.rightY - face.leftY);
}

float faceRoll(const FaceLabel& face) {
  return std::atan2(face.rightY - face.leftY, face.rightX - face.leftX);
}

WindowFrame pointFrame(float sx, float sy, float roll, float k, int P, float ex, float ey,
                       float extraAngle) {
  // Offset of the point from the window centre before the extra turn; the
  // window centre is the point minus that offset, turned by roll.
  const float qx = (ex - 0.5f * float(P)) * k;
  const float qy = (ey - 0.5f * float(P)) * k;
  const float c = std::cos(roll);
  const float s = std::sin(roll);
  WindowFrame f;
  f.centreX = sx - (c * qx - s * qy);
  f.centreY = sy - (s * qx + c * qy);
  f.scale = k;
  // Turning the sampling axes back turns the content forward. The centre was found with roll
  // alone, so a nonzero extraAngle carries the point around the window centre with the rest of the
  // content.
  f.angle = roll - extraAngle;
  return f;
}

}  // namespace cascades
