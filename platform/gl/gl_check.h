// GL calls in debug builds go through QD_GL(...), which reports the call,
// file and line of any error the call raised. Release builds call directly.
#pragma once

#include <GLES2/gl2.h>

namespace gl {
// Reports every pending GL error for the given call; returns false if any.
bool checkErrors(const char* call, const char* file, int line);
}  // namespace gl

#ifndef NDEBUG
#define QD_GL(call)                                 \
  do {                                              \
    call;                                           \
    ::gl::checkErrors(#call, __FILE__, __LINE__);   \
  } while (0)
#else
#define QD_GL(call) \
  do {              \
    call;           \
  } while (0)
#endif
