// Replacing a face's expressions at run time from an expression text, and
// the backup copy taken before. The text is read by the kit's one reader
// (facekit/synth/expr_text.h); playback takes only texts of version 3 or
// more with 9 to 128 expressions, checked on the header before reading.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "facekit/playback/face.h"
#include "facekit/playback/render_context.h"
#include "facekit/synth/expr_text.h"

namespace velmora {
namespace {

constexpr int kMinPlayVersion = 3;
constexpr int kMinPlayExpressions = 9;

// The header's version and count; false without a header.
bool readHeader(const char* path, int* version, int* count) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return false;
  const bool ok = std::fscanf(f, " faceanim:%d %d", version, count) == 2;
  std::fclose(f);
  return ok;
}

bool finiteExpressions(const ExprData* e, int count, const CharaRect& rect) {
  for (float v : rect.v)
    if (!std::isfinite(v)) return false;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(e[i].value)) return false;
    for (const ExprEntry& entry : e[i].entries)
      for (float v : entry.v)
        if (!std::isfinite(v)) return false;
  }
  return true;
}

}  // namespace

int vluSaveExprData(tag_vlFace* f) {
  if (!f->backup) {
    f->backup = static_cast<ExprData*>(std::calloc(kMaxExpressions, sizeof(ExprData)));
    if (!f->backup) {
      vlSetError(kVlErrMemory);
      return 0;
    }
  }
  std::memcpy(f->backup, f->expressions, sizeof(ExprData) * size_t(f->exprCount));
  f->backupCount = f->exprCount;
  std::memcpy(f->backupRect.v, f->tmplRect, sizeof f->tmplRect);
  f->backupTimer = f->anim.exprTimer;
  std::memcpy(f->backupCur, f->anim.exprCur, sizeof f->backupCur);
  std::memcpy(f->backupFrom, f->anim.exprFrom, sizeof f->backupFrom);
  std::memcpy(f->backupTo, f->anim.exprTo, sizeof f->backupTo);
  f->backupGain = f->anim.exprGain;
  return 1;
}

int vluSetExprData(tag_vlFace* f, const char* path, char (*)[32]) {
  if (!path) return 0;
  const char* dot = std::strrchr(path, '.');
  if (dot && std::strncmp(dot + 1, "dll", 3) == 0) return 0;
  int version = 0, count = 0;
  if (!readHeader(path, &version, &count)) {
    vlSetError(kVlErrFile);
    return 0;
  }
  if (version < kMinPlayVersion || count < kMinPlayExpressions || count > kMaxExpressions) return 0;
  ExprData* expressions = nullptr;
  int n = 0;
  CharaRect rect;
  if (!readExprText(0, path, &expressions, &n, &rect)) {
    vlSetError(kVlErrFile);
    return 0;
  }
  if (n != count || !finiteExpressions(expressions, n, rect)) {
    std::free(expressions);
    vlSetError(kVlErrFile);
    return 0;
  }
  std::memcpy(f->expressions, expressions, sizeof(ExprData) * size_t(n));
  std::free(expressions);
  // Expressions beyond the new count start from rest.
  for (int i = n; i < kMaxExpressions; ++i)
    f->anim.exprCur[i] = f->anim.exprFrom[i] = f->anim.exprTo[i] = f->pose.weights[i] = 0.0f;
  f->exprCount = n;
  std::memcpy(f->tmplRect, rect.v, sizeof f->tmplRect);
  initAllExprEffects(f);
  return 1;
}

}  // namespace velmora
