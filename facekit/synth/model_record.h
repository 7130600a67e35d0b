// The model record (VLB): the made-over face's feature points (CharaData),
// the animation rectangle (CharaRect) and the expressions (ExprData), one
// block of bytes stored in the face model container with setVLB.
//
// Layout, little-endian 32-bit fields, each on a 16-byte boundary (the bytes
// between fields are reserved: written as zero, ignored by the reader):
//   0 magic "VELM" | 16 version 2 | 32 face type | 48 CharaData (4736 bytes)
//   4800 expression count n | 4816 CharaRect (8 floats)
//   4864 + 528 e: ExprData of expression e (520 bytes, 8 reserved follow)
//   4864 + 528 n: layer count 0.   Total 4880 + 528 n bytes.
// Coordinates are normalised to the face texture, y upwards.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

class faceBinBase;

constexpr int kCharaSegments = 18;
constexpr int kCharaSegmentPoints = 32;
constexpr int kCharaTailFloats = 14;
constexpr int kExprEntries = 16;
constexpr int kExprValues = 7;
// Playback copies expressions into 128 slots: no record or text holds more.
constexpr int kMaxExpressions = 128;
// The expression that is stored disabled.
constexpr int kDisabledExpression = 4;

constexpr uint32_t kModelRecordVersion = 2;
constexpr size_t kModelRecordBaseSize = 4880;
constexpr size_t kModelRecordExprStride = 528;

struct CharaSegment {
  int count;
  float xy[kCharaSegmentPoints][2];
};

// Segments: 0-5 the feature parts after the make-over (0 outline, 1 eye of
// side 0, 2 eye of side 1, 3 mouth, 4 and 5 the eye outlines), 6-15 empty,
// 16 and 17 the eyelid lines of side 0 and 1 (22 points, then the eyelid
// values in point slots 24-26). Tail: eye centres (0-3), mouth centre (4,
// 5), chin box left, top, right, bottom (6-9), 128 and 128 (10, 11), iris
// radii of side 0 and 1 (12, 13).
struct CharaData {
  CharaSegment segments[kCharaSegments];
  float tail[kCharaTailFloats];
};

struct CharaRect {
  float v[8];
};

struct ExprEntry {
  int type;
  float v[kExprValues];
};

struct ExprData {
  float value;
  int enabled;
  ExprEntry entries[kExprEntries];
};

static_assert(sizeof(CharaSegment) == 260, "CharaSegment is 260 bytes");
static_assert(sizeof(CharaData) == 4736, "CharaData is 4736 bytes");
static_assert(sizeof(ExprData) == 520, "ExprData is 520 bytes");

// The chin box of one model build (normalised, from that build's chin
// mask). The build hands it with the parts of the same photo, so a box
// never outlives its build or reaches another photo.
struct ChinBox {
  float left, right, bottom, top;
};

// requires: parts holds 6 parts (8 with face type 0), counts within 0..32;
//           parts 4 and 5 hold 12 points each.
// ensures:  out := the character data of the record (see CharaData);
//           tail floats 10 and 11 are 128 with flag 0, 80 otherwise; floats
//           6-9 the chin box, clamped. A part without points gives a centre
//           of 0.
void readFaceCharaText(int flag, CharaData* out, int faceType, const CharaSegment* parts, const ChinBox& chin);

// ensures: 4880 + 528 count.
size_t modelRecordSize(int count);

// requires: 0 <= count <= kMaxExpressions; expressions holds count.
// ensures:  1 and *record := a new malloc'd record of *size bytes; 0 on a
//           refused count or a failed allocation.
int writeModelRecord(int faceType, const CharaData* chara, const CharaRect* rect,
                     const ExprData* expressions, int count, unsigned char** record,
                     unsigned* size);

// A parsed record; expressions malloc'd, released by releaseModelRecord.
struct ModelRecord {
  int faceType;
  CharaData chara;
  CharaRect rect;
  int count;
  ExprData* expressions;
};

// requires: bytes holds size bytes.
// ensures:  1 and out filled when the magic, the version, the count (within
//           0..kMaxExpressions), the size (at least 4880 + 528 n) and the
//           layer count (0) hold, and every segment count lies within
//           0..32; 0 (out untouched) otherwise.
int readModelRecord(const unsigned char* bytes, size_t size, ModelRecord* out);
void releaseModelRecord(ModelRecord* record);

// requires: parts as for readFaceCharaText; container not null.
// ensures:  1 and the container holds the record built from the parts, the
//           chin box and the expression text at exprPath; 0 (nothing
//           stored) when the text cannot be read or memory is short.
int buildModelRecord(const char* exprPath, int faceType, const CharaSegment* parts, const ChinBox& chin,
                     faceBinBase* container);

}  // namespace velmora
