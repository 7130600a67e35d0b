// VlFace, VlCtlAnimation and VlCtlSpeech over the C layer.
#include "facekit/playback/vl_face.h"

#include <cstdlib>
#include <cstring>

#include "facekit/playback/anim.h"
#include "facekit/playback/vl_impl.h"
#include "facekit/synth/face_bin.h"
#include "facekit/synth/log.h"

namespace velmora {
namespace {

// Field order of the item controllers and their types.
constexpr int kItemFieldTypes[5] = {0, 2, 1, 3, 4};

}  // namespace

// Hands this to the controllers, which store it and look up the loaded face through it at each
// call; they can therefore be made before a model exists and survive a reload.
VlFaceImpl::VlFaceImpl()
    : face(nullptr), speech(nullptr), animation(nullptr), faceImageSize(0), faceImage(nullptr),
      faceAlpha(nullptr) {
  std::memset(textures, 0, sizeof textures);
  std::memset(maps, 0, sizeof maps);
  speech = new VlCtlSpeech(this);
  animation = new VlCtlAnimation(this);
  // The position is not the type: items[1] holds type 2 and items[2] type 1, so look controllers
  // up with item().
  for (int k = 0; k < 5; ++k) items[k] = new VlCtlItem(this, kItemFieldTypes[k]);
}

VlFaceImpl::~VlFaceImpl() {
  delete speech;
  delete animation;
  for (VlCtlItem* item : items) delete item;
  closeFace();
}

// Can be called repeatedly: the face pointer is cleared after release and freeing null does
// nothing. Load relies on this for the first model, and the destructor for a face that never
// loaded.
int VlFaceImpl::closeFace() {
  if (face) {
    vluCloseFace(face, textures, maps);
    face = nullptr;
  }
  std::free(faceImage);
  std::free(faceAlpha);
  faceImage = faceAlpha = nullptr;
  faceImageSize = 0;
  return 0;
}

VlCtlItem* VlFaceImpl::item(int type) {
  for (int k = 0; k < 5; ++k)
    if (kItemFieldTypes[k] == type) return items[k];
  return nullptr;
}

int VlFaceImpl::Load(void* container) {
  // The old model goes before the new one is tried, so a failed load leaves no face at all.
  closeFace();
  faceBinBase* bin = static_cast<faceBinBase*>(container);
  face = bin ? vluCreateFaceFromObject(bin, textures, maps) : nullptr;
  if (!face) {
    Log::e("Failed to load face model object.\n");
    return -2;
  }
  int w = 0, h = 0;
  // The separate face image is optional; without it the load still succeeds and faceImageSize
  // stays 0.
  if (vluGetFaceTextureFromObject(bin, &w, &h, &faceImage, &faceAlpha)) {
    faceImageSize = w;
    faceImageSize = h;
  }
  setupCtl();
  return 0;
}

// Must run after face is set, because bind reads the new model's eye colour, which a contact lens
// later restores.
void VlFaceImpl::setupCtl() {
  for (VlCtlItem* item : items) item->impl()->bind();
}

VlFace::VlFace() : impl_(new VlFaceImpl()) {}
VlFace::~VlFace() { delete impl_; }
int VlFace::Load(void* container) { return impl_->Load(container); }
// The controllers returned here and by GetCtlItem belong to the face and die with it.
VlCtlAnimation* VlFace::GetCtlAnimation() { return impl_->animation; }
VlCtlItem* VlFace::GetCtlItem(ItemType t) { return impl_->item(int(t)); }

VlCtlAnimation::VlCtlAnimation(VlFaceImpl* face) : impl_(new VlCtlAnimationImpl(face)) {}
VlCtlAnimation::~VlCtlAnimation() { delete impl_; }

int VlCtlAnimation::Update(long t) {
  if (tag_vlFace* f = impl_->face->face) vlAnimate(f, t);
  return 0;
}

int VlCtlAnimation::SetParami(Param id, int value) {
  if (tag_vlFace* f = impl_->face->face) vlSetAnimParami(f, int(id), value);
  return 0;
}

int VlCtlAnimation::SetExprData(const char* path) {
  tag_vlFace* f = impl_->face->face;
  if (f) vluSaveExprData(f);
  // A missing face takes the same path as unreadable data, with the same log line and -6.
  if (!f || !vluSetExprData(f, path, nullptr)) {
    Log::e("Faile to load expression data: %s\n", path ? path : "(null)");
    return -6;
  }
  return 0;
}

int VlCtlAnimation::Express(int durationMs, float* weights, float gain) {
  // Fixes the count at kExpressWeights, so the array must hold that many values even if the caller
  // uses fewer.
  return Express(durationMs, weights, kExpressWeights, gain);
}

int VlCtlAnimation::Express(int durationMs, const float* weights, int count, float gain) {
  if (tag_vlFace* f = impl_->face->face) vlExpress(f, durationMs, weights, count, gain);
  return 0;
}

int VlCtlAnimation::SetNeckRot(const vlRotation& rotation) {
  // The C layer takes the angles as a plain array in the order x, y, z.
  const float r[3] = {rotation.x, rotation.y, rotation.z};
  if (tag_vlFace* f = impl_->face->face) vlSetNeckRot(f, r);
  return 0;
}

int VlCtlAnimation::SetEyeClose(Side side, float value) {
  if (tag_vlFace* f = impl_->face->face) vlSetEyeClose(f, int(side), value);
  return 0;
}

VlCtlSpeech::VlCtlSpeech(VlFaceImpl* face) : impl_(new VlCtlSpeechImpl(face)) {}
VlCtlSpeech::~VlCtlSpeech() { delete impl_; }

}  // namespace velmora
