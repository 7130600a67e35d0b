// TGA reader (format in tga_reader.h). Sizes are checked before allocation;
// size arithmetic is 64-bit.
#include "facekit/playback/tga_reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace velmora {
namespace {

// Reads a TGA file into a malloc'd pixel block in red-green-blue order. loadTgaImage parses and
// checks the header, skips to the pixels and hands the open file to the plain or the run-length
// reader. Both readers work on the image as one run of pixels, without regard to row ends. The
// image is filled in only after everything has succeeded, and its pixels then belong to the
// caller.
constexpr int kHeaderBytes = 18;

struct TgaHeader {
  int idLength, colourMapType, type, mapLength, mapEntryBits, width, height, bits;
};

TgaHeader parseHeader(const unsigned char h[kHeaderBytes]) {
  TgaHeader t;
  t.idLength = h[0];
  t.colourMapType = h[1];
  t.type = h[2];
  // The low byte comes first: bytes 0 and 1 give 256.
  t.mapLength = h[5] | (h[6] << 8);
  t.mapEntryBits = h[7];
  t.width = h[12] | (h[13] << 8);
  t.height = h[14] | (h[15] << 8);
  t.bits = h[16];
  return t;
}

// Grey pixels are left alone, and a fourth byte (alpha) keeps its place.
void swapRedBlue(unsigned char* pixel, int bytes) {
  if (bytes >= 3) std::swap(pixel[0], pixel[2]);
}

bool readUncompressed(std::FILE* f, unsigned char* pixels, uint64_t count, int bytes) {
  // Reads whole pixels as elements, so a file that ends inside a pixel gives a smaller count and
  // fails.
  if (std::fread(pixels, size_t(bytes), size_t(count), f) != size_t(count)) return false;
  for (uint64_t k = 0; k < count; ++k) swapRedBlue(pixels + k * unsigned(bytes), bytes);
  return true;
}

bool readRunLength(std::FILE* f, unsigned char* pixels, uint64_t count, int bytes) {
  uint64_t filled = 0;
  unsigned char pixel[4];
  while (filled < count) {
    const int h = std::fgetc(f);
    if (h == EOF) return false;
    // For example, h = 130 repeats one pixel 3 times, and h = 2 is followed by 3 separate pixels.
    const uint64_t n = h >= 128 ? uint64_t(h - 127) : uint64_t(h + 1);
    // Tested before anything is stored, so a packet cannot write past the block of count pixels.
    if (filled + n > count) return false;
    if (h >= 128) {
      if (std::fread(pixel, size_t(bytes), 1, f) != 1) return false;
      swapRedBlue(pixel, bytes);
      for (uint64_t k = 0; k < n; ++k) std::memcpy(pixels + (filled + k) * unsigned(bytes), pixel, size_t(bytes));
    } else if (!readUncompressed(f, pixels + filled * unsigned(bytes), n, bytes)) {
      return false;
    }
    filled += n;
  }
  return true;
}

GLenum formatOf(int bits) {
  return bits == 8 ? GL_LUMINANCE : bits == 24 ? GL_RGB : GL_RGBA;
}

bool depthAccepted(int type, int bits) {
  switch (type) {
    case 2: return bits == 24 || bits == 32;
    case 3: return bits == 8;
    case 10:
    case 11: return bits == 8 || bits == 24 || bits == 32;
    default: return false;
  }
}

}  // namespace

int loadTgaImage(const char* path, vleImage* image) {
  std::FILE* f = path ? std::fopen(path, "rb") : nullptr;
  if (!f) return 0;
  unsigned char raw[kHeaderBytes];
  const bool headerRead = std::fread(raw, 1, sizeof raw, f) == sizeof raw;
  const TgaHeader t = parseHeader(raw);
  // Entry bits round up to whole bytes: 256 entries of 15 bits take 512 bytes.
  const int64_t skip = headerRead ? t.idLength + (t.colourMapType ? int64_t(t.mapLength) * ((t.mapEntryBits + 7) / 8) : 0) : 0;
  if (!headerRead || !depthAccepted(t.type, t.bits) || t.width == 0 || t.height == 0 ||
      t.width > kMaxImageSide || t.height > kMaxImageSide || std::fseek(f, long(skip), SEEK_CUR) != 0) {
    std::fclose(f);
    return 0;
  }
  const int bytes = t.bits / 8;
  const uint64_t count = uint64_t(t.width) * uint64_t(t.height);
  // The side limit keeps this at 4096 * 4096 * 4 bytes, or 64 MiB, at most.
  unsigned char* pixels = static_cast<unsigned char*>(std::malloc(size_t(count * unsigned(bytes))));
  bool ok = pixels != nullptr;
  if (ok) ok = t.type >= 10 ? readRunLength(f, pixels, count, bytes) : readUncompressed(f, pixels, count, bytes);
  std::fclose(f);
  if (!ok) {
    std::free(pixels);
    return 0;
  }
  image->pixels = pixels;
  image->bitsPerPixel = t.bits;
  image->width = t.width;
  image->height = t.height;
  image->format = formatOf(t.bits);
  return 1;
}

}  // namespace velmora
