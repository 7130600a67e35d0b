// Error log of the face kit over platform/android's log layer.
#include "facekit/synth/log.h"

#include <cstdarg>

#include "platform/android/log.h"

namespace velmora {

void Log::e(const char* format, ...) {
  va_list args;
  va_start(args, format);
  android_log_vprint(ANDROID_LOG_ERROR, kLogTagSynth, format, args);
  va_end(args);
}

}  // namespace velmora
