/*
 * Runs the game through the same entry points a phone's host uses, with the renderer owned here.
 * The constructor sets the paths and calls the library's load entry, surfaceCreated makes the
 * renderer and then calls nativeInit, and frame ticks and draws. Input goes straight to the
 * director, without passing through Java.
 */
#include "host/desktop/game_host_application.h"

#include <jni.h>

#include <string>

#include "game/face/capture_routes.h"
#include "game/scenes/config_source.h"
#include "game/scenes/entry_points.h"
#include "game/scenes/game_application.h"
#include "host/desktop/embedded_vm.h"
#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/android/log.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene.h"

namespace desktop {

namespace {

const char kTag[] = "GameHost";

}  // namespace

GameHostApplication::GameHostApplication(RunnerContext context) : context_(std::move(context)) {
  engine::FileUtils* files = engine::FileUtils::getInstance();
  if (!context_.writablePath.empty()) files->setWritablePath(context_.writablePath);
  if (!context_.assetRoot.empty()) files->setAssetRoot(context_.assetRoot);
  if (!context_.configServerUrl.empty()) config_source::setServerBaseUrl(context_.configServerUrl);
  // The load entry runs only if a VM is already up, so startVm has to come before this object is
  // built.
  if (JavaVM* vm = runningVm()) JNI_OnLoad(vm, nullptr);
  capture_routes::install();
}

GameHostApplication::~GameHostApplication() = default;

// Finds a static method of the host class by name and signature and calls it with args. The result
// tells only whether the method was found: an exception thrown by the call is cleared and does not
// change it.
bool GameHostApplication::callHostNative(const char* name, const char* signature, const jvalue* args) {
  JNIEnv* env = android_host::JniHelper::getEnv();
  if (!env) return false;
  jclass cls = env->FindClass(android_host::kHostActivityClass);
  jmethodID method = cls ? env->GetStaticMethodID(cls, name, signature) : nullptr;
  if (method) env->CallStaticVoidMethodA(cls, method, args);
  // Also clears the error a failed class or method lookup leaves pending, which would disturb the
  // next JNI call.
  android_host::JniHelper::clearException(env);
  if (cls) env->DeleteLocalRef(cls);
  if (!method) android_log_print(ANDROID_LOG_ERROR, kTag, "no native %s", name);
  return method != nullptr;
}

void GameHostApplication::surfaceCreated(int width, int height, bool first) {
  width_ = width;
  height_ = height;
  // The host's GL view: the renderer lives with the context; the game's
  // surface initialisation reloads it when the context was made anew.
  if (first || !renderer_) {
    std::string error;
    renderer_ = engine::Renderer::create(&error);
    // Without a renderer the run is over, and nativeInit is not called.
    if (!renderer_) {
      android_log_print(ANDROID_LOG_ERROR, kTag, "renderer: %s", error.c_str());
      finished_ = true;
      return;
    }
  }
  // The call reads one jvalue per parameter, so "(II)V" takes the i member of both.
  jvalue args[2];
  args[0].i = width;
  args[1].i = height;
  if (!callHostNative("nativeInit", "(II)V", args)) finished_ = true;
}

void GameHostApplication::frame(float dt) {
  engine::Director* director = engine::Director::getInstance();
  // The tick comes before the drawing, so the frame shows the state just reached; it also runs
  // when there is no renderer.
  director->mainLoop(dt);
  if (renderer_) {
    renderer_->beginFrame(width_, height_, director->getDesignResolutionSize());
    renderer_->drawScene(director->getRunningScene());
    renderer_->endFrame();
  }
  // This path leaves ended_ false, so a later end() still calls nativeEnd.
  if (director->isEnded()) finished_ = true;
}

void GameHostApplication::touch(engine::TouchPhase phase, int id, float x, float y) {
  engine::Director::getInstance()->handleTouch(phase, id, x, y);
}

void GameHostApplication::backKey() { engine::Director::getInstance()->handleBackKey(); }

void GameHostApplication::enterBackground() {
  // Before the game's application object exists the change is dropped.
  if (GameApplication* app = GameApplication::getInstance()) app->applicationDidEnterBackground();
}

void GameHostApplication::enterForeground() {
  if (GameApplication* app = GameApplication::getInstance()) app->applicationWillEnterForeground();
}

void GameHostApplication::end() {
  if (ended_) return;
  // Set before the native call, so an end() reached from within it or from the drained queue
  // returns at once.
  ended_ = true;
  callHostNative("nativeEnd", "()V", nullptr);
  // The frame loop may be stopped (the app in the background): this is the
  // main thread, so the end runs here and now.
  engine::MainQueue::getInstance()->drain();
  finished_ = true;
}

}  // namespace desktop
