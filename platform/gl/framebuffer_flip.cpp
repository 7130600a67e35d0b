#include "platform/gl/framebuffer_flip.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include <cstring>

namespace gl {

bool flipBoundFramebufferLikeWindow() {
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  if (!extensions || !std::strstr(extensions, "GL_MESA_framebuffer_flip_y")) return false;
  auto parameter =
      reinterpret_cast<PFNGLFRAMEBUFFERPARAMETERIMESAPROC>(eglGetProcAddress("glFramebufferParameteriMESA"));
  if (!parameter) return false;
  parameter(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace gl
