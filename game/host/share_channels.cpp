#include "game/host/share_channels.h"

#include "game/host/host_call.h"
#include "platform/engine/main_queue.h"

namespace {

const char* const kShareSignature = "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V";

AndroidIntentList* g_pendingChooser = nullptr;  // main thread only

// The host may call this on its own UI thread: queued to the main thread.
void JNICALL onClickShareApp(JNIEnv*, jclass) {
  engine::MainQueue::getInstance()->post([] { AndroidIntentList::deliverAppPicked(); });
}

}  // namespace

void AndroidIntent::share(const char* text, const char* url, const char* image) {
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "share", kShareSignature)) return;
  host_bridge::JavaString t(info.env, text);
  host_bridge::JavaString u(info.env, url);
  host_bridge::JavaString i(info.env, image);
  info.env->CallStaticVoidMethod(info.classID, info.methodID, t.get(), u.get(), i.get());
  host_bridge::finishCall(info);
  callListener(SHARE_RESULT_HANDED_TO_HOST);
}

AndroidIntentList::~AndroidIntentList() {
  if (g_pendingChooser == this) g_pendingChooser = nullptr;
}

void AndroidIntentList::share(const char* text, const char* url, const char* image) {
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "showShareAppList", kShareSignature)) return;
  g_pendingChooser = this;
  host_bridge::registerNative(info.env, "onClickShareApp", "()V", reinterpret_cast<void*>(&onClickShareApp));
  host_bridge::JavaString t(info.env, text);
  host_bridge::JavaString u(info.env, url);
  host_bridge::JavaString i(info.env, image);
  info.env->CallStaticVoidMethod(info.classID, info.methodID, t.get(), u.get(), i.get());
  host_bridge::finishCall(info);
  callListener(SHARE_RESULT_HANDED_TO_HOST);
}

void AndroidIntentList::deliverAppPicked() {
  AndroidIntentList* picked = g_pendingChooser;
  if (!picked) return;
  g_pendingChooser = nullptr;
  picked->callListener(SHARE_RESULT_APP_PICKED);
}

AndroidIntentList* AndroidIntentList::pending() { return g_pendingChooser; }
