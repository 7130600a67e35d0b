// Copying the colour of one frame buffer into another by a blit, where the
// context has one (ES 3, or an ES 2 blit extension). Between two buffers of
// one size and one pixel format, laid out alike (framebuffer_flip.h), the
// driver can copy the bytes without drawing.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace gl {

class FramebufferBlitter {
 public:
  // The blit of the current context (looked up once; keep it with the
  // context and look again after a lost one).
  static FramebufferBlitter ofCurrentContext();
  FramebufferBlitter() = default;

  bool available() const { return blit_ != nullptr; }
  // Copies the lower-left width x height pixels of `from` into the same
  // pixels of `to`, unfiltered; the scissor test applies to it as to
  // drawing. Frame buffer `to` is bound afterwards. False, with nothing
  // done, when the context has no blit.
  bool copyColor(GLuint from, GLuint to, int width, int height) const;

 private:
  PFNGLBLITFRAMEBUFFERNVPROC blit_ = nullptr;
};

}  // namespace gl
