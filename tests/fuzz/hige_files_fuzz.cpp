// The beard item's point files: the input read as the text points
// ("edpr12.txt") and as the binary mesh ("hige_mesh.bin"). A read fills the
// values whole with finite numbers or leaves them untouched.
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "facekit/playback/hige_files.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

void check(int got, const float values[velmora::kHigeValues]) {
  for (int k = 0; k < velmora::kHigeValues; ++k) {
    if (got == 1 ? !std::isfinite(values[k]) : values[k] != -7.f) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input::write(data, size);
  if (!path) return 0;
  float values[velmora::kHigeValues];
  for (float& v : values) v = -7.f;
  check(velmora::readHigePoints(path, values), values);
  for (float& v : values) v = -7.f;
  check(velmora::readHigeMesh(path, values), values);
  return 0;
}
