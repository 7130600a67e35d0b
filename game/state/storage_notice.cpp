/*
 * Logs each failed write, and calls the listener only while told is still false.
 */
#include "game/state/storage_notice.h"

#include <utility>

#include "platform/android/log.h"

namespace storage_notice {

namespace {

Listener& listener() {
  static Listener l;
  return l;
}
bool told = false;

}  // namespace

void setListener(Listener l) { listener() = std::move(l); }

void reportWriteFailure(const char* what) {
  android_log_print(ANDROID_LOG_ERROR, "storage", "cannot write %s", what ? what : "?");
  if (told) return;
  // Set before the call, so a write that fails inside the listener does not call it again.
  told = true;
  if (listener()) listener()();
}

bool given() { return told; }

void reset() { told = false; }

}  // namespace storage_notice
