// Where a wrapped line may break in Japanese text: a line may not start
// with a closing mark (。、」』）！？ー, small kana and the like) and may not
// end with an opening bracket (「『（ and the like). A break that would do
// either moves back, taking characters from the end of the line over to
// the next one.
#pragma once

#include <cstddef>
#include <vector>

namespace engine {

bool mayStartLine(char32_t c);
bool mayEndLine(char32_t c);

// The line is full and next does not fit on it: how many of the line's
// characters stay (the rest go on to the next line, before next). All of
// them when no break inside the line keeps both rules.
size_t charactersKeptBeforeBreak(const std::vector<char32_t>& line, char32_t next);

}  // namespace engine
