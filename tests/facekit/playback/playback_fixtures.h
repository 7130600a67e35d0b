// A small hand-built face model for the playback tests, and the off-screen
// frame buffer the capture flow draws into (256 x 256 RGBA8 with a 16-bit
// depth buffer).
//
// The model (face-texture space, y up): contour a 12-point circle of radius
// 0.42 about the centre, starting at the top and running clockwise; side-0
// eye about (0.66, 0.60), side-1 eye about (0.34, 0.60), both 0.1 wide with
// lids at y 0.62 and 0.58; mouth from (0.42, 0.30) to (0.58, 0.30). Skin:
// red top-left, green top-right, blue bottom-left, white bottom-right.
// Eyelid texture: yellow above y 0.60, clear below. Depth flat (128), every
// vertex follows the head (head weight 255). Clear texels next to opaque ones
// keep the opaque colour, so filtering at the border fades only the alpha.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "facekit/synth/face_bin.h"
#include "facekit/synth/model_record.h"

namespace playback_test {

struct Rgba {
  int r, g, b, a;
};
inline std::ostream& operator<<(std::ostream& out, const Rgba& c) {
  return out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}
inline bool near(const Rgba& got, const Rgba& want, int tolerance = 4) {
  return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
         std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}

constexpr Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kYellow{255, 255, 0, 255}, kClear{0, 0, 0, 0},
    kMagenta{255, 0, 255, 255}, kBlack{0, 0, 0, 255};

constexpr float kEye0X = 0.66f, kEye1X = 0.34f, kEyeY = 0.60f, kLidUp = 0.62f, kLidDown = 0.58f;

// An RGBA picture, row 0 at the bottom, filled by a function of (u, v) in 0..1.
template <typename F>
std::vector<unsigned char> picture(int side, F colourAt) {
  std::vector<unsigned char> px(size_t(side) * side * 4);
  for (int row = 0; row < side; ++row)
    for (int col = 0; col < side; ++col) {
      const Rgba c = colourAt((col + 0.5f) / side, (row + 0.5f) / side);
      unsigned char* p = &px[(size_t(row) * side + col) * 4];
      p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(c.a);
    }
  return px;
}

inline Rgba quadrant(float u, float v, int alpha = 255) {
  Rgba c = v >= 0.5f ? (u < 0.5f ? kRed : kGreen) : (u < 0.5f ? kBlue : kWhite);
  c.a = alpha;
  return c;
}

inline void setPoint(velmora::CharaSegment& s, int k, float x, float y) {
  s.xy[k][0] = x;
  s.xy[k][1] = y;
}

inline void eyePart(velmora::CharaSegment& s, float cx, float sign) {
  s.count = 6;
  const float pts[6][2] = {{0.05f, 0}, {0.02f, 0.02f}, {-0.02f, 0.02f}, {-0.05f, 0}, {-0.02f, -0.02f}, {0.02f, -0.02f}};
  for (int k = 0; k < 6; ++k) setPoint(s, k, cx + sign * pts[k][0], kEyeY + pts[k][1]);
}

inline void eyelidPart(velmora::CharaSegment& s, float cx) {
  s.count = 22;
  for (int k = 0; k < 11; ++k) {
    const float x = cx - 0.05f + 0.01f * k;
    setPoint(s, k, x, kLidUp);
    setPoint(s, 11 + k, x, kLidDown);
  }
  setPoint(s, 24, 0.01f, 0.05f);
  setPoint(s, 25, 0.15686275f, 0.3137255f);
  setPoint(s, 26, 0.15686275f, 0.039215688f);
}

inline velmora::CharaData fixtureChara() {
  velmora::CharaData c;
  std::memset(&c, 0, sizeof c);
  velmora::CharaSegment* s = c.segments;
  s[0].count = 12;
  for (int k = 0; k < 12; ++k) {
    const float a = float(M_PI) / 2 - 2 * float(M_PI) * k / 12;
    setPoint(s[0], k, 0.5f + 0.42f * std::cos(a), 0.5f + 0.42f * std::sin(a));
  }
  eyePart(s[1], kEye0X, 1.0f);
  eyePart(s[2], kEye1X, -1.0f);
  s[3].count = 5;
  const float mouth[5][2] = {{0.42f, 0.30f}, {0.46f, 0.31f}, {0.50f, 0.31f}, {0.54f, 0.31f}, {0.58f, 0.30f}};
  for (int k = 0; k < 5; ++k) setPoint(s[3], k, mouth[k][0], mouth[k][1]);
  eyelidPart(s[16], kEye0X);
  eyelidPart(s[17], kEye1X);
  const float tail[14] = {kEye0X, kEyeY, kEye1X, kEyeY, 0.5f, 0.305f, 0.3f, 0.45f, 0.7f, 0.1f, 128, 128, 0.031f, 0.031f};
  std::memcpy(c.tail, tail, sizeof tail);
  return c;
}

inline velmora::CharaRect fixtureRect() {
  return velmora::CharaRect{{kEye0X, kEyeY, kEye1X, kEyeY, 0.58f, 0.30f, 0.42f, 0.30f}};
}

// count expressions; expression 0 moves the mouth region right by 0.05
// (entry type 1).
inline std::vector<velmora::ExprData> fixtureExpressions(int count) {
  std::vector<velmora::ExprData> e(static_cast<size_t>(count));
  std::memset(e.data(), 0, sizeof(velmora::ExprData) * e.size());
  for (int i = 0; i < count; ++i) e[size_t(i)].enabled = i == velmora::kDisabledExpression ? 0 : 1;
  e[0].entries[0] = {1, {0.5f, 0.3f, 0.05f, 0.0f, 1.0f, 1.0f, 0.0f}};
  return e;
}

struct ModelOptions {
  int skinAlpha = 255;
  bool overlay = false;  // texture 12: green at half alpha
  bool eyeMode = true;
  bool lines = false;    // texture 2 (mouth and eyelid lines): opaque black
  int imageSide = 128;
};

// The model record bytes of the fixture.
inline std::vector<unsigned char> fixtureRecord(int expressions = 9) {
  const velmora::CharaData chara = fixtureChara();
  const velmora::CharaRect rect = fixtureRect();
  const std::vector<velmora::ExprData> e = fixtureExpressions(expressions);
  unsigned char* bytes = nullptr;
  unsigned size = 0;
  EXPECT_EQ(velmora::writeModelRecord(1, &chara, &rect, e.data(), expressions, &bytes, &size), 1);
  std::vector<unsigned char> out(bytes, bytes + size);
  std::free(bytes);
  return out;
}

inline std::unique_ptr<velmora::faceBinMem> fixtureModel(const ModelOptions& o = ModelOptions()) {
  auto c = std::make_unique<velmora::faceBinMem>();
  const std::vector<unsigned char> record = fixtureRecord();
  c->setVLB(record.data(), unsigned(record.size()));
  const int n = o.imageSide;
  auto clear = picture(n, [](float, float) { return kClear; });
  c->addImage(0, picture(n, [&](float u, float v) { return quadrant(u, v, o.skinAlpha); }).data(), n, n);
  for (int id : {1, 3, 4, 13, 14, 16}) c->addImage(id, clear.data(), n, n);
  c->addImage(15, picture(n, [](float, float) { return kBlue; }).data(), n, n);
  c->addImage(17, picture(n, [](float, float v) { return v > kEyeY ? kYellow : Rgba{255, 255, 0, 0}; }).data(), n, n);
  if (o.lines) c->addImage(2, picture(n, [](float, float) { return kBlack; }).data(), n, n);
  if (o.overlay) c->addImage(12, picture(n, [](float, float) { return Rgba{0, 255, 0, 128}; }).data(), n, n);
  std::vector<unsigned char> depth(32 * 32, 128), weight(32 * 32, 255);
  c->addMap(0, depth.data(), 32, 32);
  c->addMap(1, weight.data(), 32, 32);
  unsigned info[velmora::kInfoWords] = {o.eyeMode ? velmora::kInfoEyeMode : 0u};
  c->setInfo(info);
  return c;
}

// The capture flow's frame buffer: 256 x 256 RGBA8 colour, 16-bit depth.
class FrameBuffer {
 public:
  static constexpr int kSide = 256;
  FrameBuffer() {
    glGenFramebuffers(1, &fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glGenRenderbuffers(1, &colour_);
    glBindRenderbuffer(GL_RENDERBUFFER, colour_);
    glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* RGBA8 */, kSide, kSide);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_);
    glGenRenderbuffers(1, &depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kSide, kSide);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
    complete_ = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  ~FrameBuffer() {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteRenderbuffers(1, &colour_);
    glDeleteRenderbuffers(1, &depth_);
    glDeleteFramebuffers(1, &fbo_);
  }
  bool complete() const { return complete_; }
  void clear() {
    glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    glViewport(0, 0, kSide, kSide);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  std::vector<unsigned char> read() const {
    std::vector<unsigned char> px(size_t(kSide) * kSide * 4);
    glReadPixels(0, 0, kSide, kSide, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    return px;
  }
  // The pixel at face-texture point (u, v) of a full-frame face.
  static Rgba at(const std::vector<unsigned char>& px, float u, float v) {
    const int col = std::min(kSide - 1, int(u * kSide)), row = std::min(kSide - 1, int(v * kSide));
    const unsigned char* p = &px[(size_t(row) * kSide + col) * 4];
    return {p[0], p[1], p[2], p[3]};
  }

 private:
  GLuint fbo_ = 0, colour_ = 0, depth_ = 0;
  bool complete_ = false;
};

}  // namespace playback_test
