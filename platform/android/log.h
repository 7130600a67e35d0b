// The Android log layer: tag, priority and text, written to the error stream.
// A test can install a sink to read what was logged.
#pragma once

#include <cstdarg>

#ifdef __cplusplus
extern "C" {
#endif

// Priorities, as the Android log numbers them.
enum AndroidLogPriority {
  ANDROID_LOG_VERBOSE = 2,
  ANDROID_LOG_DEBUG = 3,
  ANDROID_LOG_INFO = 4,
  ANDROID_LOG_WARN = 5,
  ANDROID_LOG_ERROR = 6,
  ANDROID_LOG_FATAL = 7,
};

// Writes one line "<priority letter>/<tag>: <text>" to the error stream.
// Returns the number of text bytes written; a null tag or text counts as "".
int android_log_write(int priority, const char* tag, const char* text);

// printf-style form of android_log_write; the text is cut at 4,000 bytes.
int android_log_print(int priority, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int android_log_vprint(int priority, const char* tag, const char* format, va_list args);

// A sink sees every line as well (after the error stream). Pass null to remove.
typedef void (*AndroidLogSink)(int priority, const char* tag, const char* text, void* user);
void android_log_set_sink(AndroidLogSink sink, void* user);

// Mutes the error stream (the sink still sees every line); for noisy tests.
void android_log_set_quiet(int quiet);

// The least priority the error stream shows (ANDROID_LOG_INFO unless set):
// debug and verbose lines are for a verbose run. The sink sees every line.
void android_log_set_min_priority(int priority);

#ifdef __cplusplus
}
#endif
