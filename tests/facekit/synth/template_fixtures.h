// A small complete template for the container, driver and build tests: a
// 64 x 64 picture with distinct channels, the four images the make-over
// needs and a feature text with six groups, a few edges and some flags.
#pragma once

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "facekit/synth/mft_text.h"
#include "facekit/synth/template_container.h"

namespace synth_test {

// RGB pixels (rows bottom-up) of one template image.
struct RgbImage {
  unsigned width = 0, height = 0;
  std::vector<unsigned char> rgb;
  RgbImage() = default;
  RgbImage(unsigned w, unsigned h) : width(w), height(h), rgb(size_t(w) * h * 3, 0) {}
  unsigned char* at(unsigned x, unsigned y) { return &rgb[(size_t(y) * width + x) * 3]; }
};

// A face-like feature text in pixels of a side x side picture: eyes at
// 35 % and 65 % across, 40 % down; mouth 70 % down; a 12-point ring about
// the centre as group 0, 6-point eye rings as groups 1 and 2, a 5-point
// mouth line as group 3, 12-point eye outlines as groups 4 and 5, and
// edges along the ring.
inline velmora::MftData faceLikeMft(int side = 64) {
  velmora::MftData d;
  std::memset(&d, 0, sizeof d);
  d.width = d.height = side;
  auto px = [side](double f) { return int(f * side + 0.5); };
  d.rightEye[0] = px(0.65), d.rightEye[1] = px(0.4);
  d.leftEye[0] = px(0.35), d.leftEye[1] = px(0.4);
  d.mouth[0] = px(0.5), d.mouth[1] = px(0.7);
  d.crop[0] = px(0.1), d.crop[1] = px(0.1), d.crop[2] = px(0.9), d.crop[3] = px(0.9);
  d.ratio = 0.5f;
  d.groupCount = 6;
  const int counts[6] = {12, 6, 6, 5, 12, 12};
  const double kPi = 3.14159265358979;
  for (int g = 0; g < 6; ++g) {
    d.count[g] = counts[g];
    for (int k = 0; k < counts[g]; ++k) {
      const double a = 2 * kPi * k / counts[g];
      double cx = 0.5, cy = 0.5, r = 0.3;
      if (g == 1 || g == 4) cx = 0.65, cy = 0.4, r = g == 1 ? 0.05 : 0.08;
      if (g == 2 || g == 5) cx = 0.35, cy = 0.4, r = g == 2 ? 0.05 : 0.08;
      if (g == 3) {
        d.points[g][k][0] = px(0.4 + 0.05 * k), d.points[g][k][1] = px(0.7);
        continue;
      }
      // Counter-clockwise once y points up, as the analysis gives its rings.
      d.points[g][k][0] = px(cx + r * std::cos(a)), d.points[g][k][1] = px(cy - r * std::sin(a));
    }
  }
  d.edgeCount = 4;
  for (int e = 0; e < 4; ++e) {
    d.edgeFirst[e] = {0, 2 * e};
    d.edgeSecond[e] = {0, 2 * e + 1};
  }
  d.flags[velmora::kFlagHistgram] = false;
  return d;
}

// The four images: planes (red depth = row, green torso = 128, blue face =
// a disc), picture (red grows with x, green with y, blue 60), blend mask
// (0 inside the face disc, 255 outside) and sampling mask (red and green
// 255 in the face disc).
struct TemplateImages {
  RgbImage planes, picture, blend, sampling;
  explicit TemplateImages(unsigned side = 64)
      : planes(side, side), picture(side, side), blend(side, side), sampling(side, side) {
    for (unsigned y = 0; y < side; ++y)
      for (unsigned x = 0; x < side; ++x) {
        const double dx = (x + 0.5) / side - 0.5, dy = (y + 0.5) / side - 0.5;
        const bool face = dx * dx + dy * dy < 0.3 * 0.3;
        unsigned char* p = planes.at(x, y);
        p[0] = (unsigned char)(255 * y / (side - 1)), p[1] = 128, p[2] = face ? 255 : 0;
        unsigned char* q = picture.at(x, y);
        q[0] = (unsigned char)(255 * x / (side - 1)), q[1] = (unsigned char)(255 * y / (side - 1));
        q[2] = 60;
        blend.at(x, y)[0] = face ? 0 : 255;
        sampling.at(x, y)[0] = sampling.at(x, y)[1] = face ? 255 : 0;
      }
  }
};

// ensures: the container written at path (the writer's result).
inline int writeTemplate(const std::string& path, const std::string& mft,
                         const TemplateImages& images) {
  velmora::TemplateContent content{};
  content.mft = mft.data();
  content.mftSize = uint32_t(mft.size());
  const RgbImage* slots[4] = {&images.planes, &images.picture, &images.blend, &images.sampling};
  for (int k = 0; k < 4; ++k)
    content.images[k] = {slots[k]->rgb.data(), slots[k]->width, slots[k]->height};
  return velmora::writeTemplateContainer(path.c_str(), content);
}

}  // namespace synth_test
