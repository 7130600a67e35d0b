// Decoded pictures and the one PNG reader and writer of the engine.
//
// Pixels are 8 bits a channel, rows from the top, tightly packed. The reader
// keeps three channels for a PNG without any alpha (no alpha channel and no
// transparency chunk) and gives four otherwise; alpha is straight unless
// the caller asks for it premultiplied (each colour channel c becomes
// (c * alpha + 127) / 255, a clear pixel all zeros). Sizes are checked
// before anything is allocated.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The largest picture side and pixel count the engine takes in.
constexpr uint32_t kMaxImageSide = 8192;
constexpr uint64_t kMaxImagePixels = 8192ull * 8192ull;

struct Image {
  int width = 0;
  int height = 0;
  int channels = 0;  // 3 (RGB) or 4 (RGBA)
  std::vector<uint8_t> pixels;

  uint64_t rowBytes() const { return static_cast<uint64_t>(width) * static_cast<uint64_t>(channels); }
};

enum class Alpha { Straight, Premultiplied };

// Decodes a PNG held in memory. False with a reason (and *image untouched)
// for a broken file or a picture that is empty or too large.
bool decodePng(const std::string& bytes, Image* image, std::string* error, Alpha alpha = Alpha::Straight);
// Reads and decodes a PNG file by name or path through the file utilities.
bool readPngFile(const std::string& nameOrPath, Image* image, std::string* error,
                 Alpha alpha = Alpha::Straight);

// Premultiplies straight RGBA pixels in place (as above); true when every
// pixel is opaque. Three-channel pictures are opaque and left as they are.
bool premultiplyAlpha(Image* image);

// Encodes 8-bit RGB or RGBA rows (from the top) as a PNG file at a full
// path, written atomically. False with a reason when the picture is
// inconsistent or the file cannot be written.
bool writePngFile(const std::string& path, const Image& image, std::string* error);

}  // namespace engine
