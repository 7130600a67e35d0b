// The face kit's error log: one error-priority line to the Android log under
// the tag "VLI" per reported failure. Keeps no state; callable from any thread.
#pragma once

#include "facekit/log_tags.h"

namespace velmora {

class Log {
 public:
  // printf-style; the callers' messages end with "\n" themselves.
  static void e(const char* format, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace velmora
