/*
 * Asks the host for its camera view through static JNI calls and carries the host's back tap to
 * the main queue, where it meets the current delegate.
 */
#include "game/face/camera_access.h"

#include "game/host/host_call.h"
#include "platform/engine/main_queue.h"

CameraAccessDelegate* CameraAccess::delegate = nullptr;

CameraAccess* CameraAccess::create() { return engine::autoreleased(new CameraAccess(), true); }

void CameraAccess::setDelegate(CameraAccessDelegate* value) { delegate = value; }

void CameraAccess::clearDelegate(CameraAccessDelegate* value) {
  if (delegate == value) delegate = nullptr;
}

CameraAccessDelegate* CameraAccess::getDelegate() { return delegate; }

void CameraAccess::showCameraView() {
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "showCameraView", "()V")) return;
  // Registered before the view is requested, so the native is in place by the time the button can
  // be tapped.
  host_bridge::registerNative(info.env, "onTapCameraSceneBackButton", "()V",
                              reinterpret_cast<void*>(&CameraAccess::onTapCameraSceneBackButton));
  info.env->CallStaticVoidMethod(info.classID, info.methodID);
  host_bridge::finishCall(info);
}

void CameraAccess::removeCameraView() { host_bridge::callVoid("removeCameraView"); }

void JNICALL CameraAccess::onTapCameraSceneBackButton(JNIEnv*, jclass) {
  engine::MainQueue::getInstance()->post([] {
    // The delegate is read when the task runs, not when the tap arrives; a scene destroyed in
    // between has cleared it, and the tap is dropped.
    if (delegate) delegate->onTapBackButton();
  });
}
