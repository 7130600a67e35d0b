// The public face classes: VlFace (one loaded face model with its
// controllers), VlCtlAnimation (its animation), VlCtlItem (one item
// controller per item type) and VlCtlSpeech (created with the face, unused).
// Each is a thin forwarder to its implementation; everything runs on the GL
// thread, and a face must be loaded before its controllers act (until then
// they do nothing).
//
// Calling order of a picture: Update(t); Express(duration, weights, gain);
// Update(t + 10); Update(t + 1000); SetNeckRot; SetEyeClose per side;
// SetItem of the items; VlRender::Draw; UnsetItem.
#pragma once

#include "facekit/playback/vl_types.h"

namespace velmora {

class VlFaceImpl;
class VlCtlAnimationImpl;
class VlCtlItemImpl;
class VlCtlSpeechImpl;
class VlCtlAnimation;
class VlCtlItem;

class VlFace {
 public:
  enum ItemType { kHair = 0, kBeard = 1, kGlasses = 2, kAccessory = 3, kContactLens = 4 };

  VlFace();
  virtual ~VlFace();
  VlFace(const VlFace&) = delete;
  VlFace& operator=(const VlFace&) = delete;

  // requires: container is a face model container (faceBinBase*); a GL
  //           context is current and VlRender::Init ran.
  // ensures:  0 with the model loaded (any earlier one released first); -2
  //           with "Failed to load face model object." logged and no model.
  int Load(void* container);
  VlCtlAnimation* GetCtlAnimation();
  // The controller of type t, null for a type outside 0..4.
  VlCtlItem* GetCtlItem(ItemType t);

  VlFaceImpl* impl() { return impl_; }

 private:
  VlFaceImpl* impl_;
};

class VlCtlAnimation {
 public:
  // Switches of the autonomous motions.
  enum Param {
    kHeadMotionX = 0,
    kHeadMotionY = 1,
    kHeadMotionZ = 2,
    kBlink = 9,
    kEyeSway = 13,
    kIdleMotion = 17,
    kIdleWeight4 = 21,
  };
  enum Side { kSide0 = 0, kSide1 = 1 };
  // Weights Express reads from the array it is given.
  static constexpr int kExpressWeights = 32;

  explicit VlCtlAnimation(VlFaceImpl* face);
  virtual ~VlCtlAnimation();
  VlCtlAnimation(const VlCtlAnimation&) = delete;
  VlCtlAnimation& operator=(const VlCtlAnimation&) = delete;

  // Advances to time t (ms); 0.
  int Update(long t);
  // 0 whatever the animator did with the id.
  int SetParami(Param id, int value);
  // 0 with the face's expressions replaced by the text at path; -6 (and
  // "Faile to load expression data: <path>" logged) with them kept.
  int SetExprData(const char* path);
  // requires: weights holds kExpressWeights values; expressions beyond
  //           them blend to 0. 0.
  int Express(int durationMs, float* weights, float gain);
  // requires: weights holds count values. 0.
  int Express(int durationMs, const float* weights, int count, float gain);
  int SetNeckRot(const vlRotation& rotation);
  int SetEyeClose(Side side, float value);

 private:
  VlCtlAnimationImpl* impl_;
};

class VlCtlItem {
 public:
  VlCtlItem(VlFaceImpl* face, int type);
  virtual ~VlCtlItem();
  VlCtlItem(const VlCtlItem&) = delete;
  VlCtlItem& operator=(const VlCtlItem&) = delete;

  // Beard: path names the beard directory; contact lens: the lens image
  // (read by SetItem). ensures: a new item record (freed by Destroy), or
  // null with "Failed to load item: <path>" logged.
  void* Create(const char* path);
  // 0.
  int SetItem(void* item, int order);
  int UnsetItem(void* item);
  // 0 with the record freed; -2 for a controller of no known type.
  int Destroy(void* item);

  VlCtlItemImpl* impl() { return impl_; }

 private:
  VlCtlItemImpl* impl_;
};

class VlCtlSpeech {
 public:
  explicit VlCtlSpeech(VlFaceImpl* face);
  virtual ~VlCtlSpeech();
  VlCtlSpeech(const VlCtlSpeech&) = delete;
  VlCtlSpeech& operator=(const VlCtlSpeech&) = delete;

 private:
  VlCtlSpeechImpl* impl_;
};

}  // namespace velmora
