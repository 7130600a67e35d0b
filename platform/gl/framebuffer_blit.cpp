/*
 * Finds whichever blit function the current context offers and uses it to copy colour between two
 * frame buffers. The pointer is stored in the blitter, and a null one makes copyColor() return
 * false before it touches any binding.
 */
#include "platform/gl/framebuffer_blit.h"

#include <EGL/egl.h>

#include "platform/gl/extensions.h"

namespace gl {

namespace {

// The core ES 3 function and the ES 2 extensions share one signature and
// the read and draw targets' values.
constexpr GLenum kReadFramebuffer = GL_READ_FRAMEBUFFER_NV;
constexpr GLenum kDrawFramebuffer = GL_DRAW_FRAMEBUFFER_NV;

}  // namespace

FramebufferBlitter FramebufferBlitter::ofCurrentContext() {
  const char* name = nullptr;
  if (isEs3OrLater()) {
    name = "glBlitFramebuffer";
  } else if (hasExtension("GL_NV_framebuffer_blit")) {
    name = "glBlitFramebufferNV";
  } else if (hasExtension("GL_ANGLE_framebuffer_blit")) {
    name = "glBlitFramebufferANGLE";
  }
  FramebufferBlitter blitter;
  if (name) blitter.blit_ = reinterpret_cast<PFNGLBLITFRAMEBUFFERNVPROC>(eglGetProcAddress(name));
  return blitter;
}

bool FramebufferBlitter::copyColor(GLuint from, GLuint to, int width, int height) const {
  if (!blit_) return false;
  glBindFramebuffer(kReadFramebuffer, from);
  glBindFramebuffer(kDrawFramebuffer, to);
  blit_(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  // GL_FRAMEBUFFER sets both the read and the draw binding, so reading no longer refers to `from`.
  glBindFramebuffer(GL_FRAMEBUFFER, to);
  return true;
}

}  // namespace gl
