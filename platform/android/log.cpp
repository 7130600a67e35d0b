/*
 * Writes log lines to stderr and passes them to an optional sink, with one mutex guarding both the
 * output and the settings. The formatting calls end in android_log_write, so the same filtering
 * applies to them. Quiet mode and the minimum priority hold back only stderr; a sink receives the
 * filtered lines too.
 */
#include "platform/android/log.h"

#include <cstdio>
#include <mutex>

namespace {

std::mutex g_mutex;
AndroidLogSink g_sink = nullptr;
void* g_sinkUser = nullptr;
bool g_quiet = false;
int g_minPriority = ANDROID_LOG_INFO;

char priorityLetter(int priority) {
  switch (priority) {
    case ANDROID_LOG_VERBOSE: return 'V';
    case ANDROID_LOG_DEBUG: return 'D';
    case ANDROID_LOG_INFO: return 'I';
    case ANDROID_LOG_WARN: return 'W';
    case ANDROID_LOG_ERROR: return 'E';
    case ANDROID_LOG_FATAL: return 'F';
    default: return '?';
  }
}

}  // namespace

extern "C" int android_log_write(int priority, const char* tag, const char* text) {
  if (!tag) tag = "";
  if (!text) text = "";
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_quiet && priority >= g_minPriority) {
    std::fprintf(stderr, "%c/%s: %s\n", priorityLetter(priority), tag, text);
    std::fflush(stderr);
  }
  // The mutex is still held here and is not recursive, so a sink must not log or change these
  // settings itself.
  if (g_sink) g_sink(priority, tag, text, g_sinkUser);
  int n = 0;
  while (text[n]) ++n;
  return n;
}

extern "C" int android_log_vprint(int priority, const char* tag, const char* format, va_list args) {
  // Longer messages are cut to 3999 bytes plus the terminator, and the returned length is that of
  // the cut text.
  char buffer[4000];
  std::vsnprintf(buffer, sizeof buffer, format ? format : "", args);
  return android_log_write(priority, tag, buffer);
}

extern "C" int android_log_print(int priority, const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  int n = android_log_vprint(priority, tag, format, args);
  va_end(args);
  return n;
}

extern "C" void android_log_set_sink(AndroidLogSink sink, void* user) {
  // Function and user pointer change under one lock, so no line reaches a sink with the other's
  // pointer.
  std::lock_guard<std::mutex> lock(g_mutex);
  g_sink = sink;
  g_sinkUser = user;
}

extern "C" void android_log_set_quiet(int quiet) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_quiet = quiet != 0;
}

extern "C" void android_log_set_min_priority(int priority) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_minPriority = priority;
}
