// Implementation classes behind the public playback classes; they call the
// C layer with the bound face object.
#pragma once

#include "facekit/playback/face.h"
#include "facekit/playback/vl_face.h"
#include "facekit/playback/vl_render.h"

namespace velmora {

// Holds the state behind the public playback classes and ties it together. VlFaceImpl owns the
// C-layer face, its textures and maps and the controllers; each controller implementation keeps a
// plain pointer back to it and must not outlive it. The C-layer face is null until a load
// succeeds, so code that uses it tests it at each call.
class VlFaceImpl {
 public:
  VlFaceImpl();
  virtual ~VlFaceImpl();

  int Load(void* container);
  int closeFace();
  VlCtlItem* item(int type);

  tag_vlFace* face;
  vlTexture* textures[kFaceTextures];
  unsigned char* maps[kFaceMapCount];
  VlCtlSpeech* speech;
  VlCtlAnimation* animation;
  // hair (0), glasses (2), beard (1), accessory (3), contact lens (4)
  VlCtlItem* items[5];
  int faceImageSize;
  // This and faceAlpha are released with free in closeFace.
  unsigned char* faceImage;
  unsigned char* faceAlpha;

 private:
  void setupCtl();
};

class VlCtlAnimationImpl {
 public:
  explicit VlCtlAnimationImpl(VlFaceImpl* owner) : face(owner) {}
  virtual ~VlCtlAnimationImpl() = default;

  struct tCameraParam {
    float x = 0, y = 0, scale = 1, rotation = 0;
  };
  VlFaceImpl* face;
  tCameraParam camera;
  int playing = 0;
};

class VlCtlItemImpl {
 public:
  VlCtlItemImpl(VlFaceImpl* owner, int itemType) : face(owner), type(itemType) {}
  virtual ~VlCtlItemImpl() = default;

  void* Create(const char* path);
  int SetItem(void* item, int order);
  int UnsetItem(void* item);
  int Destroy(void* item);
  // Saves the face's eye colour (at every load).
  void bind();

  VlFaceImpl* face;
  int type;
  // Stays black until the first load, when bind replaces it.
  float eyeColour[3] = {0, 0, 0};

 private:
  void restoreLens();
};

class VlCtlSpeechImpl {
 public:
  explicit VlCtlSpeechImpl(VlFaceImpl* owner) : face(owner) {}
  virtual ~VlCtlSpeechImpl() = default;
  VlFaceImpl* face;
  float gain = 0.6f;
};

class VlRenderImpl {
 public:
  virtual ~VlRenderImpl() = default;
  // Not owned: detach it with SetFace(nullptr) before the face is destroyed if drawing may go on.
  VlFaceImpl* face = nullptr;
  vlRect viewport{0, 0, 256, 256};
  float zRotation = 0.0f;
  bool drawBackground = false;
};

}  // namespace velmora
