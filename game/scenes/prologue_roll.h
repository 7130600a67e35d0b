// The prologue's story: fourteen blocks that scroll up the screen, narration
// at 24 and sound-effect words at 70 (the last two are both narration).
#pragma once

#include <array>

struct PrologueBlock {
  float fontSize;
  const char* text;
};

constexpr int kPrologueBlocks = 14;
extern const std::array<PrologueBlock, kPrologueBlocks> kPrologueRoll;
