// Byte-level helpers shared by the kit's container readers and writers:
// little-endian words, the section table check of a header, and writing a
// file through a temporary file renamed into place.
#pragma once

#include <cstddef>
#include <cstdint>

namespace velmora {

inline uint32_t getLE32(const unsigned char* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void putLE32(unsigned char* p, uint32_t v) {
  p[0] = uint8_t(v), p[1] = uint8_t(v >> 8), p[2] = uint8_t(v >> 16), p[3] = uint8_t(v >> 24);
}

// One (offset, size) pair of a header; size 0 is an empty section.
struct SectionEntry {
  uint32_t offset;
  uint32_t size;
};

// ensures: null when every non-empty section lies within [headerBytes,
//          fileSize) and is at most maxSection bytes, and, with ordered,
//          the non-empty sections follow one another in table order
//          without overlapping; otherwise a short reason.
const char* checkSections(const SectionEntry* sections, int count, uint64_t headerBytes,
                          uint64_t fileSize, uint64_t maxSection, bool ordered);

// ensures: the file's size in bytes, or -1 when it cannot be told.
int64_t openFileSize(void* file);

// requires: file open for reading.
// ensures:  a new malloc'd buffer of size + extra bytes holding the size
//           bytes at offset (the extra bytes undefined); null when size is
//           0, memory is short, or the seek or read fails.
unsigned char* readFileSection(void* file, uint32_t offset, uint32_t size, uint32_t extra);

struct ByteSpan {
  const unsigned char* bytes;
  size_t size;
};

// requires: spans holds count spans (a span of size 0 may have null bytes).
// ensures:  true and path := the spans in order, written to path + ".tmp"
//           and renamed into place; false (path untouched, no temporary
//           left) when a write, the close or the rename fails.
bool writeFileAtomically(const char* path, const ByteSpan* spans, int count);

}  // namespace velmora
