// Loading a face from a face model container: the model record, the face
// images (from the model, else from the common parts' "comparts.bin") as
// textures, the maps, and the info block's eye mode. Container pixels are
// 8-bit RGBA with row 0 at the bottom, as textures take them.
#include <cstdlib>
#include <cstring>

#include "facekit/playback/face.h"
#include "facekit/playback/render_context.h"
#include "facekit/playback/texture.h"
#include "facekit/synth/face_bin.h"

namespace velmora {
namespace {

// Builds a face ready for drawing from a container: the model record is turned into a face first,
// then textures, maps and the info flags are attached to it. A failure along the way releases what
// was loaded so far and gives null. Textures and maps are handed back in the caller's arrays as
// well as to the face, and closing needs the same arrays again. A separate entry point skips all
// this and extracts the face picture as plain RGB, with alpha on request.
constexpr int kType1Textures[] = {0, 1, 2, 3, 4, 13, 14, 15, 16, 17, 12};
constexpr int kType1Maps[] = {0, 1};

// When one of these images is in neither source, its texture slot stays null and loading goes on;
// any other missing image ends the load.
bool optionalTexture(int id) { return id == 2 || id == 5 || id == 12; }

// Slot of the face's alpha planes for an id, so id 17 goes to slot 2; -1 tells saveFaceAlphaTex
// that there is nothing to keep.
int alphaSlot(int id) { return id == 0 ? 0 : id == 1 ? 1 : id == 17 ? 2 : -1; }

// Keeps the image's alpha bytes as the id's alpha plane; false when short of memory.
bool saveFaceAlphaTex(tag_vlFace* f, int id, const unsigned char* rgba, unsigned w, unsigned h) {
  const int slot = alphaSlot(id);
  if (slot < 0) return true;
  const size_t n = size_t(w) * size_t(h);
  // malloc(0) may return null, which would read as a lack of memory, so at least one byte is asked
  // for.
  unsigned char* bytes = static_cast<unsigned char*>(std::malloc(n ? n : 1));
  if (!bytes) return false;
  for (size_t k = 0; k < n; ++k) bytes[k] = rgba[4 * k + 3];
  // The old plane goes only once the new one is filled, so a failed allocation leaves the face's
  // plane as it was.
  std::free(f->alpha[slot].bytes);
  f->alpha[slot] = {int(w), int(h), bytes};
  return true;
}

// 1 loaded, 0 failed, -1 a required image found nowhere.
int loadFaceTextureBin(faceBinBase* container, vlTexture* textures[kFaceTextures], tag_vlFace* f) {
  char path[kMaxPathLength + 1];
  faceBin common;
  // The common parts are a fallback, not a requirement: without them each required image must come
  // from the container itself.
  const bool haveCommon = vlJoinPath(path, vluCommonPartsDir(), "comparts.bin") && common.openFile(path) == 0;
  for (int id : kType1Textures) {
    unsigned char* pixels = nullptr;
    unsigned w = 0, h = 0;
    bool found = container->getImage(id, &pixels, &w, &h) == 0;
    if (!found && haveCommon) found = common.getImage(id, &pixels, &w, &h) == 0;
    if (!found) {
      if (optionalTexture(id)) continue;
      vlSetError(kVlErrFile);
      return -1;
    }
    // The size test comes first so that the alpha copy runs only on sides from 1 to kMaxImageSide,
    // which bounds its allocation.
    if (w < 1 || h < 1 || w > unsigned(kMaxImageSide) || h > unsigned(kMaxImageSide) ||
        !saveFaceAlphaTex(f, id, pixels, w, h)) {
      std::free(pixels);
      // Two failures share this branch, so the size is tested again to tell a bad image from a
      // failed allocation.
      vlSetError(w < 1 || h < 1 || w > unsigned(kMaxImageSide) || h > unsigned(kMaxImageSide) ? kVlErrFile : kVlErrMemory);
      return -1;
    }
    vleImage image{pixels, 32, int(w), int(h), GL_RGBA};
    if (!createTexture(&image, &textures[id], 1)) return -1;
    vlSetFaceTexture(f, id, textures[id]);
  }
  return 1;
}

// Every map must have map 0's size (the face samples them all by it).
int loadFaceMapBin(faceBinBase* container, unsigned char* maps[kFaceMapCount], tag_vlFace* f) {
  unsigned width = 0, height = 0;
  for (int id : kType1Maps) {
    unsigned w = 0, h = 0;
    if (container->getMap(id, &maps[id], &w, &h) != 0) {
      // Nulling the slot keeps the later cleanup from freeing whatever a failed getMap left in it.
      maps[id] = nullptr;
      vlSetError(kVlErrFile);
      return -1;
    }
    // Id 0 heads kType1Maps, so the reference size is set before any comparison; map 0 itself can
    // fail only on the minimum of 2.
    if (id == 0) width = w, height = h;
    if (w != width || h != height || w < 2 || h < 2) {
      vlSetError(kVlErrModel);
      return -1;
    }
  }
  vlSetFaceImage(f, 2, kType1Maps, int(width), int(height), maps, f->zf, -f->zf);
  return 1;
}

// Slots are nulled as they are released, so a second pass over the same arrays frees nothing
// twice. The failure path of vluCreateFaceFromObject makes such a second pass.
void releaseLoaded(vlTexture* textures[kFaceTextures], unsigned char* maps[kFaceMapCount]) {
  for (int id = 0; id < kFaceTextures; ++id) {
    closeTexture(textures[id]);
    textures[id] = nullptr;
  }
  for (int id = 0; id < kFaceMapCount; ++id) {
    std::free(maps[id]);
    maps[id] = nullptr;
  }
}

}  // namespace

tag_vlFace* vluCreateFaceFromObject(faceBinBase* container, vlTexture* textures[kFaceTextures],
                                    unsigned char* maps[kFaceMapCount]) {
  // Clearing both arrays before anything can fail lets the cleanup run after a partial load, and
  // gives the caller nulls on an early return.
  std::memset(textures, 0, sizeof(vlTexture*) * kFaceTextures);
  std::memset(maps, 0, sizeof(unsigned char*) * kFaceMapCount);
  unsigned char* record = nullptr;
  unsigned size = 0;
  if (!container || container->getVLB(&record, &size) != 0) {
    vlSetError(kVlErrModel);
    return nullptr;
  }
  tag_vlFace* face = vlCreateFace(record, size);
  // The record is freed whether or not a face came of it, so the face must not hold pointers into
  // it.
  std::free(record);
  if (!face) return nullptr;
  if (face->type != 1) {
    vlSetError(kVlErrModel);
    vlReleaseFace(face);
    return nullptr;
  }
  // The order matters: vlInitFace runs only when textures and maps are both in place.
  if (loadFaceTextureBin(container, textures, face) != 1 || loadFaceMapBin(container, maps, face) != 1 ||
      !vlInitFace(face)) {
    vluCloseFace(face, textures, maps);
    releaseLoaded(textures, maps);
    return nullptr;
  }
  unsigned info[kInfoWords];
  // A container without a readable info block still gives a valid face, with its eye mode left as
  // created.
  if (container->getInfo(info) != 0) return face;
  if (info[0] & kInfoEyeMode) {
    _vlHasEyeBore(face, 0);
    vlSetEyeMode(face, 1);
  }
  return face;
}

void vluCloseFace(tag_vlFace* face, vlTexture* textures[kFaceTextures], unsigned char* maps[kFaceMapCount]) {
  if (!face) return;
  releaseLoaded(textures, maps);
  vlReleaseFace(face);
}

// The outputs are written only on success, and the caller then frees them with free. A null alpha
// means that image 1 is never read.
int vluGetFaceTextureFromObject(faceBinBase* container, int* width, int* height, unsigned char** rgb,
                                unsigned char** alpha) {
  unsigned char* image0 = nullptr;
  unsigned w = 0, h = 0;
  if (container->getImage(0, &image0, &w, &h) != 0) {
    vlSetError(kVlErrFile);
    return 0;
  }
  unsigned char* image1 = nullptr;
  unsigned w1 = 0, h1 = 0;
  if (alpha && container->getImage(1, &image1, &w1, &h1) != 0) {
    std::free(image0);
    vlSetError(kVlErrFile);
    return 0;
  }
  const size_t n = size_t(w) * size_t(h);
  // The extra byte keeps the request above zero, so a null result means a real failure.
  unsigned char* outRgb = static_cast<unsigned char*>(std::malloc(n * 3 + 1));
  unsigned char* outAlpha = alpha ? static_cast<unsigned char*>(std::malloc(n + 1)) : nullptr;
  if (!outRgb || (alpha && !outAlpha)) {
    std::free(outRgb);
    std::free(outAlpha);
    std::free(image0);
    std::free(image1);
    vlSetError(kVlErrMemory);
    return 0;
  }
  const bool sameSize = w1 == w && h1 == h;
  for (unsigned row = 0; row < h; ++row)
    for (unsigned col = 0; col < w; ++col) {
      // Rows are flipped from bottom-up to top-down: with h = 4, source row 0 lands in row 3.
      const size_t src = size_t(row) * w + col, dst = size_t(h - 1 - row) * w + col;
      std::memcpy(outRgb + 3 * dst, image0 + 4 * src, 3);
      if (outAlpha) {
        unsigned char a = image0[4 * src + 3];
        // The larger of the two alphas wins, so 100 and 180 give 180. An image 1 of another size
        // is ignored and image 0's alpha stands alone.
        if (sameSize && image1[4 * src + 3] > a) a = image1[4 * src + 3];
        outAlpha[dst] = a;
      }
    }
  std::free(image0);
  std::free(image1);
  *width = int(w);
  *height = int(h);
  *rgb = outRgb;
  if (alpha) *alpha = outAlpha;
  return 1;
}

}  // namespace velmora
