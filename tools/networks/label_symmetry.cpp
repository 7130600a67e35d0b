/*
 * Averages a face's landmarks with those found on its mirrored photo. symmetriseLabels works on a
 * copy of the photo's faces: it turns each mirror face of the same stem back through
 * unmirrorPoints, keeps the nearest and takes the mean. mirrorRgb makes the pixels of that
 * mirrored photo and shares no state with the other two.
 */
#include "tools/networks/label_symmetry.h"

#include <cmath>

namespace networks {

void mirrorRgb(const unsigned char* rgb, int width, int height, std::vector<unsigned char>* out) {
  out->resize(size_t(width) * size_t(height) * 3);
  for (size_t r = 0; r < size_t(height); ++r) {
    const unsigned char* src = rgb + r * size_t(width) * 3;
    unsigned char* dst = out->data() + r * size_t(width) * 3;
    for (size_t c = 0; c < size_t(width); ++c) {
      for (size_t ch = 0; ch < 3; ++ch) dst[3 * c + ch] = src[3 * (size_t(width) - 1 - c) + ch];
    }
  }
}

Landmarks unmirrorPoints(const Landmarks& mirrorPoints, int width) {
  Landmarks out = mirrored(mirrorPoints);
  // Shifts the negated x back into the picture: at width 100, x = 10 becomes -10 + 99 = 89.
  for (int k = 0; k < kLandmarks; ++k) out[size_t(2 * k)] += float(width - 1);
  return out;
}

std::vector<LabelledFace> symmetriseLabels(const std::vector<LabelledFace>& photo,
                                           const std::vector<LabelledFace>& mirror,
                                           const std::map<std::string, int>& widths, int* averaged) {
  std::vector<LabelledFace> out = photo;
  *averaged = 0;
  for (LabelledFace& face : out) {
    const auto width = widths.find(face.stem);
    if (width == widths.end()) continue;
    const Point e1 = firstEye(face.points), e2 = secondEye(face.points);
    // Starts as the acceptance limit and shrinks with each closer match: eyes 50 pixels apart
    // admit a first eye under 15 pixels away.
    float nearest = 0.3f * std::hypot(e1.x - e2.x, e1.y - e2.y);
    bool found = false;
    Landmarks partner{};
    for (const LabelledFace& m : mirror) {
      if (m.stem != face.stem) continue;
      const Landmarks back = unmirrorPoints(m.points, width->second);
      const Point b1 = firstEye(back);
      const float d = std::hypot(b1.x - e1.x, b1.y - e1.y);
      if (d < nearest) {
        nearest = d;
        partner = back;
        found = true;
      }
    }
    if (!found) continue;
    for (size_t k = 0; k < partner.size(); ++k) face.points[k] = (face.points[k] + partner[k]) / 2;
    ++*averaged;
  }
  return out;
}

}  // namespace networks
