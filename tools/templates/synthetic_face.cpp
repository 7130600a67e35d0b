// The drawn stand-in face (synthetic_face.h). Geometry in photo pixels with
// y downwards; the record converts to normalised units with y up.
#include "tools/templates/synthetic_face.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/analysis/synth_param.h"

namespace velmora {
namespace templates {
namespace {

constexpr float kPi = 3.14159265f;
// Eyes, mouth and face outline of the drawn face.
constexpr float kEyeY = 220, kEyeDx = 46, kCx = 256, kMouthY = 300, kMouthHalf = 38;
constexpr float kFaceRx = 108, kFaceRy = 140, kFaceCy = 250;

struct Rgb {
  float r, g, b;
};

void blend(unsigned char* p, Rgb c, float a) {
  a = std::clamp(a, 0.0f, 1.0f);
  const float v[3] = {c.r, c.g, c.b};
  for (int k = 0; k < 3; ++k)
    p[k] = static_cast<unsigned char>(std::clamp(p[k] * (1 - a) + v[k] * a, 0.0f, 255.0f));
}

// Coverage of an ellipse at (x, y), one pixel of soft edge.
float ellipse(float x, float y, float cx, float cy, float rx, float ry) {
  const float d = std::hypot((x - cx) / rx, (y - cy) / ry);
  const float edge = 1.0f / std::min(rx, ry);
  return std::clamp((1.0f - d) / edge + 0.5f, 0.0f, 1.0f);
}

void setPart(synthParamPart* part, const float (*xy)[2], int n, float side) {
  part->count = n;
  for (int k = 0; k < n; ++k) {
    part->points[k][0] = xy[k][0] / side;
    part->points[k][1] = 1.0f - xy[k][1] / side;
  }
}

}  // namespace

std::vector<unsigned char> syntheticFacePhoto() {
  const int n = kSyntheticSide;
  std::vector<unsigned char> px(size_t(n) * n * 3);
  const Rgb ground{150, 170, 190}, hair{70, 45, 30}, skin{224, 180, 150}, white{245, 245, 240},
      iris{70, 50, 35}, lip{190, 90, 90}, brow{80, 55, 40};
  for (int y = 0; y < n; ++y)
    for (int x = 0; x < n; ++x) {
      unsigned char* p = &px[(size_t(y) * n + x) * 3];
      p[0] = static_cast<unsigned char>(ground.r), p[1] = static_cast<unsigned char>(ground.g),
      p[2] = static_cast<unsigned char>(ground.b);
      const float fx = x + 0.5f, fy = y + 0.5f;
      blend(p, hair, ellipse(fx, fy, kCx, kFaceCy - 40, kFaceRx + 18, kFaceRy + 10));
      // Skin, lit from the upper left.
      const float shade = 1.0f - 0.12f * ((fx - kCx) / kFaceRx + (fy - kFaceCy) / kFaceRy);
      blend(p, {skin.r * shade, skin.g * shade, skin.b * shade}, ellipse(fx, fy, kCx, kFaceCy, kFaceRx, kFaceRy));
      // Hair over the forehead.
      blend(p, hair, ellipse(fx, fy, kCx, kFaceCy - 150, kFaceRx + 10, 70));
      for (float side : {-1.0f, 1.0f}) {
        const float ex = kCx + side * kEyeDx;
        blend(p, brow, ellipse(fx, fy, ex, kEyeY - 24, 24, 5));
        blend(p, white, ellipse(fx, fy, ex, kEyeY, 19, 8));
        blend(p, iris, ellipse(fx, fy, ex, kEyeY, 7.5f, 7.5f) * ellipse(fx, fy, ex, kEyeY, 19, 8));
      }
      blend(p, {skin.r * 0.8f, skin.g * 0.75f, skin.b * 0.72f}, 0.6f * ellipse(fx, fy, kCx, 272, 14, 7));
      blend(p, lip, ellipse(fx, fy, kCx, kMouthY + 4, kMouthHalf, 9) *
                        (fy > kMouthY - 6 ? 1.0f : 0.0f));
      blend(p, {120, 40, 45}, ellipse(fx, fy, kCx, kMouthY, kMouthHalf - 2, 1.6f));
    }
  return px;
}

synthParam* faceRecordAt(const FaceLandmarks& L) {
  synthParam* r = static_cast<synthParam*>(std::calloc(1, sizeof(synthParam)));
  if (!r) return nullptr;
  r->windowCenterX = 256;
  r->window1Upper = r->window2Upper = 1.0f;
  const float cx = (L.rightEye[0] + L.leftEye[0]) / 2, eyeY = (L.rightEye[1] + L.leftEye[1]) / 2;
  const float mouthY = (L.mouthLeft[1] + L.mouthRight[1]) / 2;
  // Head outline: from above the eyes round the cheek of the image's right,
  // the chin, and back up the other cheek (an ellipse through the eye-level
  // width and the chin).
  const float ry = (L.chinY - eyeY) / 1.05f, cy = L.chinY - ry;
  const float angles[12] = {110, 70, 30, 5, -20, -45, -75, -105, -135, -160, 175, 150};
  float outline[12][2];
  for (int k = 0; k < 12; ++k) {
    const float a = angles[k] * kPi / 180;
    outline[k][0] = cx + L.faceHalfWidth * std::cos(a);
    outline[k][1] = cy - ry * std::sin(a);
  }
  setPart(&r->parts[kSlotHeadOutline], outline, 12, L.side);
  // The eyes in the analysis' order: the outline from the inner corner over
  // the upper lid to the outer corner and back under the lower lid; the
  // region from the inner corner along the upper arc to the outer corner,
  // then the lower arc back.
  const float w = L.eyeHalfWidth, h = L.eyeHalfHeight;
  for (int side = 0; side < 2; ++side) {
    const float* e = side == 0 ? L.rightEye : L.leftEye;
    const float ex = e[0], ey = e[1], i = side == 0 ? -1.0f : 1.0f;
    const float eye[6][2] = {{ex + i * w, ey}, {ex + i * 0.37f * w, ey - h}, {ex - i * 0.37f * w, ey - h},
                             {ex - i * w, ey}, {ex - i * 0.37f * w, ey + 0.9f * h}, {ex + i * 0.37f * w, ey + 0.9f * h}};
    setPart(&r->parts[side == 0 ? kSlotFirstEye : kSlotSecondEye], eye, 6, L.side);
    float region[12][2];
    for (int k = 0; k < 6; ++k) {
      const float t = k / 5.0f;
      region[k][0] = ex + i * 1.26f * w * (1 - 2 * t);
      region[k][1] = ey - 1.75f * h * std::sin(kPi * (0.08f + 0.84f * t));
      region[6 + k][0] = ex - i * 1.26f * w * (1 - 2 * t);
      region[6 + k][1] = ey + 1.4f * h * std::sin(kPi * (0.08f + 0.84f * t));
    }
    setPart(&r->parts[side == 0 ? kSlotFirstEyeRegion : kSlotSecondEyeRegion], region, 12, L.side);
  }
  float mouth[5][2];
  for (int k = 0; k < 5; ++k) {
    const float t = k / 4.0f;
    mouth[k][0] = L.mouthLeft[0] + t * (L.mouthRight[0] - L.mouthLeft[0]);
    mouth[k][1] = L.mouthLeft[1] + t * (L.mouthRight[1] - L.mouthLeft[1]) + (k % 4 ? 1.0f : 0.0f);
  }
  setPart(&r->parts[kSlotMouthLine], mouth, 5, L.side);
  // The contour as the analysis stores it: from one side over the chin to
  // the other, its first and last point at y 0.
  r->contourCount = 14;
  r->contour = static_cast<float*>(std::malloc(sizeof(float) * 2 * r->contourCount));
  if (!r->contour) {
    std::free(r);
    return nullptr;
  }
  for (int k = 0; k < r->contourCount; ++k) {
    const float a = kPi * (1.0f + float(k) / (r->contourCount - 1));
    r->contour[2 * k] = (cx + L.faceHalfWidth * std::cos(a)) / L.side;
    r->contour[2 * k + 1] = 1.0f - (std::max(mouthY, cy) - ry * std::sin(a)) / L.side;
  }
  r->contour[1] = 0.0f;
  r->contour[2 * r->contourCount - 1] = 0.0f;
  return r;
}

synthParam* syntheticFaceRecord() {
  const FaceLandmarks face{float(kSyntheticSide), {kCx + kEyeDx, kEyeY}, {kCx - kEyeDx, kEyeY}, 19, 8,
                           {kCx - kMouthHalf, kMouthY}, {kCx + kMouthHalf, kMouthY}, kFaceRx * 0.97f,
                           kFaceCy + kFaceRy};
  return faceRecordAt(face);
}

}  // namespace templates
}  // namespace velmora
