// Contact-lens item: iris texture replacement and the contact mode switch.
#include "facekit/playback/contact_lens.h"

#include <cstdio>
#include <cstdlib>

#include "facekit/playback/face.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/texture.h"

namespace velmora {

// Reads an RGBA picture, makes a texture of it and puts that in place of a face's iris texture,
// then switches contact mode on for the drawing pass. The pixels stay with the caller throughout,
// so vluSetContactLens frees them on success and on failure alike. Unsetting the lens clears the
// mode but does not bring the earlier iris texture back.
unsigned char* vluReadRGBA(const char* path, int* width, int* height) {
  vleImage image{};
  if (!readImageFile(path, &image)) {
    vlSetError(kVlErrFile);
    return nullptr;
  }
  if (image.bitsPerPixel != 32) {
    releaseImage(&image);
    return nullptr;
  }
  *width = image.width;
  *height = image.height;
  return image.pixels;
}

int vluChangeTexture(tag_vlFace* face, vlTexture* faceTextures[], int id, int width, int height,
                     unsigned char* rgba) {
  if (id < 2 || id > 16 || width < 1 || height < 1 || !rgba) {
    vlSetError(kVlErrParam);
    return 0;
  }
  vleImage image{rgba, 32, width, height, GL_RGBA};
  vlTexture* made = nullptr;
  if (!createTexture(&image, &made, 0)) return 0;
  // The old texture is closed after the new one exists, so a failed creation leaves the face as it
  // was.
  closeTexture(faceTextures[id]);
  faceTextures[id] = made;
  vlSetFaceTexture(face, id, made);
  return 1;
}

int vluSetContactLens(tag_vlFace* face, const char* path, vlTexture* faceTextures[]) {
  // Checked before the file is read.
  if (face->eyeMode == 0) return -1;
  int w = 0, h = 0;
  unsigned char* rgba = vluReadRGBA(path, &w, &h);
  if (!rgba) {
    std::fprintf(stderr, "failed to contact lens image %s\n", path);
    return -1;
  }
  if (!vluChangeTexture(face, faceTextures, kTexIris, w, h, rgba)) {
    std::free(rgba);
    std::fprintf(stderr, "failed to change iris texture\n");
    return -2;
  }
  std::free(rgba);
  setContactMode(1);
  return 1;
}

void vluUnsetContactLens() { setContactMode(0); }

}  // namespace velmora
