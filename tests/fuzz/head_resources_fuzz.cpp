// The head outline model's resources: the input as the head template text
// and as the jaw map image. A read either fills its output whole or leaves
// it as it was.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "facekit/analysis/head_resources.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input::write(data, size);
  if (!path) return 0;
  float gauge[velmora::kHeadTemplateLines];
  for (float& g : gauge) g = -7.f;
  if (velmora::readHeadTemplateFile(path, gauge) != velmora::kHeadResourceOk) {
    for (float g : gauge) {
      if (g != -7.f) std::abort();
    }
  }
  unsigned char map[velmora::kJawMapSide * velmora::kJawMapSide];
  std::memset(map, 0xA5, sizeof map);
  velmora::readJawMap(path, map);
  return 0;
}
