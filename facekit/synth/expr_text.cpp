// Reader and writer of the expression text (format in expr_text.h).
#include "facekit/synth/expr_text.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace velmora {
namespace {

// Entry k is the CharaRect element that holds the k-th number of the text. Reader and writer share
// the table, so the first number goes into v[7] and is written from v[7]; changing it would still
// round-trip but would misread existing files.
constexpr int kRectOrder[8] = {7, 5, 3, 1, 6, 4, 2, 0};

// Any written type outside 1 to 3 is stored as 0 instead of being refused, so it would be written
// back as 0.
int remapType(int written) {
  switch (written) {
    case 1: return 3;
    case 2: return 1;
    case 3: return 2;
    default: return 0;
  }
}

// The inverse of remapType on 0..3; -1 for a type the remapping cannot give.
int unmapType(int stored) {
  switch (stored) {
    case 0: return 0;
    case 3: return 1;
    case 1: return 2;
    case 2: return 3;
    default: return -1;
  }
}

bool versionHasTitles(int version) { return version >= 2; }
bool versionRemaps(int version) { return version < 4; }
int minimumCount(int version) { return version <= 2 ? kExprTextHeaderlessCount : 1; }

// Skips blanks and line ends, then the rest of the line; false at the end
// of the file (no title).
bool skipTitleLine(std::FILE* f) {
  int c;
  // The number before a title leaves its line end unread. This loop eats it; otherwise the rest of
  // that old line would pass for the title.
  do c = std::fgetc(f);
  while (c != EOF && std::isspace(c));
  if (c == EOF) return false;
  while (c != EOF && c != '\n') c = std::fgetc(f);
  return true;
}

// Version (0 without header) and count; false when refused.
bool readHeader(std::FILE* f, int* version, int* count) {
  int v = 0;
  // A file that starts with a number stops the match at once and is rewound, so that number is
  // read again as part of the rectangle. A file with the word but no version also lands here and
  // then fails at the rectangle.
  if (std::fscanf(f, " faceanim:%d", &v) != 1) {
    std::rewind(f);
    *version = 0;
    *count = kExprTextHeaderlessCount;
    return true;
  }
  if (v <= 0 || v > kExprTextMaxVersion) return false;
  int n = 0;
  if (std::fscanf(f, "%d", &n) != 1) return false;
  // The lower bound is at least 1, so the allocation made from this count is never for zero or
  // negative elements.
  if (n < minimumCount(v) || n > kMaxExpressions) return false;
  *version = v;
  *count = n;
  return true;
}

bool readExpression(std::FILE* f, int version, int index, ExprData* e) {
  if (versionHasTitles(version) && !skipTitleLine(f)) return false;
  if (std::fscanf(f, "%f", &e->value) != 1) return false;
  e->enabled = index == kDisabledExpression ? 0 : 1;
  for (ExprEntry& entry : e->entries) {
    int type = 0;
    if (std::fscanf(f, "%d", &type) != 1) return false;
    // Version 4 types are taken as written, with no range check.
    entry.type = versionRemaps(version) ? remapType(type) : type;
    for (float& v : entry.v)
      if (std::fscanf(f, "%f", &v) != 1) return false;
  }
  return true;
}

}  // namespace

// The three outputs are set only after the whole file has been read, so a failure leaves the
// caller's variables untouched.
int readExprText(int, const char* path, ExprData** out, int* count, CharaRect* rect) {
  std::FILE* f = path ? std::fopen(path, "r") : nullptr;
  if (!f) return 0;
  int version = 0, n = 0;
  CharaRect r{};
  ExprData* expressions = nullptr;
  bool ok = readHeader(f, &version, &n);
  // Every later step tests ok first, so the first failure falls through to the one fclose and free
  // below.
  for (int k = 0; ok && k < 8; ++k) ok = std::fscanf(f, "%f", &r.v[kRectOrder[k]]) == 1;
  if (ok) {
    expressions = static_cast<ExprData*>(std::calloc(size_t(n), sizeof(ExprData)));
    ok = expressions != nullptr;
  }
  for (int e = 0; ok && e < n; ++e) ok = readExpression(f, version, e, &expressions[e]);
  std::fclose(f);
  if (!ok) {
    std::free(expressions);
    return 0;
  }
  *out = expressions;
  *count = n;
  *rect = r;
  return 1;
}

int writeExprText(const char* path, int version, const ExprData* expressions, int count,
                  const CharaRect* rect) {
  if (version < 0 || version > kExprTextMaxVersion || count > kMaxExpressions) return 0;
  // A text without header has no place for its count, so the count must be exactly the 16 the
  // reader will assume.
  if (version == 0 ? count != kExprTextHeaderlessCount : count < minimumCount(version)) return 0;
  // Types are checked before the file is opened, because opening for writing empties whatever is
  // already at path.
  for (int e = 0; e < count; ++e)
    for (const ExprEntry& entry : expressions[e].entries)
      if (versionRemaps(version) && unmapType(entry.type) < 0) return 0;
  std::FILE* f = path ? std::fopen(path, "w") : nullptr;
  if (!f) return 0;
  bool ok = true;
  if (version > 0) ok = std::fprintf(f, "faceanim:%d\n%d\n", version, count) > 0;
  // Nine significant digits are enough for a float to read back as the same value.
  for (int k = 0; ok && k < 8; ++k) ok = std::fprintf(f, "%.9g\n", rect->v[kRectOrder[k]]) > 0;
  for (int e = 0; ok && e < count; ++e) {
    const ExprData& x = expressions[e];
    if (versionHasTitles(version)) ok = std::fprintf(f, "expression %d\n", e) > 0;
    ok = ok && std::fprintf(f, "%.9g\n", x.value) > 0;
    for (const ExprEntry& entry : x.entries) {
      const int type = versionRemaps(version) ? unmapType(entry.type) : entry.type;
      ok = ok && std::fprintf(f, "%d ", type) > 0;
      for (float v : entry.v) ok = ok && std::fprintf(f, "%.9g ", v) > 0;
      ok = ok && std::fputc('\n', f) != EOF;
    }
  }
  // fclose comes first in the expression so the file is closed even after a failure; it also
  // flushes, so a late write error shows up here.
  ok = (std::fclose(f) == 0) && ok;
  if (!ok) std::remove(path);
  return ok ? 1 : 0;
}

}  // namespace velmora
