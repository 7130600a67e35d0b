/*
 * Connects the capture scene to the screens that open it, then puts the files it depends on in
 * order.
 */
#include "game/face/capture_routes.h"

#include "game/face/camera_scene.h"
#include "game/face/file_commit.h"
#include "game/face/kit_resources.h"
#include "game/face/picture_delivery.h"
#include "game/host/platform_utils.h"
#include "game/scenes/home_layer.h"
#include "game/ui/scene_routes.h"
#include "platform/android/jni_helper.h"
#include "platform/engine/file_utils.h"

namespace capture_routes {

void install() {
  // Only factories are handed over; a scene is built when one of them is called.
  HomeLayer::setCameraSceneFactory([] { return CameraScene::scene(CameraScene::kSceneRegistration); });
  SceneRoutes::setRetakeScene([] { return CameraScene::scene(CameraScene::kSceneRetake); });
  // Without a JNI environment only this registration is skipped.
  if (JNIEnv* env = android_host::JniHelper::getEnv()) picture_delivery::registerNative(env);
  FileCommit::recover(engine::FileUtils::getInstance()->getWritablePath());
  checkFaceKit(PlatformUtils::getResourceFilePath());
}

}  // namespace capture_routes
