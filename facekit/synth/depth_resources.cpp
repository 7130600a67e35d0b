// Depth resources of the resource directory (depth_resources.h): read
// whole, sizes checked, held until released.
#include "facekit/synth/depth_resources.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "facekit/synth/container_io.h"
#include "facekit/synth/png_rows.h"

namespace velmora {
namespace {

// Loads two grey images and a table of 16-bit values from a directory, holds them in one
// process-wide set, and writes both kinds of file. The set is all or nothing: prepareZmap fills it
// in order and empties it on a failure. The pointer from zmapValues belongs to the set and is void
// after releaseZmap or another prepareZmap.
struct DepthResources {
  unsigned char* zm = nullptr;
  unsigned char* zm2 = nullptr;
  int* zmap = nullptr;
};
DepthResources g_depth;

// Largest PNG file read for a depth image.
constexpr long kMaxDepthFile = long(16) << 20;

// The size is bounded before it is narrowed to 32 bits. *size stays unset when the open fails, so
// callers look at the result first.
unsigned char* readWhole(const std::string& path, long* size) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  const int64_t n = openFileSize(f);
  unsigned char* bytes = n > 0 && n <= kMaxDepthFile
                             ? readFileSection(f, 0, uint32_t(n), 0)
                             : nullptr;
  std::fclose(f);
  *size = long(n);
  return bytes;
}

unsigned char* readGrey(const std::string& path) {
  long size = 0;
  unsigned char* png = readWhole(path, &size);
  if (!png) return nullptr;
  unsigned char* grey = nullptr;
  unsigned w = 0, h = 0;
  const unsigned code = decodePngBottomUp(png, size_t(size), kPngGrey, &grey, &w, &h);
  std::free(png);
  return code == 0 ? grey : nullptr;
}

int* readZmap(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return nullptr;
  unsigned char raw[kZmapBytes];
  const bool whole = std::fread(raw, 1, sizeof raw, f) == sizeof raw;
  std::fclose(f);
  int* values = whole ? static_cast<int*>(std::malloc(sizeof(int) * kZmapValues)) : nullptr;
  if (!values) return nullptr;
  for (int k = 0; k < kZmapValues; ++k)
    values[k] = int16_t(uint16_t(raw[4 + 2 * k]) << 8 | raw[5 + 2 * k]);
  return values;
}

}  // namespace

int prepareZmap(const char* dir) {
  releaseZmap();
  if (!dir) return 0;
  const std::string base = std::string(dir) + "/";
  // Each load runs only if the one before succeeded, so a non-null zmap proves all three are
  // there.
  g_depth.zm = readGrey(base + "zm_data");
  g_depth.zm2 = g_depth.zm ? readGrey(base + "zm2_data") : nullptr;
  g_depth.zmap = g_depth.zm2 ? readZmap(base + "zmap_data") : nullptr;
  if (g_depth.zmap) return 1;
  releaseZmap();
  return 0;
}

void releaseZmap() {
  std::free(g_depth.zm);
  std::free(g_depth.zm2);
  std::free(g_depth.zmap);
  // Cleared pointers make a second release harmless.
  g_depth = DepthResources{};
}

const int* zmapValues() { return g_depth.zmap; }

int writeDepthImage(const char* path, const unsigned char* grey, unsigned w, unsigned h) {
  unsigned char* png = nullptr;
  size_t size = 0;
  if (encodePngBottomUp(grey, w, h, kPngGrey, &png, &size) != 0) return 0;
  const ByteSpan span{png, size};
  const bool ok = writeFileAtomically(path, &span, 1);
  std::free(png);
  return ok ? 1 : 0;
}

int writeZmapData(const char* path, const int16_t values[kZmapValues]) {
  unsigned char raw[kZmapBytes] = {};
  // Mirrors the layout readZmap expects; the first 4 bytes stay 0, and readZmap does not look at
  // them.
  for (int k = 0; k < kZmapValues; ++k) {
    raw[4 + 2 * k] = uint8_t(uint16_t(values[k]) >> 8);
    raw[5 + 2 * k] = uint8_t(values[k]);
  }
  const ByteSpan span{raw, sizeof raw};
  return writeFileAtomically(path, &span, 1) ? 1 : 0;
}

}  // namespace velmora
