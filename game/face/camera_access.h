// The bridge to the host's camera view. The host shows its view when asked,
// and answers through two natives: the photo (picture_delivery.h) and its
// back button ("onTapCameraSceneBackButton", registered when the view is
// shown). Both may arrive on a host thread; they only post their work to
// the engine's main queue, where it reaches the class-wide delegate (the
// capture scene alive at that moment, if any).
#pragma once

#include <jni.h>

#include "platform/engine/ref.h"

class CameraAccessDelegate {
 public:
  virtual ~CameraAccessDelegate() = default;
  virtual void onTapBackButton() = 0;
  // rgb: packed 24-bit RGB, rows from the top, malloc'd; the receiver owns it.
  virtual void sendPictureData(unsigned char* rgb, float width, float height) = 0;
  virtual void failurePictureData() = 0;
};

class CameraAccess : public engine::Ref {
 public:
  static CameraAccess* create();

  // Main thread.
  void setDelegate(CameraAccessDelegate* delegate);
  // Clears the delegate only when it is still this one (a newer scene may
  // have set its own meanwhile).
  static void clearDelegate(CameraAccessDelegate* delegate);
  static CameraAccessDelegate* getDelegate();

  // Registers the back-button native, then asks the host for its view.
  void showCameraView();
  void removeCameraView();

  static void JNICALL onTapCameraSceneBackButton(JNIEnv* env, jclass cls);

 protected:
  CameraAccess() = default;

 private:
  static CameraAccessDelegate* delegate;
};
