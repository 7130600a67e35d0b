// Textures: pictures handed to GL ES 2.
//
// A texture is made from a PNG file or from pixels in memory and sent to GL
// lazily, the first time drawing binds it, so logic without a GL context can
// make sprites and read their sizes. RGBA pictures are premultiplied on the
// way in (the default blend is then ONE, ONE_MINUS_SRC_ALPHA); RGB pictures
// go up as RGB with GL_UNPACK_ALIGNMENT set for their row length. Mipmaps
// are only made for power-of-two sizes, as ES 2 requires. Texture
// coordinates have t = 0 at the picture's top row.
//
// After a lost GL context invalidate() forgets the GL object; the next bind
// uploads again: from the file for file textures, from the kept pixels for
// textures made in memory.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/geometry.h"
#include "platform/engine/image.h"
#include "platform/engine/ref.h"

namespace engine {

// Which texels of a premultiplied picture have alpha 255: one bit each,
// rows of `words` 64-bit words, bit x % 64 of word x / 64 for texel x.
// Empty when the picture is opaque throughout (`opaque`).
struct OpacityMask {
  bool opaque = false;
  size_t words = 0;
  std::vector<uint64_t> bits;
};
// Any thread may make one (it touches nothing but the picture).
OpacityMask opacityMaskOf(const Image& image);

class Texture2D : public Ref {
 public:
  // A new autoreleased texture of a PNG file at a full path; null (with the
  // reason in *error) when it cannot be read or decoded.
  static Texture2D* createWithFile(const std::string& path, std::string* error);
  // The same from the file's pixels decoded already (premultiplied, as
  // readPngFile gives them with Alpha::Premultiplied) and their opacity
  // mask, so both can be made elsewhere; after a lost context the file is
  // read again.
  static Texture2D* createWithDecodedFile(const std::string& path, Image image, OpacityMask mask);
  // A new autoreleased texture of a decoded picture; straight alpha is
  // premultiplied unless the pixels say they are premultiplied already.
  // The image is taken by value: pass a picture that is no longer needed
  // with std::move and its pixels are not copied.
  static Texture2D* createWithImage(Image image, bool premultiplied = false);

  // A new autoreleased texture whose storage GL owns (render targets): RGBA,
  // premultiplied, its contents undefined until drawn; after a lost context
  // it comes back empty. Its channels are kept in the order `layout` names:
  // GL_RGBA, or GL_BGRA_EXT where the context has BGRA textures (the order
  // a window's frame buffer may use, so copies between them are plain).
  static Texture2D* createRenderTarget(int width, int height, GLenum layout = GL_RGBA);

  ~Texture2D() override;

  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }
  Size getContentSize() const { return Size(static_cast<float>(width_), static_cast<float>(height_)); }
  bool hasAlpha() const { return channels_ == 4; }
  bool hasPremultipliedAlpha() const { return channels_ == 4; }
  // Every pixel fully covers what lies below (no alpha channel, or alpha
  // 255 throughout); a render target never counts as opaque.
  bool isOpaque() const { return opaque_; }
  // Every texel of the half-open rectangle x0 <= x < x1, y0 <= y < y1
  // (row 0 the picture's top) has alpha 255. Known for opaque textures and
  // for the parts of file textures (sheets, whose pictures are opaque in
  // places); false for anything else and for a rectangle not inside.
  bool isOpaqueIn(int x0, int y0, int x1, int y1) const;
  const std::string& getPath() const { return path_; }
  // Known by what it shows: a serial no other texture of the process
  // shares, and a revision that changes with the way it is sampled.
  uint64_t getSerial() const { return serial_; }
  uint32_t getRevision() const { return revision_; }
  bool isRenderTarget() const { return renderTarget_; }
  bool hasMipmaps() const { return mipmaps_; }

  // Binds to texture unit 0, uploading first when needed. False when the
  // pixels are gone (a file that vanished before a reload).
  bool bind();
  // The GL name, 0 until the first bind.
  GLuint getName() const { return name_; }

  // Asks for mipmaps (made at upload). False, and no mipmaps, for a size
  // that is not a power of two.
  bool generateMipmap();
  // Linear (default) or nearest filtering.
  void setAntiAliasTexParameters();
  void setAliasTexParameters();

  // Forgets the GL object without deleting it: the context it lived in is gone.
  void invalidate();
  // invalidate() on every live texture, cached or not (labels, render targets).
  static void invalidateAll();

 private:
  Texture2D();
  bool upload();
  void applyParameters();
  // Takes the image's pixels (the image is left empty).
  void setPixels(Image&& image, bool premultiplied);
  // The same for a file's premultiplied pixels with their mask.
  void setFilePixels(Image&& image, OpacityMask&& mask);

  std::string path_;  // empty for textures made in memory
  int width_ = 0;
  int height_ = 0;
  int channels_ = 4;
  std::vector<uint8_t> pixels_;  // until upload for file textures; kept otherwise
  GLuint name_ = 0;
  bool mipmaps_ = false;
  bool antiAlias_ = true;
  bool renderTarget_ = false;
  GLenum targetLayout_ = GL_RGBA;
  bool opaque_ = false;
  // For file textures that are not opaque throughout.
  OpacityMask mask_;
  uint64_t serial_ = 0;
  uint32_t revision_ = 0;
};

bool isPowerOfTwo(int n);

}  // namespace engine
