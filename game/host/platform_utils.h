// Dialogs, the browser, the screen lock and the resource directory through
// the host activity.
//
// The message dialog's target is reference counted (retain()/release(), as
// engine objects are): it is retained from the moment the dialog is shown
// until its close has been delivered or a later dialog replaced it. The
// host's close arrives on its own thread; the native only queues it, and
// the callback runs on the main thread when the engine drains its queue.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

class PlatformUtils {
 public:
  static void launchBrowser(const char* url);
  static void showAppStore(const char* url) { launchBrowser(url); }
  // The host shows the message and ends the app when it is dismissed.
  static void showFinishDialog(const char* title, const char* message);
  static void showEndDialog();
  static void keepScreenOn(bool on);
  static void showReward() {}
  // The host's resource directory (ending in "/"), asked once and cached;
  // the app's files directory + "res/" when the host has no such method.
  static std::string getResourceFilePath();

  // Shows a message dialog; when it closes, callback runs on target with a
  // pointer to the int the host reported. A later dialog replaces the pair.
  template <typename T, typename N>
  static void showDialog(const char* title, const char* message, T* target, void (T::*callback)(N*, void*)) {
    static_assert(std::is_convertible_v<T*, N*>, "the callback's node must be the target");
    if (!target || !callback) {
      showDialog(title, message, nullptr, nullptr);
      return;
    }
    target->retain();
    DialogListener listener;
    listener.keepAlive = std::shared_ptr<void>(target, [](void* p) { static_cast<T*>(p)->release(); });
    listener.call = [target, callback](int* result) { (target->*callback)(target, result); };
    showMessageDialog(title, message, std::move(listener));
  }
  // A dialog without a close callback.
  static void showDialog(const char* title, const char* message, std::nullptr_t, std::nullptr_t) {
    showMessageDialog(title, message, DialogListener());
  }

  // Main thread: what the "onCloseMessageDialog" native queues.
  static void deliverDialogClosed(int result);
  // Whether a dialog target is remembered (tests).
  static bool hasDialogListener();
  // Forgets the cached resource directory (tests).
  static void clearResourcePathCache();

 private:
  struct DialogListener {
    std::shared_ptr<void> keepAlive;  // releases the target when dropped
    std::function<void(int*)> call;
  };
  static void showMessageDialog(const char* title, const char* message, DialogListener listener);
};
