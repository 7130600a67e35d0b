// The depth resources of the resource directory: an input that begins as a
// PNG is both depth images ("zm_data", "zm2_data") beside a valid value
// table; any other input is the value table ("zmap_data") beside valid
// images. What is held is released again; the fixed files are written once
// per process.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "facekit/synth/depth_resources.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

// Two folders per process, each with its fixed files written once: "png"
// holds a valid value table and takes the input as both images, "table"
// holds valid images and takes the input as the value table.
struct Folders {
  std::string png, table;
  bool ok = false;
};

const Folders& folders() {
  static const Folders made = [] {
    Folders f;
    f.png = fuzz_input::path() + ".d";
    f.table = f.png + "/table";
    mkdir(f.png.c_str(), 0700);
    mkdir(f.table.c_str(), 0700);
    const int16_t values[velmora::kZmapValues] = {};
    const unsigned char grey[4] = {0, 64, 128, 255};
    f.ok = velmora::writeZmapData((f.png + "/zmap_data").c_str(), values) == 1 &&
           velmora::writeDepthImage((f.table + "/zm_data").c_str(), grey, 2, 2) == 1 &&
           velmora::writeDepthImage((f.table + "/zm2_data").c_str(), grey, 2, 2) == 1;
    return f;
  }();
  return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Folders& f = folders();
  if (!f.ok) std::abort();
  static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  const bool png = size >= 8 && std::memcmp(data, kPngSignature, 8) == 0;
  const std::string& dir = png ? f.png : f.table;
  const bool ok = png ? fuzz_input::writeTo(dir + "/zm_data", data, size) && fuzz_input::writeTo(dir + "/zm2_data", data, size)
                      : fuzz_input::writeTo(dir + "/zmap_data", data, size);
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
