// Playback images and GL textures.
//
// vleImage rows are stored bottom row first, as GL takes texture rows.
// Textures obey strict ES 2 limits: power-of-two images get mipmaps
// (GL_LINEAR_MIPMAP_LINEAR), other sizes are sampled GL_LINEAR without
// mipmaps; rows are uploaded with GL_UNPACK_ALIGNMENT 1; the binding and
// alignment in force before an upload are put back after it.
#pragma once

#include <GLES2/gl2.h>

namespace velmora {

struct vleImage {
  unsigned char* pixels;  // malloc'd
  int bitsPerPixel;       // 8, 24 or 32
  int width, height;
  GLenum format;          // GL_LUMINANCE, GL_RGB or GL_RGBA
};

struct vlTexture {
  GLuint name;
};

// Largest side of an image the playback side reads.
constexpr int kMaxImageSide = 4096;
// Longest path the kit builds ("%s/%s"), and the common-parts directory.
constexpr int kMaxPathLength = 1023;

// ensures: 1 and out := dir + "/" + name (name alone when dir is null);
//          0 when the result would exceed kMaxPathLength.
int vlJoinPath(char out[kMaxPathLength + 1], const char* dir, const char* name);

// ensures: 1 with image filled (rows bottom-up, caller frees pixels); 0
//          with image untouched on any failure (see image_io.cpp).
int readImageFile(const char* path, vleImage* image);
void releaseImage(vleImage* image);

// ensures: 1 and the image's pixels, width and height; 0 with error -6.
int loadMap(const char* path, unsigned char** pixels, int* width, int* height);

// ensures: 1 and *handle := a new texture of dir/name (an 8-bit image
//          becomes RGBA (grey, grey, grey, value)); 0 with error -6.
int loadTexture(const char* dir, const char* name, int grey, vlTexture** handle);

// ensures: 1 and *handle := a new texture of the image in its own format;
//          the pixels are freed when freePixels is set (also on failure);
//          0 with error -5 when the holder cannot be allocated.
int createTexture(vleImage* image, vlTexture** handle, int freePixels);
// Deletes the GL texture and frees the holder; null is ignored.
void closeTexture(vlTexture* handle);

// The common-parts directory ("comparts.bin", "lens.png").
// ensures: 1 and stored; 0 (unchanged) when dir is null or too long.
int vluSetCommonPartsDir(const char* dir);
const char* vluCommonPartsDir();

}  // namespace velmora
