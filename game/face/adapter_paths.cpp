/*
 * Keeps each path in its own zero-filled buffer, so an empty first byte means the slot is unset,
 * and checks a new path before touching the old one.
 */
#include "game/face/adapter_paths.h"

#include <sys/stat.h>

#include <cstring>

#include "platform/android/log.h"

namespace {
const char kTag[] = "VlMub";
}

AdapterPaths::AdapterPaths() { clear(); }

void AdapterPaths::clear() { std::memset(buffers_, 0, sizeof buffers_); }

int AdapterPaths::set(Slot slot, const char* path) {
  if (!path) return -1;
  const size_t length = std::strlen(path);
  if (length == 0 || length > kMaxPathLength) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "path refused: %zu bytes", length);
    return -1;
  }
  struct stat info;
  if (::stat(path, &info) != 0) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "no such file: %s", path);
    return -1;
  }
  // memcpy brings no terminator, so the buffer is zeroed first; at 1023 bytes, the longest path,
  // the last byte stays zero.
  std::memset(buffers_[slot], 0, kBufferSize);
  std::memcpy(buffers_[slot], path, length);
  return 0;
}
