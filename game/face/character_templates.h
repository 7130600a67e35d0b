// The 26 character templates the player's face is put on, in the order the
// capture builds them: each template's folder under "narikiri/" of the
// resource directory, the neck rotation it is rendered with and the one to
// four frames rendered from its model, and the ten tips shown while the
// models are built. Frame k (from 1) of template t is written to the
// writable directory as "<folder name>_<k>.png".
#pragma once

#include <cstdint>

constexpr int kTemplateCount = 26;
constexpr int kMaxTemplateFrames = 4;
constexpr int kTemplateItemNameSize = 67;
constexpr int kSynthesisTipCount = 10;

// One rendered frame of a template.
struct TemplateFrame {
  int32_t expression;  // expression index of the template's expression text
  float eyeCloseSide0;  // 0..1
  float eyeCloseSide1;  // 0..1
  uint8_t lens;         // 1: the contact-lens item is shown
  char item[kTemplateItemNameSize];  // item folder inside the template folder; "" for none
};

struct TemplateFrames {
  int32_t count;  // 1 to 4; the slots beyond it are zero
  TemplateFrame frames[kMaxTemplateFrames];
};

extern const char* const kNarikiriTemplates[kTemplateCount];
// Neck rotation per template, in the order the animation controller takes it.
extern const float kTemplateRenderParams[kTemplateCount][3];
extern const TemplateFrames kTemplateFrames[kTemplateCount];
extern const char* const kSynthesisTips[kSynthesisTipCount];

// How many frames one run renders (48).
int templateFrameTotal();
