// The side-contour candidate table ("yokoimg_bin"): what the reader takes
// marks enough candidates; a refusal leaves the table untouched.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "facekit/analysis/side_candidate_table.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input::write(data, size);
  if (!path) return 0;
  unsigned char table[velmora::kSideCandidateBytes];
  std::memset(table, 0xA5, sizeof table);
  if (velmora::readSideCandidateTable(path, table) == velmora::kSideCandidateOk) {
    if (size != sizeof table || std::memcmp(table, data, sizeof table) != 0 ||
        velmora::countSideCandidates(table) < velmora::kMinSideCandidates)
      std::abort();
  } else {
    for (unsigned char b : table) {
      if (b != 0xA5) std::abort();
    }
  }
  return 0;
}
