/*
 * Decides how many characters of a full line stay on it when the next one does not fit. Two tables
 * hold the characters that may not start a line and those that may not end one. The search begins
 * with the break at the end of the line and moves it left until the characters on both sides of it
 * are acceptable.
 */
#include "platform/engine/line_break.h"

#include <algorithm>
#include <iterator>

namespace engine {
namespace {

// Closing marks, iteration marks, the prolonged sound mark, small kana and
// the ending punctuation, full and half width.
constexpr char32_t kNoStart[] = {
    U'、', U'。', U'，', U'．', U'・', U'：', U'；', U'？', U'！', U'ー', U'〜', U'～', U'…', U'‥',
    U'」', U'』', U'）', U'】', U'〕', U'》', U'〉', U'］', U'｝', U'〙', U'〗', U'’', U'”', U'ゝ',
    U'ゞ', U'ヽ', U'ヾ', U'々', U'ぁ', U'ぃ', U'ぅ', U'ぇ', U'ぉ', U'っ', U'ゃ', U'ゅ', U'ょ', U'ゎ',
    U'ゕ', U'ゖ', U'ァ', U'ィ', U'ゥ', U'ェ', U'ォ', U'ッ', U'ャ', U'ュ', U'ョ', U'ヮ', U'ヵ', U'ヶ',
    U'ㇰ', U'ㇱ', U'ㇲ', U'ㇳ', U'ㇴ', U'ㇵ', U'ㇶ', U'ㇷ', U'ㇸ', U'ㇹ', U'ㇺ', U'ㇻ', U'ㇼ', U'ㇽ',
    U'ㇾ', U'ㇿ', U'｡', U'､', U'｣', U'ｰ', U'ｧ', U'ｨ', U'ｩ', U'ｪ', U'ｫ', U'ｬ', U'ｭ', U'ｮ',
    U'ｯ', U'!', U'?', U')', U']', U'}', U',', U'.', U':', U';',
};

constexpr char32_t kNoEnd[] = {
    U'「', U'『', U'（', U'【', U'〔', U'《', U'〈', U'［', U'｛', U'〘', U'〖', U'‘', U'“', U'｢',
    U'(', U'[', U'{',
};

template <size_t N>
bool among(const char32_t (&set)[N], char32_t c) {
  return std::find(std::begin(set), std::end(set), c) != std::end(set);
}

}  // namespace

bool mayStartLine(char32_t c) { return !among(kNoStart, c); }

bool mayEndLine(char32_t c) { return !among(kNoEnd, c); }

// With the line あ「 and next い, keeping 2 fails because 「 would end the line; keeping 1 passes, so
// 「 goes down with い.
size_t charactersKeptBeforeBreak(const std::vector<char32_t>& line, char32_t next) {
  size_t kept = line.size();
  auto startsNext = [&](size_t k) { return k < line.size() ? line[k] : next; };
  while (kept > 0 && (!mayStartLine(startsNext(kept)) || !mayEndLine(line[kept - 1]))) --kept;
  // Keeping none would leave this line empty, so the rules give way and the whole line stays.
  return kept > 0 ? kept : line.size();
}

}  // namespace engine
