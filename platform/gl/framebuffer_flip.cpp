/*
 * Sets Mesa's flip-y parameter on whichever frame buffer object is bound to GL_FRAMEBUFFER, so the
 * object must be bound first; success is read from glGetError() afterwards.
 */
#include "platform/gl/framebuffer_flip.h"

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

#include "platform/gl/extensions.h"

namespace gl {

bool flipBoundFramebufferLikeWindow() {
  if (!hasExtension("GL_MESA_framebuffer_flip_y")) return false;
  auto parameter =
      reinterpret_cast<PFNGLFRAMEBUFFERPARAMETERIMESAPROC>(eglGetProcAddress("glFramebufferParameteriMESA"));
  if (!parameter) return false;
  parameter(GL_FRAMEBUFFER, GL_FRAMEBUFFER_FLIP_Y_MESA, GL_TRUE);
  return glGetError() == GL_NO_ERROR;
}

}  // namespace gl
