// Text to pixels with FreeType: UTF-8 text laid out in lines and drawn into
// an alpha picture.
//
// Layout rules: "\n" breaks a line. With a width limit a line also breaks
// before the character that would overflow it, at the last space of the
// line when it has one (the space is dropped), else between characters
// (Japanese has no spaces) where the Japanese line-breaking rules allow it
// (line_break.h). A single character wider than the limit stays
// on its line. Lines are the face's line height apart; the box is as wide
// as the widest line (or the width limit) and as high as the lines (or the
// given height). Lines are aligned left, centred or right in the box; the
// block top, middle or bottom. Invalid UTF-8 bytes show as U+FFFD.
// Sizes are pixels; rows of the picture run from the top.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/image.h"

namespace engine {

enum class TextHAlignment { Left, Center, Right };
enum class TextVAlignment { Top, Center, Bottom };

struct TextLayout {
  float fontSize = 12.f;
  float width = 0.f;   // 0: no limit, as wide as the text
  float height = 0.f;  // 0: as high as the text
  TextHAlignment hAlign = TextHAlignment::Left;
  TextVAlignment vAlign = TextVAlignment::Top;
};

struct RasterizedText {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;  // width x height coverage, rows from the top
  int lineCount = 0;
  std::vector<std::u32string> lines;  // the characters of each line, as broken
};

// Decodes UTF-8 to code points.
std::vector<char32_t> decodeUtf8(const std::string& text);

// Lays out and draws text in the font file (full path). False with the
// reason when the font cannot be opened or the size is out of range; an
// empty text gives an empty picture and true.
bool rasterizeText(const std::string& fontPath, const std::string& text, const TextLayout& layout,
                   RasterizedText* out, std::string* error);

// A blurred copy of a coverage picture, grown by `radius` on every side
// (three box passes each way approximate a Gaussian of that radius).
RasterizedText blurCoverage(const RasterizedText& text, int radius);

}  // namespace engine
