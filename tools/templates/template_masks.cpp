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

// The face area round the eyes and mouth: an ellipse whose upper half is
// flatter (ryTop), so the face fades out above the brows, before the hair
// line of a low fringe.
struct FaceArea {
  float cx, cy, rx, ry, ryTop;
};

float ellipseDistance(float x, float y, const FaceArea& a) {
  const float u = (x - a.cx) / a.rx, v = (y - a.cy) / (y < a.cy ? a.ryTop : a.ry);
  return std::sqrt(u * u + v * v);
}

FaceArea faceArea(const TemplateSpec& s) {
  const float eyeDistance = s.rightEye.x - s.leftEye.x;
  const float eyeY = (s.rightEye.y + s.leftEye.y) / 2;
  const float eyeToMouth = s.mouth.y - eyeY;
  const float cy = eyeY + 0.45f * eyeToMouth;
  return {(s.rightEye.x + s.leftEye.x) / 2, cy, 0.93f * eyeDistance, 1.29f * eyeToMouth,
          cy - eyeY + 0.6f * eyeDistance};
}

}  // namespace

bool blendMaskInverted(const std::vector<std::string>& flags) {
  for (const std::string& f : flags)
    if (f == "INVCOLFIX") return true;
  return false;
}

TemplateMasks buildTemplateMasks(const TemplateSpec& s, const std::vector<unsigned char>& decor) {
  const int w = s.width, h = s.height;
  TemplateMasks m;
  m.blend.assign(size_t(w) * h * 3, 0);
  m.sample.assign(size_t(w) * h * 3, 0);
  m.planes.assign(size_t(w) * h * 3, 0);
  const FaceArea face = faceArea(s);
  const bool inverted = blendMaskInverted(s.flags);
  const float eyeDistance = s.rightEye.x - s.leftEye.x;
  const float R = s.discRadius, line = s.discLine;
  // The skin sample area: cheeks, nose, mouth and chin.
  const float skinRy = 0.65f * eyeDistance;
  const FaceArea skin{face.cx, (s.rightEye.y + s.mouth.y) / 2 + 0.1f * eyeDistance,
                      0.74f * eyeDistance, skinRy, skinRy};
  for (int row = 0; row < h; ++row) {
    const int y = h - 1 - row;
    for (int x = 0; x < w; ++x) {
      const size_t k = size_t(row) * w + x;
      const float px = x + 0.5f, py = y + 0.5f;
      const float r = std::hypot(px - s.discCentre.x, py - s.discCentre.y);
      const float mark = decor[k];

      // Blend mask: the face inside its ellipse, the template towards the rim.
      const float faceFade = smoothstep(0.78f, 1.02f, ellipseDistance(px, py, face));
      const float rim = smoothstep(R - 2.6f * line, R - 1.1f * line, r);
      const float keep = std::max({faceFade * 255.0f, rim * 255.0f, mark});
      for (int c = 0; c < 3; ++c) m.blend[3 * k + c] = byte(inverted ? 255.0f - keep : keep);

      // Sample mask.
      const bool templateSkin = r < R - 1.5f * line && mark < 8;
      bool faceSkin = ellipseDistance(px, py, skin) < 1.0f &&
                      py > s.rightEye.y + 0.14f * eyeDistance;
      for (const Point& eye : {s.rightEye, s.leftEye})
        if (ellipseDistance(px, py, {eye.x, eye.y, 0.42f * eyeDistance, 0.3f * eyeDistance, 0.3f * eyeDistance}) < 1.0f)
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
