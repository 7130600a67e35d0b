// The face model container file: any bytes opened as a container, then
// every section read and every image and map decoded.
#include <cstdint>
#include <cstdlib>

#include "facekit/synth/face_bin.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz_input::write(data, size);
  if (!path) return 0;
  velmora::faceBin container;
  if (container.openFile(path) != 0) return 0;
  unsigned char* bytes = nullptr;
  unsigned recordSize = 0;
  if (container.getVLB(&bytes, &recordSize) == 0) std::free(bytes);
  for (int id = 0; id < velmora::kFaceImages; ++id) {
    unsigned char* pixels = nullptr;
    unsigned w = 0, h = 0;
    if (container.getImage(id, &pixels, &w, &h) == 0) std::free(pixels);
  }
  for (int id = 0; id < velmora::kFaceMaps; ++id) {
    unsigned char* pixels = nullptr;
    unsigned w = 0, h = 0;
    if (container.getMap(id, &pixels, &w, &h) == 0) std::free(pixels);
  }
  unsigned info[velmora::kInfoWords];
  container.getInfo(info);
  return 0;
}
