// Masks and planes of a template (template_masks.h). Positions are pixels of
// the template picture with y downwards, as the geometry gives them; each
// image row r is stored at row height - 1 - r (bottom-up).
#include "tools/templates/template_masks.h"

#include <algorithm>
#include <cmath>

namespace velmora {
namespace templates {
namespace {

float smoothstep(float a, float b, float x) {
  const float t = std::clamp((x - a) / (b - a), 0.0f, 1.0f);
  return t * t * (3 - 2 * t);
}

unsigned char byte(float v) { return static_cast<unsigned char>(std::lround(std::clamp(v, 0.0f, 255.0f))); }

float ellipseDistance(float x, float y, float cx, float cy, float rx, float ry) {
  const float u = (x - cx) / rx, v = (y - cy) / ry;
  return std::sqrt(u * u + v * v);
}

// The face ellipse round the eyes and mouth, in units of the eye distance.
struct FaceArea {
  float cx, cy, rx, ry;
};

FaceArea faceArea(const TemplateSpec& s) {
  const float eyeDistance = s.rightEye.x - s.leftEye.x;
  const float eyeY = (s.rightEye.y + s.leftEye.y) / 2;
  const float eyeToMouth = s.mouth.y - eyeY;
  return {(s.rightEye.x + s.leftEye.x) / 2, eyeY + 0.45f * eyeToMouth, 0.93f * eyeDistance,
          1.29f * eyeToMouth};
}

}  // namespace

TemplateMasks buildTemplateMasks(const TemplateSpec& s, const std::vector<unsigned char>& decor) {
  const int w = s.width, h = s.height;
  TemplateMasks m;
  m.blend.assign(size_t(w) * h * 3, 0);
  m.sample.assign(size_t(w) * h * 3, 0);
  m.planes.assign(size_t(w) * h * 3, 0);
  const FaceArea face = faceArea(s);
  const float eyeDistance = s.rightEye.x - s.leftEye.x;
  const float R = s.discRadius, line = s.discLine;
  // The skin sample area: cheeks, nose, mouth and chin.
  const FaceArea skin{face.cx, (s.rightEye.y + s.mouth.y) / 2 + 0.1f * eyeDistance,
                      0.74f * eyeDistance, 0.65f * eyeDistance};
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;
    for (int x = 0; x < w; ++x) {
      const size_t k = size_t(row) * w + x;
      const float px = x + 0.5f, py = y + 0.5f;
      const float r = std::hypot(px - s.discCentre.x, py - s.discCentre.y);
      const float mark = decor[k];

      // Blend mask: the face inside its ellipse, the template towards the rim.
      const float faceFade = smoothstep(0.78f, 1.02f, ellipseDistance(px, py, face.cx, face.cy, face.rx, face.ry));
      const float rim = smoothstep(R - 2.6f * line, R - 1.1f * line, r);
      const float keep = std::max({faceFade * 255.0f, rim * 255.0f, mark});
      for (int c = 0; c < 3; ++c) m.blend[3 * k + c] = byte(keep);

      // Sample mask.
      const bool templateSkin = r < R - 1.5f * line && mark < 8;
      bool faceSkin = ellipseDistance(px, py, skin.cx, skin.cy, skin.rx, skin.ry) < 1.0f &&
                      py > s.rightEye.y + 0.14f * eyeDistance;
      for (const Point& eye : {s.rightEye, s.leftEye})
        if (ellipseDistance(px, py, eye.x, eye.y, 0.42f * eyeDistance, 0.3f * eyeDistance) < 1.0f)
          faceSkin = false;
      m.sample[3 * k + 0] = templateSkin ? kSkinMark : 0;
      m.sample[3 * k + 1] = faceSkin ? kSkinMark : 0;

      // Planes.
      const float dome = std::sqrt(std::max(0.0f, 1.0f - (r / (1.2f * R)) * (r / (1.2f * R))));
      m.planes[3 * k + 0] = byte(128.0f + 90.0f * dome);
      m.planes[3 * k + 1] = byte(255.0f - 60.0f * smoothstep(1.2f * R, 1.6f * R, r));
      m.planes[3 * k + 2] = byte(255.0f * (1.0f - smoothstep(R + 0.5f * line - 1.0f, R + 0.5f * line + 1.0f, r)));
    }
  }
  return m;
}

}  // namespace templates
}  // namespace velmora
