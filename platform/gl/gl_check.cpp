/*
 * Drains the pending GL errors by calling glGetError() until it reports none, logging each code
 * with its call site.
 */
#include "platform/gl/gl_check.h"

#include "platform/android/log.h"

namespace gl {

bool checkErrors(const char* call, const char* file, int line) {
  bool clean = true;
  for (GLenum error = glGetError(); error != GL_NO_ERROR; error = glGetError()) {
    android_log_print(ANDROID_LOG_ERROR, "GL", "%s:%d: %s raised 0x%04x", file, line, call, error);
    clean = false;
  }
  return clean;
}

}  // namespace gl
