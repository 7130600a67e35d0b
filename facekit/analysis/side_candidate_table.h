// The side-contour candidate table "yokoimg_bin": 4,096 bytes, 32 x 32
// little-endian words of 32 bits; bit c of word (a, b) (byte 4 (32 a + b) +
// c / 8, bit c % 8) marks the candidate curve (a, b, c) of the head model's
// side search. The trainer writes it from the jaw lines of the labelled
// faces; the analysis reads it once per analysis.
#pragma once

namespace velmora {

constexpr const char* kSideCandidateName = "yokoimg_bin";
constexpr int kSideCandidateBytes = 4096;
// The side lists hold the 256 best candidates: a table with fewer marked
// candidates would leave list entries that no curve fills.
constexpr int kMinSideCandidates = 256;

enum SideCandidateResult {
  kSideCandidateOk = 0,
  kSideCandidateMissing = -1,    // cannot be opened or written
  kSideCandidateMalformed = -2,  // not exactly 4,096 bytes, or under 256 candidates marked
};

// requires: path and table (kSideCandidateBytes bytes) not null.
// ensures:  kSideCandidateOk with table filled; otherwise table untouched.
int readSideCandidateTable(const char* path, unsigned char* table);

// requires: table holds kSideCandidateBytes bytes.
// ensures:  kSideCandidateOk with the file written (through a temporary file
//           renamed into place); kSideCandidateMalformed when fewer than
//           kMinSideCandidates are marked (nothing written).
int writeSideCandidateTable(const char* path, const unsigned char* table);

// Number of marked candidates of a table of kSideCandidateBytes bytes.
int countSideCandidates(const unsigned char* table);

// True when candidate (a, b, c), each 0..31, is marked.
inline bool sideCandidateMarked(const unsigned char* table, int a, int b, int c) {
  return (table[4 * (a * 32 + b) + c / 8] >> (c % 8)) & 1u;
}

}  // namespace velmora
