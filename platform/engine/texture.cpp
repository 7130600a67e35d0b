/*
 * Holds pictures as CPU pixels and moves them to OpenGL ES on the first bind. A zero name_ means
 * that no GL texture exists: bind then calls upload, which creates it from the kept pixels, from
 * the file at path_, or as empty storage for a render target. Filter and mipmap settings made
 * earlier are only recorded, and upload applies them. invalidateAll zeroes the names, so each
 * texture is rebuilt when next bound. Opacity is worked out from the decoded pixels, because file
 * textures drop theirs after upload.
 */
#include "platform/engine/texture.h"

#include <GLES2/gl2ext.h>

#include <algorithm>
#include <set>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>  // the opacity mask four pixels at a time
#endif

#include "platform/android/log.h"
#include "platform/gl/gl_check.h"

namespace engine {

namespace {

const char kTag[] = "Texture";

// Every live texture, for invalidateAll (main thread only).
std::set<Texture2D*>& liveTextures() {
  // Never deleted, so a texture destroyed while the process exits can still remove itself.
  static std::set<Texture2D*>* textures = new std::set<Texture2D*>();
  return *textures;
}

// The largest alignment (8, 4, 2, 1) that divides the row length.
GLint unpackAlignmentFor(uint64_t rowBytes) {
  // GL pads each source row to this alignment. A 5-pixel RGB row is 15 bytes and gives 1; with 4,
  // GL would step 16 bytes a row and skew the picture.
  if (rowBytes % 8 == 0) return 8;
  if (rowBytes % 4 == 0) return 4;
  if (rowBytes % 2 == 0) return 2;
  return 1;
}

}  // namespace

bool isPowerOfTwo(int n) { return n > 0 && (n & (n - 1)) == 0; }

Texture2D* Texture2D::createWithFile(const std::string& path, std::string* error) {
  Image image;
  if (!readPngFile(path, &image, error, Alpha::Premultiplied)) return nullptr;
  OpacityMask mask = opacityMaskOf(image);
  return createWithDecodedFile(path, std::move(image), std::move(mask));
}

// The mask is taken as given, so it must come from opacityMaskOf on this same picture. The path is
// kept for reading the pixels again in upload.
Texture2D* Texture2D::createWithDecodedFile(const std::string& path, Image image, OpacityMask mask) {
  auto* texture = new Texture2D();
  texture->path_ = path;
  texture->setFilePixels(std::move(image), std::move(mask));
  texture->autorelease();
  return texture;
}

Texture2D* Texture2D::createWithImage(Image image, bool premultiplied) {
  // upload hands GL a bare pointer, so the byte count must match the dimensions, or GL would read
  // past the buffer.
  if ((image.channels != 3 && image.channels != 4) || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != image.rowBytes() * static_cast<uint64_t>(image.height)) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "inconsistent picture %dx%dx%d", image.width, image.height,
                      image.channels);
    return nullptr;
  }
  auto* texture = new Texture2D();
  texture->setPixels(std::move(image), premultiplied);
  texture->autorelease();
  return texture;
}

Texture2D* Texture2D::createRenderTarget(int width, int height, GLenum layout) {
  // The signs are tested first, so the casts to unsigned see only positive values.
  if (width <= 0 || height <= 0 || static_cast<uint32_t>(width) > kMaxImageSide ||
      static_cast<uint32_t>(height) > kMaxImageSide) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "render target %dx%d out of range", width, height);
    return nullptr;
  }
  if (layout != GL_RGBA && layout != GL_BGRA_EXT) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "render target layout 0x%04x unknown", layout);
    return nullptr;
  }
  // Only the description is set here; GL storage is created on the first bind.
  auto* texture = new Texture2D();
  texture->width_ = width;
  texture->height_ = height;
  texture->channels_ = 4;
  texture->renderTarget_ = true;
  texture->targetLayout_ = layout;
  texture->autorelease();
  return texture;
}

Texture2D::Texture2D() {
  static uint64_t lastSerial = 0;
  // Serials start at 1 and are not reused, unlike object addresses and GL names.
  serial_ = ++lastSerial;
  liveTextures().insert(this);
}

Texture2D::~Texture2D() {
  liveTextures().erase(this);
  // The name is zero before the first upload and after invalidate, and then there is nothing to
  // delete.
  if (name_) glDeleteTextures(1, &name_);
}

void Texture2D::setPixels(Image&& image, bool premultiplied) {
  width_ = image.width;
  height_ = image.height;
  channels_ = image.channels;
  if (!premultiplied) {
    opaque_ = premultiplyAlpha(&image);
  } else {
    // Premultiplied already: only whether every pixel is opaque, which the
    // first translucent pixel settles.
    opaque_ = true;
    // Index 3 is the first alpha byte of RGBA pixels. Three-channel pictures skip the loop and
    // stay opaque.
    for (size_t i = 3; channels_ == 4 && i < image.pixels.size(); i += 4) {
      if (image.pixels[i] != 255) {
        opaque_ = false;
        break;
      }
    }
  }
  pixels_ = std::move(image.pixels);
}

void Texture2D::setFilePixels(Image&& image, OpacityMask&& mask) {
  width_ = image.width;
  height_ = image.height;
  channels_ = image.channels;
  opaque_ = mask.opaque;
  mask_ = std::move(mask);
  pixels_ = std::move(image.pixels);
}

// Keeps one bit per pixel, set where alpha is 255: pixel x of a row is bit x % 64 of word x / 64.
// Three-channel pictures need no bits, and a four-channel picture of inconsistent size counts as
// not opaque.
OpacityMask opacityMaskOf(const Image& image) {
  OpacityMask mask;
  mask.opaque = true;
  if (image.channels != 4 || image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != image.rowBytes() * static_cast<uint64_t>(image.height)) {
    mask.opaque = image.channels == 3;
    return mask;
  }
  const size_t w = static_cast<size_t>(image.width), h = static_cast<size_t>(image.height);
  mask.words = (w + 63) / 64;
  mask.bits.assign(mask.words * h, 0);
  for (size_t y = 0; y < h; ++y) {
    const uint8_t* pixels = image.pixels.data() + y * w * 4;
    uint64_t* row = mask.bits.data() + y * mask.words;
    size_t x = 0;
#if defined(__SSE2__)
    // Four pixels at a time: alpha to the low byte of each 32-bit lane,
    // compared with 255, one bit a lane.
    const __m128i opaque = _mm_set1_epi32(255);
    for (; x + 4 <= w; x += 4) {
      const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + x * 4));
      const __m128i isOpaque = _mm_cmpeq_epi32(_mm_srli_epi32(four, 24), opaque);
      const auto bits = static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(isOpaque)));
      // x is a multiple of 4 here, so the shift is at most 60 and the four bits never straddle two
      // words.
      row[x / 64] |= bits << (x % 64);
    }
#endif
    // Finishes the pixels left over by the vector loop, or does the whole row where SSE2 is
    // absent.
    for (; x < w; ++x) row[x / 64] |= static_cast<uint64_t>(pixels[x * 4 + 3] == 255) << (x % 64);
    // The row's texels all set: full words, then the last word's bits.
    if (mask.opaque) {
      for (size_t word = 0; word < mask.words; ++word) {
        const size_t used = std::min<size_t>(64, w - word * 64);
        // Shifting by 64 is undefined, so full words are a separate case. A row of 100 pixels has
        // two words, the second using 36 bits.
        const uint64_t all = used == 64 ? ~0ull : (1ull << used) - 1;
        if (row[word] != all) {
          mask.opaque = false;
          break;
        }
      }
    }
  }
  if (mask.opaque) {
    mask.bits.clear();
    mask.words = 0;
  }
  return mask;
}

// The rectangle is half-open, x1 and y1 excluded; an empty one, or one reaching outside the
// texture, gives false.
bool Texture2D::isOpaqueIn(int x0, int y0, int x1, int y1) const {
  if (x0 < 0 || y0 < 0 || x1 > width_ || y1 > height_ || x0 >= x1 || y0 >= y1) return false;
  if (opaque_) return true;
  // Fully opaque pictures have no bits either, so opaque_ has to be tested first. Otherwise no
  // bits means nothing is known per pixel, and the answer is no.
  if (mask_.bits.empty()) return false;
  const size_t first = static_cast<size_t>(x0) / 64, last = static_cast<size_t>(x1 - 1) / 64;
  for (int y = y0; y < y1; ++y) {
    const uint64_t* row = mask_.bits.data() + static_cast<size_t>(y) * mask_.words;
    for (size_t word = first; word <= last; ++word) {
      uint64_t wanted = ~0ull;
      // For x from 60 to 70, word 0 must have bits 60 to 63 and word 1 its low 6 bits. When x1 is
      // a multiple of 64 the last word is wanted up to its top, and the test avoids a shift by 64.
      if (word == first) wanted &= ~0ull << (x0 % 64);
      if (word == last && x1 % 64 != 0) wanted &= ~0ull >> (64 - x1 % 64);
      if ((row[word] & wanted) != wanted) return false;
    }
  }
  return true;
}

bool Texture2D::generateMipmap() {
  // OpenGL ES 2 builds mipmaps only for power-of-two sizes.
  if (!isPowerOfTwo(width_) || !isPowerOfTwo(height_)) {
    android_log_print(ANDROID_LOG_WARN, kTag, "no mipmaps for %dx%d: not a power of two", width_, height_);
    return false;
  }
  mipmaps_ = true;
  ++revision_;
  // Before the first upload the flag is enough, as upload generates the levels itself.
  if (name_) {
    QD_GL(glBindTexture(GL_TEXTURE_2D, name_));
    QD_GL(glGenerateMipmap(GL_TEXTURE_2D));
    applyParameters();
  }
  return true;
}

void Texture2D::setAntiAliasTexParameters() {
  // Compared before the flag is overwritten, so the revision moves only when the filter really
  // changes.
  if (!antiAlias_) ++revision_;
  antiAlias_ = true;
  if (name_) {
    QD_GL(glBindTexture(GL_TEXTURE_2D, name_));
    applyParameters();
  }
}

void Texture2D::setAliasTexParameters() {
  if (antiAlias_) ++revision_;
  antiAlias_ = false;
  if (name_) {
    QD_GL(glBindTexture(GL_TEXTURE_2D, name_));
    applyParameters();
  }
}

// Works on whichever texture is bound, so callers bind theirs first.
void Texture2D::applyParameters() {
  GLint mag = antiAlias_ ? GL_LINEAR : GL_NEAREST;
  // A mipmap filter is chosen only when levels exist; without them GL would treat the texture as
  // incomplete.
  GLint min = mipmaps_ ? (antiAlias_ ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST) : mag;
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min));
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag));
  // ES 2 allows only clamping for sizes that are not powers of two.
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
  QD_GL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
}

bool Texture2D::upload() {
  if (renderTarget_) {
    QD_GL(glGenTextures(1, &name_));
    QD_GL(glBindTexture(GL_TEXTURE_2D, name_));
    // With a null pointer GL reserves storage whose contents are undefined, so a target must be
    // drawn or cleared before it is sampled.
    QD_GL(glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(targetLayout_), width_, height_, 0, targetLayout_,
                       GL_UNSIGNED_BYTE, nullptr));
    applyParameters();
    return true;
  }
  // The normal state of a file texture uploaded before. With no path either, there is nothing to
  // rebuild from.
  if (pixels_.empty()) {
    if (path_.empty()) return false;
    Image image;
    std::string error;
    if (!readPngFile(path_, &image, &error, Alpha::Premultiplied)) {
      android_log_print(ANDROID_LOG_ERROR, kTag, "reload of %s failed: %s", path_.c_str(), error.c_str());
      return false;
    }
    OpacityMask mask = opacityMaskOf(image);
    setFilePixels(std::move(image), std::move(mask));
  }
  QD_GL(glGenTextures(1, &name_));
  QD_GL(glBindTexture(GL_TEXTURE_2D, name_));
  QD_GL(glPixelStorei(GL_UNPACK_ALIGNMENT,
                      unpackAlignmentFor(static_cast<uint64_t>(width_) * static_cast<uint64_t>(channels_))));
  GLenum format = channels_ == 4 ? GL_RGBA : GL_RGB;
  QD_GL(glTexImage2D(GL_TEXTURE_2D, 0, format, width_, height_, 0, format, GL_UNSIGNED_BYTE, pixels_.data()));
  // Back to GL's default, since this state is shared by later uploads of other code.
  QD_GL(glPixelStorei(GL_UNPACK_ALIGNMENT, 4));
  if (mipmaps_) QD_GL(glGenerateMipmap(GL_TEXTURE_2D));
  applyParameters();
  // File textures can be read again; memory textures keep their pixels.
  if (!path_.empty()) std::vector<uint8_t>().swap(pixels_);
  return true;
}

// On success the texture is bound either way, as upload leaves it bound too. False means that its
// pixels could not be had.
bool Texture2D::bind() {
  if (!name_) return upload();
  QD_GL(glBindTexture(GL_TEXTURE_2D, name_));
  return true;
}

// Forgets the name without deleting it, which suits a lost context whose objects are already gone.
// In a live context the GL texture would stay allocated.
void Texture2D::invalidate() { name_ = 0; }

void Texture2D::invalidateAll() {
  for (Texture2D* texture : liveTextures()) texture->invalidate();
}

}  // namespace engine
