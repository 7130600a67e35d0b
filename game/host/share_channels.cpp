/*
 * Hands text, URL and image to the host's share sheet or app chooser and reports to the channel's
 * listener. The chooser has a second step: it notes itself in g_pendingChooser before the host
 * call, and a pick returns through the main queue to deliverAppPicked, which reports to that
 * object.
 */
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
  // When the host method is missing, the listener hears nothing.
  if (!host_bridge::callVoidStrings("share", kShareSignature, {text, url, image})) return;
  callListener(SHARE_RESULT_HANDED_TO_HOST);
}

AndroidIntentList::~AndroidIntentList() {
  // The comparison keeps the claim of a newer chooser when an older one is destroyed.
  if (g_pendingChooser == this) g_pendingChooser = nullptr;
}

void AndroidIntentList::share(const char* text, const char* url, const char* image) {
  const bool shown = host_bridge::callVoidStrings("showShareAppList", kShareSignature, {text, url, image},
                                                  [this](JNIEnv* env) {
                                                    g_pendingChooser = this;
                                                    host_bridge::registerNative(
                                                        env, "onClickShareApp", "()V",
                                                        reinterpret_cast<void*>(&onClickShareApp));
                                                  });
  if (shown) callListener(SHARE_RESULT_HANDED_TO_HOST);
}

void AndroidIntentList::deliverAppPicked() {
  AndroidIntentList* picked = g_pendingChooser;
  if (!picked) return;
  // Cleared before the callback, so a listener that opens a chooser again keeps its new claim.
  g_pendingChooser = nullptr;
  picked->callListener(SHARE_RESULT_APP_PICKED);
}

AndroidIntentList* AndroidIntentList::pending() { return g_pendingChooser; }
