// The depth resources of the resource directory: an input that begins as a
// PNG is both depth images ("zm_data", "zm2_data") beside a valid value
// table; any other input is the value table ("zmap_data") beside valid
// images. What is held is released again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "facekit/synth/depth_resources.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    const std::string d = fuzz_input::path() + ".d";
    mkdir(d.c_str(), 0700);
    return d;
  }();
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const bool png = size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
  bool ok = true;
  if (png) {
    const int16_t values[velmora::kZmapValues] = {};
    ok = fuzz_input::writeTo(dir + "/zm_data", data, size) && fuzz_input::writeTo(dir + "/zm2_data", data, size) &&
         velmora::writeZmapData((dir + "/zmap_data").c_str(), values) == 1;
  } else {
    const unsigned char grey[4] = {0, 64, 128, 255};
    ok = velmora::writeDepthImage((dir + "/zm_data").c_str(), grey, 2, 2) == 1 &&
         velmora::writeDepthImage((dir + "/zm2_data").c_str(), grey, 2, 2) == 1 &&
         fuzz_input::writeTo(dir + "/zmap_data", data, size);
  }
  if (!ok) return 0;
  if (velmora::prepareZmap(dir.c_str()) == 1) {
    const int* values = velmora::zmapValues();
    if (!values) std::abort();
    volatile int last = values[velmora::kZmapValues - 1];
    (void)last;
  } else if (velmora::zmapValues()) {
    std::abort();
  }
  velmora::releaseZmap();
  return 0;
}
