// Model record: character data from the made-over parts, the record's byte
// layout (model_record.h) with its writer and reader, and its assembly into
// a container.
#include "facekit/synth/model_record.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "facekit/synth/expr_text.h"
#include "facekit/synth/face_bin.h"
#include "facekit/contract.h"

namespace velmora {
namespace {

// Turns feature parts, a chin box and an expression text into one flat byte block, and parses such
// a block back into structs. buildModelRecord drives the writing path: readFaceCharaText fills a
// CharaData, readExprText supplies expressions and rectangle, writeModelRecord serialises them,
// and setVLB hands the bytes over. Reader and writer share the offsets below and modelRecordSize,
// so a layout change must reach both, along with the version number. No state survives between
// calls; the heap blocks are released with free.
constexpr char kMagic[4] = {'V', 'E', 'L', 'M'};
constexpr size_t kVersionAt = 16, kFaceTypeAt = 32, kCharaAt = 48, kCountAt = 4800,
                 kRectAt = 4816, kExprAt = 4864;
constexpr int kOutlinePoints = 12;
constexpr int kOutlineSamples = 24;
constexpr int kEyelidPoints = 22;
// Slots 24 to 26 lie past the 22 counted points, so a loop bounded by count never takes these
// values for coordinates.
constexpr int kEyelidValueSlot = 24;
constexpr float kChinMin = 0.001f, kChinMax = 0.999f;
constexpr float kIrisFactor = 0.31f;

// Eyelid values (point slots 24, 25, 26) by face type.
constexpr float kEyelidValues[2][3][2] = {
    {{0.1f, 0.12f}, {0.0f, 0.0f}, {0.0f, 0.0f}},
    {{0.01f, 0.05f}, {0.15686275f, 0.3137255f}, {0.15686275f, 0.039215688f}}};

void putU32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}
uint32_t getU32(const unsigned char* p) {
  // Each byte is widened to unsigned before shifting, so a top byte of 128 or more does not shift
  // into a sign bit.
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
void putF32(unsigned char* p, float v) {
  uint32_t bits;
  std::memcpy(&bits, &v, 4);
  putU32(p, bits);
}
float getF32(const unsigned char* p) {
  const uint32_t bits = getU32(p);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

// The 32-bit words of a record part in order (ints and floats alike).
void putWords(unsigned char* p, const void* words, size_t count) {
  // Copies bit patterns, not values, which is why one routine serves structs mixing ints and
  // floats; it needs structs made of 4-byte fields without padding.
  const uint32_t* w = static_cast<const uint32_t*>(words);
  for (size_t k = 0; k < count; ++k) putU32(p + 4 * k, w[k]);
}
void getWords(const unsigned char* p, void* words, size_t count) {
  uint32_t* w = static_cast<uint32_t*>(words);
  for (size_t k = 0; k < count; ++k) w[k] = getU32(p + 4 * k);
}

void meanPoint(const CharaSegment& part, float* x, float* y) {
  *x = *y = 0.0f;
  // An empty part keeps the centre (0, 0) instead of dividing by zero.
  if (part.count <= 0) return;
  for (int k = 0; k < part.count; ++k) *x += part.xy[k][0], *y += part.xy[k][1];
  *x /= float(part.count);
  *y /= float(part.count);
}

// 24 Catmull-Rom samples at t = 0, 0.5, ..., 11.5 of a 12-point outline.
void sampleOutline(const CharaSegment& part, float out[kOutlineSamples][2]) {
  // Indices are clamped at both ends because the outline is treated as open. Even samples have f =
  // 0 and reproduce point s / 2 exactly; sample 23 has no next point and lands at P11 + (P11 -
  // P10) / 16. All 12 points are read whatever part.count says.
  const int last = kOutlinePoints - 1;
  for (int s = 0; s < kOutlineSamples; ++s) {
    const float t = 0.5f * float(s);
    const int j = int(t);
    const float f = t - float(j), f2 = f * f, f3 = f2 * f;
    const float* P0 = part.xy[j];
    const float* P1 = part.xy[std::min(j + 1, last)];
    const float* Pm = part.xy[std::max(j - 1, 0)];
    const float* P2 = part.xy[std::min(j + 2, last)];
    for (int c = 0; c < 2; ++c)
      out[s][c] = P0[c] * (2 * f3 - 3 * f2 + 1) + P1[c] * (3 * f2 - 2 * f3) +
                  (P1[c] - Pm[c]) / 2 * (f3 - 2 * f2 + f) + (P2[c] - P0[c]) / 2 * (f3 - f2);
  }
}

// Segment 16 (side 0, from part 4): A0..A10, A22..A12; segment 17 (side 1,
// from part 5, mirrored): B10..B0, B12..B22. Then the eyelid values.
void fillEyelids(CharaData* out, const CharaSegment* parts, int faceType) {
  float A[kOutlineSamples][2], B[kOutlineSamples][2];
  sampleOutline(parts[4], A);
  sampleOutline(parts[5], B);
  CharaSegment& s0 = out->segments[16];
  CharaSegment& s1 = out->segments[17];
  // Samples 11 and 23 are left out. Slots k and 11 + k pair A[k] with A[22 - k] on side 0, and
  // B[10 - k] with B[12 + k] on side 1; for k = 0 that is A0 with A22 and B10 with B12.
  for (int k = 0; k < 11; ++k) {
    std::memcpy(s0.xy[k], A[k], sizeof A[k]);
    std::memcpy(s0.xy[11 + k], A[22 - k], sizeof A[k]);
    std::memcpy(s1.xy[k], B[10 - k], sizeof B[k]);
    std::memcpy(s1.xy[11 + k], B[12 + k], sizeof B[k]);
  }
  const int type = faceType == 0 ? 0 : 1;
  for (CharaSegment* s : {&s0, &s1}) {
    s->count = kEyelidPoints;
    for (int k = kEyelidPoints; k < kCharaSegmentPoints; ++k) s->xy[k][0] = s->xy[k][1] = 0.0f;
    for (int k = 0; k < 3; ++k) {
      s->xy[kEyelidValueSlot + k][0] = kEyelidValues[type][k][0];
      s->xy[kEyelidValueSlot + k][1] = kEyelidValues[type][k][1];
    }
  }
}

float pointDistance(const CharaSegment& part, int a, int b) {
  return std::hypot(part.xy[a][0] - part.xy[b][0], part.xy[a][1] - part.xy[b][1]);
}

}  // namespace

void readFaceCharaText(int flag, CharaData* out, int faceType, const CharaSegment* parts, const ChinBox& chin) {
  // Parts 6 and 7 are checked for face type 0 alone, since otherwise the array need hold just six.
  for (int p = 0; p < (faceType == 0 ? 8 : 6); ++p)
    VL_REQUIRE(parts[p].count >= 0 && parts[p].count <= kCharaSegmentPoints, "part %d count %d",
                p, parts[p].count);
  // Clearing first leaves every segment not filled below with count 0.
  std::memset(out, 0, sizeof *out);
  float* tail = out->tail;
  tail[10] = tail[11] = flag == 0 ? 128.0f : 80.0f;
  meanPoint(parts[1], &tail[0], &tail[1]);
  meanPoint(parts[2], &tail[2], &tail[3]);
  // Points 0 and 3 of the eye 0.2 apart give a radius of 0.062.
  tail[12] = kIrisFactor * pointDistance(parts[1], 0, 3);
  tail[13] = kIrisFactor * pointDistance(parts[2], 0, 3);
  // The mouth centre takes x from points 0 and 4 but y from points 1 and 3, so it is not the mean
  // of the part.
  tail[4] = (parts[3].xy[0][0] + parts[3].xy[4][0]) / 2;
  tail[5] = (parts[3].xy[1][1] + parts[3].xy[3][1]) / 2;
  const ChinBox& box = chin;
  // The tail order is left, top, right, bottom, unlike the field order of ChinBox.
  tail[6] = std::clamp(box.left, kChinMin, kChinMax);
  tail[7] = std::clamp(box.top, kChinMin, kChinMax);
  tail[8] = std::clamp(box.right, kChinMin, kChinMax);
  tail[9] = std::clamp(box.bottom, kChinMin, kChinMax);
  fillEyelids(out, parts, faceType);
  for (int s = 0; s < 6; ++s) out->segments[s] = parts[s];
  if (faceType == 0) {
    out->segments[9] = parts[6];
    out->segments[10] = parts[7];
  }
}

size_t modelRecordSize(int count) {
  // Two expressions give 4880 + 1056 = 5936 bytes; the base already includes the 16 bytes of the
  // layer count at the end.
  return kModelRecordBaseSize + kModelRecordExprStride * size_t(count < 0 ? 0 : count);
}

int writeModelRecord(int faceType, const CharaData* chara, const CharaRect* rect,
                     const ExprData* expressions, int count, unsigned char** record,
                     unsigned* size) {
  if (count < 0 || count > kMaxExpressions) return 0;
  const size_t bytes = modelRecordSize(count);
  // calloc supplies the zeroes of the reserved bytes between fields.
  unsigned char* r = static_cast<unsigned char*>(std::calloc(bytes, 1));
  if (!r) return 0;
  std::memcpy(r, kMagic, 4);
  putU32(r + kVersionAt, kModelRecordVersion);
  putU32(r + kFaceTypeAt, uint32_t(faceType));
  putWords(r + kCharaAt, chara, sizeof(CharaData) / 4);
  putU32(r + kCountAt, uint32_t(count));
  for (int k = 0; k < 8; ++k) putF32(r + kRectAt + 4 * k, rect->v[k]);
  for (int e = 0; e < count; ++e)
    putWords(r + kExprAt + kModelRecordExprStride * e, &expressions[e], sizeof(ExprData) / 4);
  putU32(r + kExprAt + kModelRecordExprStride * count, 0);  // layer count
  *record = r;
  *size = unsigned(bytes);
  return 1;
}

int readModelRecord(const unsigned char* bytes, size_t size, ModelRecord* out) {
  // The size test comes first so that the magic, version and count reads stay inside the buffer.
  if (!bytes || size < kModelRecordBaseSize || std::memcmp(bytes, kMagic, 4) != 0 ||
      getU32(bytes + kVersionAt) != kModelRecordVersion)
    return 0;
  const uint32_t count = getU32(bytes + kCountAt);
  // The order matters: the count is bounded before it enters the size formula, and the size is
  // proved before the layer count at its end is read. A stored negative count reads as a huge
  // unsigned one and is refused. Extra trailing bytes are accepted.
  if (count > uint32_t(kMaxExpressions) || size < modelRecordSize(int(count)) ||
      getU32(bytes + kExprAt + kModelRecordExprStride * count) != 0)
    return 0;
  // Parsing goes into a local so that a refusal leaves out untouched. On success out is
  // overwritten without freeing its old expressions, so release a used record first.
  ModelRecord r{};
  r.faceType = int(getU32(bytes + kFaceTypeAt));
  getWords(bytes + kCharaAt, &r.chara, sizeof(CharaData) / 4);
  // Checked before the allocation, so this return has nothing to free.
  for (const CharaSegment& s : r.chara.segments)
    if (s.count < 0 || s.count > kCharaSegmentPoints) return 0;
  for (int k = 0; k < 8; ++k) r.rect.v[k] = getF32(bytes + kRectAt + 4 * k);
  r.count = int(count);
  // At least one element is requested because calloc of zero may return null, which would look
  // like a failure.
  r.expressions = static_cast<ExprData*>(std::calloc(count ? count : 1, sizeof(ExprData)));
  if (!r.expressions) return 0;
  for (uint32_t e = 0; e < count; ++e)
    getWords(bytes + kExprAt + kModelRecordExprStride * e, &r.expressions[e],
             sizeof(ExprData) / 4);
  *out = r;
  return 1;
}

void releaseModelRecord(ModelRecord* record) {
  std::free(record->expressions);
  // Clearing the pointer makes a second release a no-op.
  record->expressions = nullptr;
  record->count = 0;
}

int buildModelRecord(const char* exprPath, int faceType, const CharaSegment* parts, const ChinBox& chin,
                     faceBinBase* container) {
  CharaData chara;
  readFaceCharaText(0, &chara, faceType, parts, chin);
  ExprData* expressions = nullptr;
  int count = 0;
  CharaRect rect;
  if (!readExprText(0, exprPath, &expressions, &count, &rect)) return 0;
  unsigned char* record = nullptr;
  unsigned size = 0;
  int ok = writeModelRecord(faceType, &chara, &rect, expressions, count, &record, &size);
  std::free(expressions);
  // setVLB reports success as 0, the reverse of the result used here.
  if (ok) ok = container->setVLB(record, size) == 0;
  // Runs on failure too, when record may still be null. The block is gone after this line, so the
  // container must not rely on this pointer.
  std::free(record);
  return ok;
}

}  // namespace velmora
