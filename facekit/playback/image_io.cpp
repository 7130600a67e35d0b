// Playback image reading (PNG through the kit's PNG rows, TGA through
// tga_reader), texture creation and the common-parts directory.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "facekit/playback/render_context.h"
#include "facekit/playback/texture.h"
#include "facekit/playback/tga_reader.h"
#include "facekit/synth/png_rows.h"
#include "platform/gl/gl_check.h"

namespace velmora {
namespace {

// Turns image files into pixel buffers and GL textures. readImageFile picks the TGA or PNG reader
// by extension. loadMap stops there and hands the buffer to its caller, while loadTexture goes on
// to expand 8-bit images to RGBA and upload through createTexture. Pixel buffers come from malloc
// and have one owner at a time, so each path either passes them on or frees them.
constexpr int kPngProbeBytes = 33;
// The 8-byte signature, 8 bytes of chunk length and type, and 9 bytes of width, height and bit
// depth come before the colour type.
constexpr int kPngColourTypeAt = 25;
// A PNG of a 4096 x 4096 RGBA picture stays far below this.
constexpr long kMaxPngFile = 96L << 20;

char g_commonPartsDir[kMaxPathLength + 1] = "";

// A power of two shares no bit with its predecessor: 64 & 63 is 0, but 96 & 95 is 64. The sign
// test keeps out 0, which would pass.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The whole file, when its size lies in 1..kMaxPngFile.
unsigned char* readWholeFile(const char* path, size_t* size) {
  std::FILE* f = std::fopen(path, "rb");
  if (!f) return nullptr;
  unsigned char* bytes = nullptr;
  // Stays -1 when seeking fails, so the size test below rejects it. The size handed back means
  // something only with a non-null result.
  long n = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) n = std::ftell(f);
  if (n > 0 && n <= kMaxPngFile && std::fseek(f, 0, SEEK_SET) == 0) {
    bytes = static_cast<unsigned char*>(std::malloc(size_t(n)));
    if (bytes && std::fread(bytes, 1, size_t(n), f) != size_t(n)) {
      std::free(bytes);
      bytes = nullptr;
    }
  }
  std::fclose(f);
  *size = size_t(n);
  return bytes;
}

int readPng(const char* path, vleImage* image) {
  size_t size = 0;
  unsigned char* png = readWholeFile(path, &size);
  if (!png) return 0;
  int channels = 0;
  GLenum format = 0;
  // The length is tested before byte 25 is read. Colour types other than 0, 2 and 6 leave channels
  // at 0, and the decoder is then not called.
  if (size >= size_t(kPngProbeBytes)) {
    switch (png[kPngColourTypeAt]) {
      case 0: channels = kPngGrey, format = GL_LUMINANCE; break;
      case 2: channels = kPngRgb, format = GL_RGB; break;
      case 6: channels = kPngRgba, format = GL_RGBA; break;
      default: break;
    }
  }
  unsigned char* pixels = nullptr;
  unsigned w = 0, h = 0;
  const bool ok = channels && decodePngBottomUp(png, size, channels, &pixels, &w, &h) == 0;
  // The compressed bytes are freed whether or not decoding worked; image is filled in only on
  // success.
  std::free(png);
  if (!ok) return 0;
  image->pixels = pixels;
  image->bitsPerPixel = 8 * channels;
  image->width = int(w);
  image->height = int(h);
  image->format = format;
  return 1;
}

// Uploads with alignment 1 and the binding of unit 0 put back afterwards.
GLuint uploadTexture(const vleImage& image) {
  GLint previousTexture = 0, previousAlignment = 4, previousUnit = GL_TEXTURE0;
  // The unit is read first because the 2D binding queried below belongs to whichever unit is
  // active.
  glGetIntegerv(GL_ACTIVE_TEXTURE, &previousUnit);
  QD_GL(glActiveTexture(GL_TEXTURE0));
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &previousAlignment);
  GLuint name = 0;
  QD_GL(glGenTextures(1, &name));
  QD_GL(glBindTexture(GL_TEXTURE_2D, name));
  // Rows are tightly packed. A 5-pixel RGB row is 15 bytes, and the default alignment of 4 would
  // make GL step 16.
  QD_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 1));
  QD_GL(glTexImage2D(GL_TEXTURE_2D, 0, GLint(image.format), image.width, image.height, 0, image.format,
                     GL_UNSIGNED_BYTE, image.pixels));
  // OpenGL ES 2 has no mipmaps for other sizes, so those get plain linear filtering; a mipmap
  // filter would leave the texture incomplete.
  const bool mipmapped = isPowerOfTwo(image.width) && isPowerOfTwo(image.height);
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, mipmapped ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR));
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR));
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
  if (mipmapped) QD_GL(glGenerateMipmap(GL_TEXTURE_2D));
  QD_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, previousAlignment));
  // The old binding goes back while unit 0 is still active, and only then is the unit switched.
  QD_GL(glBindTexture(GL_TEXTURE_2D, GLuint(previousTexture)));
  QD_GL(glActiveTexture(GLenum(previousUnit)));
  return name;
}

// An 8-bit image as RGBA (grey, grey, grey, value); false when short of memory.
bool expandGrey(vleImage* image, int grey) {
  const size_t n = size_t(image->width) * size_t(image->height);
  unsigned char* rgba = static_cast<unsigned char*>(std::malloc(n * 4));
  if (!rgba) return false;
  for (size_t k = 0; k < n; ++k) {
    rgba[4 * k] = rgba[4 * k + 1] = rgba[4 * k + 2] = static_cast<unsigned char>(grey);
    // The image value becomes opacity: 200 with grey 0 gives (0, 0, 0, 200).
    rgba[4 * k + 3] = image->pixels[k];
  }
  // The old pixels go only after the new buffer is filled; on failure the image is unchanged and
  // still the caller's to release.
  std::free(image->pixels);
  image->pixels = rgba;
  image->bitsPerPixel = 32;
  image->format = GL_RGBA;
  return true;
}

}  // namespace

int vlJoinPath(char out[kMaxPathLength + 1], const char* dir, const char* name) {
  if (!name) return 0;
  const int n = dir ? std::snprintf(out, kMaxPathLength + 1, "%s/%s", dir, name)
                    : std::snprintf(out, kMaxPathLength + 1, "%s", name);
  // snprintf returns the length it needed, so a path cut short is reported as 0.
  return n >= 0 && n <= kMaxPathLength ? 1 : 0;
}

int readImageFile(const char* path, vleImage* image) {
  if (!path || std::strlen(path) < 2) return 0;
  // The search starts at the second character, so a leading dot does not count as an extension:
  // ".tga" is refused.
  const char* dot = std::strrchr(path + 1, '.');
  if (!dot) return 0;
  // The match is case-sensitive, and every other extension goes to the PNG reader.
  if (std::strcmp(dot + 1, "tga") == 0) return loadTgaImage(path, image);
  return readPng(path, image);
}

void releaseImage(vleImage* image) {
  std::free(image->pixels);
  // Clearing the pointer makes a second release harmless.
  image->pixels = nullptr;
}

int loadMap(const char* path, unsigned char** pixels, int* width, int* height) {
  vleImage image{};
  if (!readImageFile(path, &image)) {
    vlSetError(kVlErrFile);
    return 0;
  }
  *pixels = image.pixels;
  *width = image.width;
  *height = image.height;
  return 1;
}

int loadTexture(const char* dir, const char* name, int grey, vlTexture** handle) {
  char path[kMaxPathLength + 1];
  vleImage image{};
  if (!vlJoinPath(path, dir, name) || !readImageFile(path, &image)) {
    vlSetError(kVlErrFile);
    return 0;
  }
  if (image.bitsPerPixel == 8 && !expandGrey(&image, grey)) {
    releaseImage(&image);
    vlSetError(kVlErrMemory);
    return 0;
  }
  // createTexture frees the pixels on success and on failure alike, so nothing is released here.
  return createTexture(&image, handle, 1);
}

int createTexture(vleImage* image, vlTexture** handle, int freePixels) {
  vlTexture* t = static_cast<vlTexture*>(std::calloc(1, sizeof(vlTexture)));
  // The GL texture is made only once its record exists, so a memory failure leaves no texture name
  // without an owner.
  if (t) t->name = uploadTexture(*image);
  if (freePixels) releaseImage(image);
  if (!t) {
    vlSetError(kVlErrMemory);
    return 0;
  }
  *handle = t;
  return 1;
}

void closeTexture(vlTexture* handle) {
  if (!handle) return;
  if (handle->name) glDeleteTextures(1, &handle->name);
  std::free(handle);
}

int vluSetCommonPartsDir(const char* dir) {
  // A path that is too long leaves the previous directory in force.
  if (!dir || std::strlen(dir) > size_t(kMaxPathLength)) return 0;
  std::memcpy(g_commonPartsDir, dir, std::strlen(dir) + 1);
  return 1;
}

const char* vluCommonPartsDir() { return g_commonPartsDir; }

}  // namespace velmora
