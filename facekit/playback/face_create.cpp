// Face object creation from a model record and its release. The record is
// parsed by the kit's one model-record reader (facekit/synth/model_record.h);
// what playback needs beyond it is checked here: records of version 1 (no
// eyelid values, old entry numbering), layer counts of version 2, counts
// that must fit the face's slots, and finite numbers throughout.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "facekit/playback/face.h"
#include "facekit/playback/mesh.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/render_grid.h"
#include "facekit/playback/shader.h"
#include "facekit/playback/texture.h"

namespace velmora {
namespace {

constexpr size_t kVersionAt = 16, kCountAt = 4800, kExprAt = 4864;
// The last layer may stop after its 60 used bytes, so the size check counts full strides only for
// the layers before it: 3 layers need 16 + 2 * 64 + 60 = 204 bytes after the expressions.
constexpr size_t kLayerStride = 64, kLayerBytes = 60, kLayerFirst = 16;
constexpr int kMinEyePoints = 6, kMinMouthPoints = 5, kMinEyelidLine = 2;
constexpr float kOldEyelidA = 0.2f, kOldEyelidB = 0.4f;
constexpr float kOldEyeColour[3] = {80.0f / 255, 40.0f / 255, 10.0f / 255};
const float kStandardRect[8] = {0.6f, 0.53f, 0.4f, 0.53f, 0.58f, 0.31f, 0.42f, 0.31f};

// Assembles the value byte by byte, lowest first, so neither the record's alignment nor the host's
// byte order matters.
uint32_t getU32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void putU32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

// The record in the current layout (version 2, no layers) for the reader,
// with the version and layer count it had; null when it cannot be.
unsigned char* currentLayout(const unsigned char* record, size_t size, uint32_t* version,
                             uint32_t* layers) {
  if (!record || size < kModelRecordBaseSize - 16 || std::memcmp(record, "VELM", 4) != 0) return nullptr;
  *version = getU32(record + kVersionAt);
  const uint32_t count = getU32(record + kCountAt);
  // The count is bounded before it enters any size arithmetic, which keeps layerAt small and the
  // later casts to int exact.
  if (*version > kModelRecordVersion || count > uint32_t(kMaxExpressions)) return nullptr;
  const size_t layerAt = kExprAt + kModelRecordExprStride * count;
  *layers = 0;
  if (*version == kModelRecordVersion) {
    // A current record must also hold the layer count word right behind its expressions; an older
    // one may end there, so it is only checked up to layerAt.
    if (size < layerAt + 4) return nullptr;
    *layers = getU32(record + layerAt);
    if (*layers > uint32_t(kMaxLayers) ||
        (*layers > 0 && size < layerAt + kLayerFirst + kLayerStride * (*layers - 1) + kLayerBytes))
      return nullptr;
  } else if (size < layerAt) {
    return nullptr;
  }
  const size_t bytes = modelRecordSize(int(count));
  // Zero-filled, so whatever lies beyond the copied part reads as zero.
  unsigned char* copy = static_cast<unsigned char*>(std::calloc(bytes, 1));
  if (!copy) return nullptr;
  std::memcpy(copy, record, layerAt);
  // The copy always claims the current version and no layers. The real values survive only in
  // *version and *layers, which vlCreateFace needs later for the old defaults and layerCount.
  putU32(copy + kVersionAt, kModelRecordVersion);
  putU32(copy + layerAt, 0);
  return copy;
}

bool finite(const float* v, size_t n) {
  for (size_t k = 0; k < n; ++k)
    if (!std::isfinite(v[k])) return false;
  return true;
}

// Segments 16 and 17 each hold two eyelid lines back to back, so their count must be even: 8 means
// two lines of 4. More than 12 a line would run into slot 24, where the eyelid values and eye
// colour are kept.
bool recordFits(const ModelRecord& r) {
  const CharaSegment* s = r.chara.segments;
  if (s[1].count < kMinEyePoints || s[2].count < kMinEyePoints || s[3].count < kMinMouthPoints) return false;
  for (int side = 0; side < 2; ++side) {
    const int count = s[16 + side].count;
    if (count % 2 != 0 || count / 2 < kMinEyelidLine || count / 2 > kMaxEyelidLine) return false;
  }
  // Every slot is tested, not just the first count ones, because the values from slot 24 on lie
  // beyond the counted points.
  for (const CharaSegment& seg : r.chara.segments)
    if (!finite(&seg.xy[0][0], kCharaSegmentPoints * 2)) return false;
  if (!finite(r.chara.tail, kCharaTailFloats) || !finite(r.rect.v, 8)) return false;
  for (int e = 0; e < r.count; ++e) {
    const ExprData& x = r.expressions[e];
    if (!std::isfinite(x.value)) return false;
    for (const ExprEntry& entry : x.entries)
      if (!finite(entry.v, kExprValues)) return false;
  }
  return true;
}

// The result is a bit mask: initExprEffect adds an entry to effect pair k when bit k is set. Old
// type 1 becomes 3 and feeds pairs 0 and 1, old 2 feeds pair 0, and any other nonzero type feeds
// pair 1.
int renumberOldType(int type) {
  switch (type) {
    case 0: return 0;
    case 1: return 3;
    case 2: return 1;
    default: return 2;
  }
}

// Works on the face's own copies, so it must run after chara, exprCount and the expressions have
// been filled in.
void applyOldDefaults(tag_vlFace* f) {
  for (int side = 0; side < 2; ++side) {
    float(*xy)[2] = f->chara.segments[16 + side].xy;
    xy[kEyelidParamSlot][0] = kOldEyelidA;
    xy[kEyelidParamSlot][1] = kOldEyelidB;
    vlSetEyeColor(f, kOldEyeColour);
  }
  for (int e = 0; e < f->exprCount; ++e)
    for (ExprEntry& entry : f->expressions[e].entries) entry.type = renumberOldType(entry.type);
}

// Pulls each contour point towards the mean of all of them, more across than up: with a mean x of
// 0.5, a point at 0.9 moves to 0.5 + 0.95 * 0.4 = 0.88. An empty contour skips the division and
// stays empty.
void shrinkContour(tag_vlFace* f) {
  const CharaSegment& c = f->chara.segments[0];
  f->contourCount = c.count;
  float cx = 0, cy = 0;
  for (int k = 0; k < c.count; ++k) cx += c.xy[k][0], cy += c.xy[k][1];
  if (c.count > 0) cx /= float(c.count), cy /= float(c.count);
  for (int k = 0; k < c.count; ++k) {
    f->contour[k][0] = cx + 0.95f * (c.xy[k][0] - cx);
    f->contour[k][1] = cy + 0.98f * (c.xy[k][1] - cy);
  }
}

bool allocateArrays(tag_vlFace* f) {
  const size_t V = size_t(vlGridVertices());
  auto floats = [](size_t n) { return static_cast<float*>(std::calloc(n, sizeof(float))); };
  f->P1 = floats(3 * V);
  f->P2 = floats(3 * V);
  f->z = floats(V);
  f->headWeight = floats(V);
  f->texcoords = floats(2 * V);
  for (float*& s : f->scratch) s = floats(3 * V);
  // Sized for the maximum expression count, not the record's, so vluSetExprData can raise the
  // count without reallocating.
  f->effects = floats(size_t(kMaxExpressions) * 8 * V);
  f->expressions = static_cast<ExprData*>(std::calloc(kMaxExpressions, sizeof(ExprData)));
  bool ok = f->P1 && f->P2 && f->z && f->headWeight && f->texcoords && f->effects && f->expressions;
  for (float* s : f->scratch) ok = ok && s;
  return ok;
}

void deleteMeshes(vlFaceMeshes* m) {
  vlRenderingContext* c = vlCurrentContext();
  // Walks the struct as a flat array of pointers, so vlFaceMeshes may hold nothing but vlMesh
  // pointers; a member of another type would be passed on as a mesh.
  vlMesh** all = reinterpret_cast<vlMesh**>(m);
  for (size_t k = 0; k < sizeof *m / sizeof(vlMesh*); ++k) {
    vlDeleteMesh(c, all[k]);
    all[k] = nullptr;
  }
}

}  // namespace

// The colour shares the eyelid segments' spare slots: red in the second half of slot 25, green and
// blue in slot 26. Both sides get the same values, which is why vlGetEyeColor reads side 0 alone.
void vlSetEyeColor(tag_vlFace* face, const float rgb[3]) {
  for (int side = 0; side < 2; ++side) {
    float(*xy)[2] = face->chara.segments[16 + side].xy;
    xy[kEyelidParamSlot + 1][1] = rgb[0];
    xy[kEyelidParamSlot + 2][0] = rgb[1];
    xy[kEyelidParamSlot + 2][1] = rgb[2];
  }
}

void vlGetEyeColor(const tag_vlFace* face, float rgb[3]) {
  const float(*xy)[2] = face->chara.segments[16].xy;
  rgb[0] = xy[kEyelidParamSlot + 1][1];
  rgb[1] = xy[kEyelidParamSlot + 2][0];
  rgb[2] = xy[kEyelidParamSlot + 2][1];
}

tag_vlFace* vlCreateFace(const unsigned char* record, unsigned size) {
  tag_vlFace* f = static_cast<tag_vlFace*>(std::calloc(1, sizeof(tag_vlFace)));
  if (!f) {
    vlSetError(kVlErrMemory);
    return nullptr;
  }
  uint32_t version = 0, layers = 0;
  unsigned char* layout = currentLayout(record, size, &version, &layers);
  ModelRecord r{};
  const bool parsed = layout && readModelRecord(layout, modelRecordSize(int(getU32(layout + kCountAt))), &r);
  std::free(layout);
  if (!parsed || !recordFits(r)) {
    if (parsed) releaseModelRecord(&r);
    // Freed directly because the grid is not retained yet; vlReleaseFace would also drop a grid
    // reference this face never took.
    std::free(f);
    vlSetError(kVlErrModel);
    return nullptr;
  }
  // From here on a failure goes through vlReleaseFace, which gives this reference back. The zeroed
  // face lets it free arrays that were never allocated.
  vlRetainGrid();
  if (!allocateArrays(f)) {
    releaseModelRecord(&r);
    vlReleaseFace(f);
    vlSetError(kVlErrMemory);
    return nullptr;
  }
  f->type = r.faceType;
  f->chara = r.chara;
  f->exprCount = r.count;
  std::memcpy(f->tmplRect, r.rect.v, sizeof f->tmplRect);
  std::memcpy(f->expressions, r.expressions, sizeof(ExprData) * size_t(r.count));
  releaseModelRecord(&r);
  f->layerCount = int(layers);
  if (version < kModelRecordVersion) applyOldDefaults(f);
  for (int side = 0; side < 2; ++side) f->eyelidLength[side] = f->chara.segments[16 + side].count / 2;
  shrinkContour(f);
  const float* tail = f->chara.tail;
  // Depth range in proportion to the distance between two tail x values: 0.19 apart gives 0.7.
  // vlSetFaceImage replaces all three depth values when maps are set.
  f->zf = (tail[0] - tail[2]) / 0.19f * 0.7f;
  f->negZf = -f->zf;
  f->halfZf = f->zf / 2;
  std::memcpy(f->stdRect, kStandardRect, sizeof f->stdRect);
  f->eyeMode = 0;
  f->hasEyeBore = 1;
  const float dx = tail[0] - tail[2];
  // Tilt of the line through the two tail points, in radians; a rise of 0.02 over 0.2 gives about
  // 0.1. Equal x values give 0 instead of a division by zero.
  f->angle = dx != 0.0f ? std::atan((tail[1] - tail[3]) / dx) : 0.0f;
  f->shader = VlShaderCtl::CreateShader();
  return f;
}

void vlCloseFace(tag_vlFace* face) {
  if (!face) return;
  VlShaderCtl::DestroyShader(face->shader);
  // Cleared because vlReleaseFace calls this again and must not hand over a program already
  // destroyed.
  face->shader = nullptr;
}

void vlReleaseFace(tag_vlFace* f) {
  if (!f) return;
  vlCloseFace(f);
  std::free(f->P1);
  std::free(f->P2);
  std::free(f->z);
  std::free(f->headWeight);
  std::free(f->texcoords);
  for (float* s : f->scratch) std::free(s);
  std::free(f->effects);
  std::free(f->expressions);
  std::free(f->backup);
  for (vlAlphaPlane& a : f->alpha) std::free(a.bytes);
  deleteMeshes(&f->mesh);
  std::free(f);
  vlReleaseGrid();
}

}  // namespace velmora
