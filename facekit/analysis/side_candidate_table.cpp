// Reader and writer of the side-contour candidate table (format in the
// header).
#include "facekit/analysis/side_candidate_table.h"

#include <cstdio>
#include <cstring>

#include "facekit/analysis/replace_file.h"

namespace velmora {

int countSideCandidates(const unsigned char* table) {
  int n = 0;
  for (int i = 0; i < kSideCandidateBytes; ++i)
    for (int bit = 0; bit < 8; ++bit) n += (table[i] >> bit) & 1;
  return n;
}

int readSideCandidateTable(const char* path, unsigned char* table) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return kSideCandidateMissing;
  // The spare byte exposes an oversized file: a 5,000-byte file yields got == 4097 and is refused,
  // without a separate query for its size.
  unsigned char bytes[kSideCandidateBytes + 1];
  const size_t got = std::fread(bytes, 1, sizeof bytes, f);
  std::fclose(f);
  // The size test must come first: after a short read the tail of bytes is uninitialised, and ||
  // keeps it from being counted. Copying only after both tests leaves the caller's table unchanged
  // on refusal.
  if (got != size_t(kSideCandidateBytes) || countSideCandidates(bytes) < kMinSideCandidates)
    return kSideCandidateMalformed;
  std::memcpy(table, bytes, kSideCandidateBytes);
  return kSideCandidateOk;
}

int writeSideCandidateTable(const char* path, const unsigned char* table) {
  if (countSideCandidates(table) < kMinSideCandidates) return kSideCandidateMalformed;
  return replaceFileContents(path, table, kSideCandidateBytes) ? kSideCandidateOk : kSideCandidateMissing;
}

}  // namespace velmora
