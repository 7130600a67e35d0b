// Beard point files: "edpr12.txt" (text) and "hige_mesh.bin" (binary),
// formats in hige.h.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "facekit/playback/hige.h"
#include "facekit/playback/hige_files.h"

namespace velmora {

// Moves the six points between disk and a flat array of x0..x5 then y0..y5. The readers fill
// values only once the whole file has passed. The writers test every value before opening the
// file, so bad values leave an existing file intact, and a failed write removes the partial one.
int readHigePoints(const char* path, float values[kHigeValues]) {
  std::FILE* f = std::fopen(path, "r");
  if (!f) return -1;
  int count = 0;
  bool ok = std::fscanf(f, "%d", &count) == 1 && count == kHigePoints;
  float read[kHigeValues];
  // Pairs in the text are split over the two halves: point 2 goes to read[2] and read[8].
  for (int k = 0; ok && k < kHigePoints; ++k)
    ok = std::fscanf(f, "%f %f", &read[k], &read[kHigePoints + k]) == 2 && std::isfinite(read[k]) &&
         std::isfinite(read[kHigePoints + k]);
  std::fclose(f);
  if (!ok) return 0;
  for (int k = 0; k < kHigeValues; ++k) values[k] = read[k];
  return 1;
}

int readHigeMesh(const char* path, float values[kHigeValues]) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return -1;
  unsigned char raw[2 * kHigeValues];
  const bool ok = std::fread(raw, 1, sizeof raw, f) == sizeof raw;
  std::fclose(f);
  if (!ok) return 0;
  // Low byte first, whatever the host order: bytes 00 F8 give 0xF800, which is -2048 signed, so
  // -0.5.
  for (int k = 0; k < kHigeValues; ++k)
    values[k] = float(int16_t(uint16_t(raw[2 * k] | (raw[2 * k + 1] << 8)))) / kHigeMeshScale;
  return 1;
}

int writeHigeMesh(const char* path, const float values[kHigeValues]) {
  unsigned char raw[2 * kHigeValues];
  for (int k = 0; k < kHigeValues; ++k) {
    const float scaled = std::round(values[k] * kHigeMeshScale);
    // The negated test also rejects NaN. 8.0 scales to 32768 and fails.
    if (!(scaled >= -32768.0f && scaled <= 32767.0f)) return 0;
    const uint16_t word = uint16_t(int16_t(scaled));
    raw[2 * k] = uint8_t(word), raw[2 * k + 1] = uint8_t(word >> 8);
  }
  std::FILE* f = std::fopen(path, "wb");
  if (!f) return 0;
  bool ok = std::fwrite(raw, 1, sizeof raw, f) == sizeof raw;
  // Closing flushes buffered data, so it can fail after a good fwrite.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path);
  return ok ? 1 : 0;
}

int writeHigePoints(const char* path, const float values[kHigeValues]) {
  for (int k = 0; k < kHigeValues; ++k)
    if (!std::isfinite(values[k])) return 0;
  std::FILE* f = std::fopen(path, "w");
  if (!f) return 0;
  bool ok = std::fprintf(f, "%d\n", kHigePoints) > 0;
  // Nine significant digits restore a float exactly.
  for (int k = 0; ok && k < kHigePoints; ++k)
    ok = std::fprintf(f, "%.9g %.9g\n", values[k], values[kHigePoints + k]) > 0;
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::remove(path);
  return ok ? 1 : 0;
}

}  // namespace velmora
