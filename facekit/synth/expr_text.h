// The expression text ("faceanim"): plain text read with formatted input, so
// any whitespace separates numbers.
//
//   [ "faceanim:%d" version v, then "%d" count n ]   optional header
//   8 x "%f"        rectangle, stored into CharaRect elements 7, 5, 3, 1,
//                   6, 4, 2, 0 in reading order
//   per expression: [a title line (versions 2-4; not blank)] "%f" value,
//                   16 x ("%d" type, 7 x "%f")
//
// Versions: none (the file is read again from its start) 16 expressions;
// 1 and 2 n >= 16; 3 and 4 n >= 1; 2 to 4 have title lines; below 4 entry
// types are remapped 1 -> 3, 2 -> 1, 3 -> 2, others -> 0. A version of 0 or
// below, or of 5 or above, is refused, and so is n > kMaxExpressions.
// Expression 4 is stored with enabled 0, every other with 1.
#pragma once

#include "facekit/synth/model_record.h"

namespace velmora {

constexpr int kExprTextMaxVersion = 4;
constexpr int kExprTextHeaderlessCount = 16;

// requires: out, count, rect not null. flag: model building passes 0; no
//           other value changes the reading.
// ensures:  1 with *out := a new malloc'd array of *count expressions and
//           *rect filled; 0 (nothing returned) when the file is missing,
//           the version or count is refused, a number or title is missing,
//           or memory is short.
int readExprText(int flag, const char* path, ExprData** out, int* count, CharaRect* rect);

// requires: version 0 (no header; count must be 16) or 1..4, count within
//           the version's range; entry types of versions below 4 within 0..3.
// ensures:  1 and path := the text that readExprText reads back as the same
//           rectangle, values and entries (types mapped back for versions
//           below 4); 0 when refused or the file cannot be written.
int writeExprText(const char* path, int version, const ExprData* expressions, int count,
                  const CharaRect* rect);

}  // namespace velmora
