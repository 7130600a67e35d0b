// The depth content and file helpers (kit_files.h).
#include "tools/templates/kit_files.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "facekit/synth/depth_resources.h"
#include "facekit/synth/png_rows.h"

namespace velmora {
namespace templates {

// Computes the head depth as bytes and as 16-bit values, and writes files by way of a temporary
// name. headDepth feeds zmapOf, while writePng encodes pixels in memory and hands the result to
// writeFileAtomically.
static_assert(kDepthSide * kDepthSide == kZmapValues, "the zmap holds one value a depth pixel");

bool writeFileAtomically(const std::string& path, const unsigned char* bytes, size_t size) {
  const std::string temporary = path + ".tmp";
  std::FILE* f = std::fopen(temporary.c_str(), "wb");
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(bytes, 1, size, f) == size;
  // fclose stands first so that the file is closed even after a failed write, and its own failure
  // counts, since buffered bytes may only reach the disk here.
  ok = std::fclose(f) == 0 && ok;
  if (ok) ok = std::rename(temporary.c_str(), path.c_str()) == 0;
  if (!ok) std::remove(temporary.c_str());
  return ok;
}

std::vector<unsigned char> headDepth() {
  std::vector<unsigned char> d(size_t(kDepthSide) * kDepthSide);
  for (int y = 0; y < kDepthSide; ++y)
    for (int x = 0; x < kDepthSide; ++x) {
      const float u = (x + 0.5f) / kDepthSide - 0.5f, v = (y + 0.5f) / kDepthSide - 0.48f;
      const float r2 = (u / 0.36f) * (u / 0.36f) + (v / 0.44f) * (v / 0.44f);
      const float dome = r2 < 1 ? std::sqrt(1 - r2) : 0.0f;
      const float nose = std::exp(-(u * u + (v - 0.06f) * (v - 0.06f)) / (2 * 0.04f * 0.04f));
      // The sum peaks below 128 + 90 + 12 = 230 and fits a byte. Outside the ellipse dome is 0,
      // which cancels the nose too and leaves 128.
      d[size_t(y) * kDepthSide + x] = static_cast<unsigned char>(128 + 90 * dome + 12 * nose * dome);
    }
  return d;
}

bool writePng(const std::string& path, const std::vector<unsigned char>& bottomUp, unsigned w,
              unsigned h, int channels) {
  if (bottomUp.size() != size_t(w) * h * channels) return false;
  unsigned char* png = nullptr;
  size_t size = 0;
  if (encodePngBottomUp(bottomUp.data(), w, h, channels, &png, &size)) return false;
  const bool ok = writeFileAtomically(path, png, size);
  std::free(png);
  return ok;
}

std::vector<int16_t> zmapOf(const std::vector<unsigned char>& depth) {
  std::vector<int16_t> values(depth.size());
  // Byte 0 gives -8192, 128 gives 0 and 255 gives 8128, all within int16_t.
  for (size_t k = 0; k < depth.size(); ++k) values[k] = int16_t(int(depth[k]) * 64 - 8192);
  return values;
}

}  // namespace templates
}  // namespace velmora
