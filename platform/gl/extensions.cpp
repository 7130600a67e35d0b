/*
 * Reads the capabilities of the current GL context from its extension and version strings, so a
 * context must be current.
 */
#include "platform/gl/extensions.h"

#include <GLES2/gl2.h>

#include <cstdio>
#include <cstring>

namespace gl {

bool hasExtension(const char* name) {
  const auto* list = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!list || !name || !*name) return false;
  const size_t length = std::strlen(name);
  // Names are separated by spaces; a name may begin another's.
  for (const char* at = std::strstr(list, name); at; at = std::strstr(at + 1, name)) {
    // Searching for "GL_EXT_a" in "GL_EXT_ab GL_EXT_a" meets the longer name first; the end test
    // rejects it and the search goes on.
    const bool starts = at == list || at[-1] == ' ';
    const bool ends = at[length] == '\0' || at[length] == ' ';
    if (starts && ends) return true;
  }
  return false;
}

bool isEs3OrLater() {
  const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  int major = 0, minor = 0;
  return version && std::sscanf(version, "OpenGL ES %d.%d", &major, &minor) == 2 && major >= 3;
}

}  // namespace gl
