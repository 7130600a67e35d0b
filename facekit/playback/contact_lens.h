// Contact lenses: the lens image replaces the face's iris texture and the
// drawing pass draws tinted iris quads while contact mode is on.
#pragma once

namespace velmora {

struct tag_vlFace;
struct vlTexture;

// ensures: 1 with texture 15 replaced by the RGBA image at path and contact
//          mode on; -1 when the face has no eye mode (nothing changes) or
//          the image is not an 8-bit RGBA picture (message on stderr); -2
//          when the texture cannot be replaced.
int vluSetContactLens(tag_vlFace* face, const char* path, vlTexture* faceTextures[]);
void vluUnsetContactLens();
// ensures: 1 with texture id (2..16) of the face replaced by one made of the
//          caller's RGBA pixels; 0 with error -2 for another id.
int vluChangeTexture(tag_vlFace* face, vlTexture* faceTextures[], int id, int width, int height,
                     unsigned char* rgba);
// ensures: new malloc'd RGBA pixels (rows bottom-up) or null: error -6 when
//          the file cannot be read; null too for a picture that is not RGBA.
unsigned char* vluReadRGBA(const char* path, int* width, int* height);

}  // namespace velmora
