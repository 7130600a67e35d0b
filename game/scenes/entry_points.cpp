/*
 * Connects the host activity to the game. Library load stores the VM, installs the notification
 * sink and registers the two natives, which then only queue work for the main thread. There, the
 * first surface launches the application object and later ones rebuild the GL state, while the end
 * call runs the background step before it ends the director.
 */
#include "game/scenes/entry_points.h"

#include <string>

#include "game/host/host_notification_sink.h"
#include "game/scenes/game_application.h"
#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/android/log.h"
#include "platform/engine/director.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/renderer.h"
#include "platform/engine/texture_cache.h"

namespace {

const char kTag[] = "GameEntry";
constexpr jint kJniVersion = 0x00010004;

// Later surfaces: the GL objects of the old context are gone.
void reloadGLState() {
  // The cached GL state describes the lost context, so it is reset before the renderer rebuilds
  // its objects. A failed rebuild is only logged, and the textures are still reloaded.
  if (engine::Renderer* renderer = engine::Renderer::current()) {
    renderer->resetGLStateCache();
    std::string error;
    if (!renderer->reloadAfterContextLoss(&error)) {
      android_log_print(ANDROID_LOG_ERROR, kTag, "renderer reload: %s", error.c_str());
    }
  }
  engine::TextureCache::getInstance()->reloadAllTextures();
}

}  // namespace

namespace entry_points {

void surfaceInitialised(int width, int height) {
  engine::Director* director = engine::Director::getInstance();
  director->setFrameSize(engine::Size(static_cast<float>(width), static_cast<float>(height)));
  // A missing instance marks the first surface. The frame size is already set above, because
  // launch derives the design size from it.
  if (!GameApplication::getInstance()) {
    GameApplication::create()->run();
    return;
  }
  reloadGLState();
  // Posted after the reload, so the notice goes out once the new context has its textures.
  engine::NotificationCenter::getInstance()->postNotification(GameApplication::kComeToForeground);
}

void end() {
  if (GameApplication* app = GameApplication::getInstance()) app->applicationDidEnterBackground();
  engine::Director::getInstance()->end();
}

}  // namespace entry_points

extern "C" {

JNIEXPORT jint JNICALL JNI_OnLoad(JavaVM* vm, void*) {
  // The VM has to be stored before getEnv is called below.
  android_host::JniHelper::setJavaVM(vm);
  HostNotificationSink::install();  // the game's local notifications go to the host
  if (JNIEnv* env = android_host::JniHelper::getEnv()) {
    android_host::JniHelper::registerNative(env, android_host::kHostActivityClass, "nativeInit", "(II)V",
                                            reinterpret_cast<void*>(&Java_app_quindle_Quindle_nativeInit));
    android_host::JniHelper::registerNative(env, android_host::kHostActivityClass, "nativeEnd", "()V",
                                            reinterpret_cast<void*>(&Java_app_quindle_Quindle_nativeEnd));
  }
  return kJniVersion;
}

JNIEXPORT void JNICALL Java_app_quindle_Quindle_nativeInit(JNIEnv*, jclass, jint width, jint height) {
  // Width and height are captured by value, because the work runs after this call may have
  // returned.
  engine::MainQueue::getInstance()->post([width, height] { entry_points::surfaceInitialised(width, height); });
}

JNIEXPORT void JNICALL Java_app_quindle_Quindle_nativeEnd(JNIEnv*, jclass) {
  engine::MainQueue::getInstance()->post([] { entry_points::end(); });
}

}  // extern "C"
