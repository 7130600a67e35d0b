// Expression entries of the templates (expressions.h). Displacements are in
// face-texture units; a size of 1 is a Gaussian of about 0.04 units, so the
// displacements stay well under the sizes and the grid never folds.
#include "tools/templates/expressions.h"

#include <algorithm>
#include <cstring>
#include <map>

namespace velmora {
namespace templates {
namespace {

constexpr int kSkin = 1;
constexpr int kChin = 2;
constexpr int kBoth = 3;

// The kit's faces of slots 9 to 12 where a template names none.
const char* const kDefaultFrames[kFrameExpressionSlots] = {"smile", "happy", "open", "dizzy"};
// Slots 13 onwards.
const char* const kFurtherFaces[] = {"surprised", "angry", "wink", "sleep"};

class Builder {
 public:
  explicit Builder(const FaceFrame& f) : f_(f) {
    std::memset(&e_, 0, sizeof e_);
    eyeY_ = (f.eye0[1] + f.eye1[1]) / 2;
    mouthX_ = (f.mouthA[0] + f.mouthB[0]) / 2;
    mouthY_ = (f.mouthA[1] + f.mouthB[1]) / 2;
    eyeToMouth_ = eyeY_ - mouthY_;
  }

  void add(int type, float x, float y, float dx, float dy, float sx, float sy) {
    if (used_ >= kExprEntries) return;
    ExprEntry& entry = e_.entries[used_++];
    entry.type = type;
    const float v[kExprValues] = {x, y, dx, dy, sx, sy, 0.0f};
    std::memcpy(entry.v, v, sizeof v);
  }
  void value(float v) { e_.value = v; }

  // Both brows up (k > 0) or down.
  void brows(float k) {
    for (const float* eye : {f_.eye0, f_.eye1})
      add(kSkin, eye[0], eye[1] + 0.3f * eyeToMouth_, 0, k, 1.6f, 1.0f);
  }
  // The inner ends of the brows down (k > 0) and towards each other.
  void frown(float k) {
    const float d = f_.eye0[0] - f_.eye1[0];
    add(kSkin, f_.eye0[0] - 0.3f * d, eyeY_ + 0.28f * eyeToMouth_, -0.3f * k, -k, 0.9f, 0.8f);
    add(kSkin, f_.eye1[0] + 0.3f * d, eyeY_ + 0.28f * eyeToMouth_, 0.3f * k, -k, 0.9f, 0.8f);
  }
  // Mouth corners up (k > 0) and a little outwards.
  void corners(float up, float out) {
    add(kBoth, f_.mouthA[0], f_.mouthA[1], -out, up, 0.9f, 0.9f);
    add(kBoth, f_.mouthB[0], f_.mouthB[1], out, up, 0.9f, 0.9f);
  }
  // One corner only (side 0 is B, the larger x).
  void corner(int side, float up, float out) {
    const float* c = side == 0 ? f_.mouthB : f_.mouthA;
    add(kBoth, c[0], c[1], side == 0 ? out : -out, up, 0.9f, 0.9f);
  }
  // Cheeks up under the eyes (the smile's squint).
  void cheeks(float k) {
    for (const float* eye : {f_.eye0, f_.eye1})
      add(kSkin, eye[0], eye[1] - 0.38f * eyeToMouth_, 0, k, 1.5f, 1.1f);
  }
  // The lids of one eye together (k > 0) or apart.
  void squeeze(int side, float k) {
    const float* eye = side == 0 ? f_.eye0 : f_.eye1;
    add(kSkin, eye[0], eye[1] + 0.13f * eyeToMouth_, 0, -k, 1.3f, 0.6f);
    add(kSkin, eye[0], eye[1] - 0.13f * eyeToMouth_, 0, 0.45f * k, 1.3f, 0.6f);
  }
  // The jaw (chin layer) down by k, the skin under it a little.
  void jaw(float k) {
    add(kChin, mouthX_, mouthY_ - 0.28f * eyeToMouth_, 0, -k, 1.9f, 1.5f);
    add(kSkin, mouthX_, mouthY_ - 0.62f * eyeToMouth_, 0, -0.45f * k, 2.3f, 1.3f);
  }

  ExprData done() { return e_; }

 private:
  FaceFrame f_;
  ExprData e_;
  int used_ = 0;
  float eyeY_, mouthX_, mouthY_, eyeToMouth_;
};

using Recipe = void (*)(Builder&);

const std::map<std::string, Recipe>& recipes() {
  static const std::map<std::string, Recipe> table = {
      // Faces of the rendered frames and beyond.
      {"smile", [](Builder& b) { b.corners(0.014f, 0.006f); b.cheeks(0.006f); }},
      {"happy", [](Builder& b) {
         b.corners(0.018f, 0.01f); b.cheeks(0.01f); b.jaw(0.018f); b.brows(0.006f);
         b.value(-0.12f);
       }},
      {"open", [](Builder& b) {
         b.jaw(0.042f); b.corners(0.004f, 0.008f); b.brows(0.012f); b.value(-0.3f);
       }},
      {"surprised", [](Builder& b) {
         b.brows(0.02f); b.squeeze(0, -0.007f); b.squeeze(1, -0.007f); b.corners(0.0f, -0.014f);
         b.jaw(0.034f); b.value(-0.25f);
       }},
      {"dizzy", [](Builder& b) {
         b.squeeze(0, 0.016f); b.squeeze(1, 0.016f); b.frown(0.008f); b.corner(1, -0.012f, 0.0f);
         b.corner(0, 0.006f, 0.0f); b.jaw(0.01f); b.value(-0.06f);
       }},
      {"angry", [](Builder& b) { b.frown(0.016f); b.corners(-0.012f, 0.004f); b.squeeze(0, 0.006f); b.squeeze(1, 0.006f); }},
      {"wink", [](Builder& b) { b.squeeze(1, 0.024f); b.corners(0.01f, 0.004f); b.corner(1, 0.006f, 0.0f); b.cheeks(0.004f); }},
      {"sleep", [](Builder& b) {
         b.squeeze(0, 0.02f); b.squeeze(1, 0.02f); b.cheeks(0.01f); b.corners(0.01f, 0.004f);
       }},
      // The fixed slots 0 to 8.
      {"idle_brows", [](Builder& b) { b.brows(0.006f); }},
      {"idle_smile", [](Builder& b) { b.corners(0.006f, 0.002f); }},
      {"look_up", [](Builder& b) { b.brows(0.01f); b.squeeze(0, -0.004f); b.squeeze(1, -0.004f); }},
      {"pout", [](Builder& b) { b.corners(-0.004f, -0.008f); }},
      {"idle_mouth", [](Builder& b) { b.corners(0.0f, 0.004f); }},
      {"say_a", [](Builder& b) { b.jaw(0.03f); b.value(-0.2f); }},
      {"say_i", [](Builder& b) { b.corners(0.004f, 0.014f); b.jaw(0.008f); }},
      {"say_u", [](Builder& b) { b.corners(0.0f, -0.016f); b.jaw(0.012f); b.value(-0.06f); }},
      {"eyes_closed", [](Builder& b) { b.squeeze(0, 0.014f); b.squeeze(1, 0.014f); }},
  };
  return table;
}

const char* const kFixedSlots[kFirstFrameExpression] = {
    "idle_brows", "idle_smile", "look_up", "pout", "idle_mouth", "say_a", "say_i", "say_u",
    "eyes_closed"};

ExprData make(const FaceFrame& frame, const std::string& name) {
  Builder b(frame);
  recipes().at(name)(b);
  return b.done();
}

}  // namespace

CharaRect frameRect(const FaceFrame& f) {
  return CharaRect{{f.eye0[0], f.eye0[1], f.eye1[0], f.eye1[1], f.mouthB[0], f.mouthB[1],
                    f.mouthA[0], f.mouthA[1]}};
}

const std::vector<std::string>& expressionNames() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> out;
    for (const auto& r : recipes()) out.push_back(r.first);
    return out;
  }();
  return names;
}

bool isExpressionName(const std::string& name) { return recipes().count(name) != 0; }

std::vector<ExprData> buildExpressions(const FaceFrame& frame,
                                       const std::vector<std::string>& frameNames) {
  std::vector<ExprData> out;
  for (const char* name : kFixedSlots) out.push_back(make(frame, name));
  for (int k = 0; k < kFrameExpressionSlots; ++k)
    out.push_back(make(frame, k < int(frameNames.size()) ? frameNames[k] : kDefaultFrames[k]));
  for (const char* name : kFurtherFaces) out.push_back(make(frame, name));
  for (size_t e = 0; e < out.size(); ++e) out[e].enabled = e == kDisabledExpression ? 0 : 1;
  return out;
}

}  // namespace templates
}  // namespace velmora
