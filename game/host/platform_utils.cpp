/*
 * Forwards dialogs, the browser, the screen lock and the resource path to the host activity, and
 * brings the close of a message dialog back. showMessageDialog stores the listener in one
 * process-wide DialogState; the close passes through the main queue to deliverDialogClosed, which
 * empties that state and runs the callback. The state has no lock, so it belongs to the main
 * thread.
 */
#include "game/host/platform_utils.h"

#include "game/host/host_call.h"
#include "platform/android/log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/main_queue.h"

namespace {

// call uses the target through a raw pointer that keepAlive holds a reference for, so the two must
// be moved and dropped together.
struct DialogState {
  std::shared_ptr<void> keepAlive;
  std::function<void(int*)> call;
};

DialogState& dialog() {
  static DialogState state;
  return state;
}

std::string& resourcePathCache() {
  static std::string path;
  return path;
}

// The host may call this on its own UI thread: the close is queued to the
// main thread, where the callback may touch scene objects.
void JNICALL onCloseMessageDialog(JNIEnv*, jclass, jint result) {
  const int value = static_cast<int>(result);
  engine::MainQueue::getInstance()->post([value] { PlatformUtils::deliverDialogClosed(value); });
}

}  // namespace

void PlatformUtils::launchBrowser(const char* url) {
  host_bridge::callVoidStrings("launchBrowser", "(Ljava/lang/String;)V", {url});
}

void PlatformUtils::showFinishDialog(const char* title, const char* message) {
  host_bridge::callVoidStrings("showFinishDialog", "(Ljava/lang/String;Ljava/lang/String;)V", {title, message});
}

void PlatformUtils::showEndDialog() { host_bridge::callVoid("showEndDialog"); }

void PlatformUtils::keepScreenOn(bool on) { host_bridge::callVoidBool("keepScreenOn", on); }

std::string PlatformUtils::getResourceFilePath() {
  std::string& cache = resourcePathCache();
  // Empty means not asked yet or no usable answer, so a failed call is tried again next time; the
  // fallback path below isn't cached.
  if (!cache.empty()) return cache;
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "getResourceFilePath", "()Ljava/lang/String;")) {
    return engine::FileUtils::getInstance()->getWritablePath() + "res/";
  }
  auto path = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
  // When the host throws or returns null, the cache stays empty and the caller gets an empty
  // string.
  if (!info.env->ExceptionCheck() && path) cache = android_host::JniHelper::toUtf8(info.env, path);
  if (path) info.env->DeleteLocalRef(path);
  host_bridge::finishCall(info);
  return cache;
}

void PlatformUtils::clearResourcePathCache() { resourcePathCache().clear(); }

void PlatformUtils::showMessageDialog(const char* title, const char* message, DialogListener listener) {
  // The pair is stored and the native registered before the host call, so even an immediate close
  // finds both. When the host method is missing, an earlier pair stays.
  host_bridge::callVoidStrings("showMessageDialog", "(Ljava/lang/String;Ljava/lang/String;)V", {title, message},
                               [&listener](JNIEnv* env) {
                                 // The new pair replaces (and releases) any earlier one.
                                 dialog().keepAlive = std::move(listener.keepAlive);
                                 dialog().call = std::move(listener.call);
                                 host_bridge::registerNative(env, "onCloseMessageDialog", "(I)V",
                                                             reinterpret_cast<void*>(&onCloseMessageDialog));
                               });
}

void PlatformUtils::deliverDialogClosed(int result) {
  // Forgotten before the call, so a dialog the callback opens is kept; the
  // target is released after the callback has returned.
  DialogState closing = std::move(dialog());
  // A moved-from std::function has an unspecified value, so the slot is reset explicitly.
  dialog() = DialogState();
  int value = result;
  // A dialog shown without a target, or a repeated close that finds the state empty, ends here.
  if (closing.keepAlive && closing.call) closing.call(&value);
}

bool PlatformUtils::hasDialogListener() { return static_cast<bool>(dialog().keepAlive); }
