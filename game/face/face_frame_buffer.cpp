/*
 * Gives the face renderer an off-screen target, turns the result into a top-down RGBA picture, and
 * puts the surrounding GL state back. The guard has to be constructed before setup, because setup
 * leaves its frame buffer bound and relies on someone else to restore the old one. Drawing and
 * readPicture follow while that binding holds, and the guard's destructor comes last. The
 * destructors call GL too, so they need the current context as much as the other methods.
 */
#include "game/face/face_frame_buffer.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/android/log.h"
#include "platform/gl/gl_check.h"

namespace {

const char kTag[] = "VlMub";

void setEnabled(GLenum capability, GLboolean enabled) {
  if (enabled) {
    glEnable(capability);
  } else {
    glDisable(capability);
  }
}

}  // namespace

FaceFrameBuffer::~FaceFrameBuffer() { release(); }

// Zeroing the names makes a second call harmless and tells setup that the buffers have to be made
// again.
void FaceFrameBuffer::release() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
  if (colour_) glDeleteRenderbuffers(1, &colour_);
  if (depth_) glDeleteRenderbuffers(1, &depth_);
  framebuffer_ = colour_ = depth_ = 0;
  size_ = 0;
}

// Creates the buffers on the first call or after a change of size, and otherwise reuses them. In
// both cases the frame buffer ends up bound.
int FaceFrameBuffer::setup(int n) {
  GLint largest = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  // largest starts at 0, so if the query yields nothing every size is refused. A side above the
  // limit would make the storage calls below fail.
  if (n <= 0 || n > largest) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "frame buffer side %d refused", n);
    return -3;
  }
  // Going from 256 to 512, say, drops all three objects, and the block below builds new ones.
  if (framebuffer_ && size_ != n) release();
  if (!framebuffer_) {
    // Creating the storage needs the render buffer binding, so the caller's is noted here and put
    // back after the second buffer.
    GLint previousRenderbuffer = 0;
    QD_GL(glGetIntegerv(GL_RENDERBUFFER_BINDING, &previousRenderbuffer));
    QD_GL(glGenRenderbuffers(1, &colour_));
    QD_GL(glGenRenderbuffers(1, &depth_));
    QD_GL(glGenFramebuffers(1, &framebuffer_));
    QD_GL(glBindRenderbuffer(GL_RENDERBUFFER, colour_));
    // RGBA8 is an ES 2 extension that every driver here has; the enum is the
    // desktop one.
    QD_GL(glRenderbufferStorage(GL_RENDERBUFFER, 0x8058 /* GL_RGBA8_OES */, n, n));
    QD_GL(glBindRenderbuffer(GL_RENDERBUFFER, depth_));
    QD_GL(glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, n, n));
    QD_GL(glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(previousRenderbuffer)));
    size_ = n;
  }
  // Done on reuse as well, since another frame buffer may have been bound since the last call.
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_));
  QD_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour_));
  QD_GL(glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_));
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE ? 0 : -4;
}

unsigned char* FaceFrameBuffer::readPicture(int n, bool unpremultiply) {
  if (n <= 0) return nullptr;
  // Widened to size_t before multiplying, so a large n can't overflow int. For n = 256 a row is
  // 1024 bytes and the picture 262144.
  const size_t row = static_cast<size_t>(n) * 4;
  const size_t bytes = row * static_cast<size_t>(n);
  auto* raw = static_cast<unsigned char*>(std::malloc(bytes));
  auto* picture = static_cast<unsigned char*>(std::malloc(bytes));
  // Either allocation may have failed; free accepts null, so both are released without telling
  // them apart.
  if (!raw || !picture) {
    std::free(raw);
    std::free(picture);
    return nullptr;
  }
  // Rows of n * 4 bytes need no padding at this alignment. Under an alignment of 8, n = 3 would
  // pad each 12-byte row to 16 and write past the buffer.
  QD_GL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
  QD_GL(glReadPixels(0, 0, n, n, GL_RGBA, GL_UNSIGNED_BYTE, raw));
  for (int y = 0; y < n; ++y) {
    // Turns the picture upright: for n = 4, row 0 is copied from raw row 3.
    std::memcpy(picture + static_cast<size_t>(y) * row, raw + static_cast<size_t>(n - 1 - y) * row, row);
  }
  std::free(raw);
  if (unpremultiply) {
    for (size_t i = 0; i < bytes; i += 4) {
      const unsigned a = picture[i + 3];
      // Alpha 0 would divide by zero, and alpha 255 would change nothing.
      if (a == 0 || a == 255) continue;
      const float alpha = static_cast<float>(a) / 255.0f;
      for (int c = 0; c < 3; ++c) {
        // With alpha 128, a colour of 100 becomes 199 (100 / 0.502, cut to an integer), and 200
        // would become 398 and is held at 255.
        const int value = static_cast<int>(static_cast<float>(picture[i + c]) / alpha);
        picture[i + c] = static_cast<unsigned char>(std::min(255, value));
      }
    }
  }
  return picture;
}

// Reads the state from GL itself and not from an engine cache, so it restores what was really set.
// The texture saved is the one bound to the unit active at this moment.
GlStateGuard::GlStateGuard() {
  glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer_);
  glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer_);
  glGetIntegerv(GL_VIEWPORT, viewport_);
  glGetIntegerv(GL_CURRENT_PROGRAM, &program_);
  glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer_);
  glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer_);
  glGetIntegerv(GL_ACTIVE_TEXTURE, &activeTexture_);
  glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture_);
  blend_ = glIsEnabled(GL_BLEND);
  cull_ = glIsEnabled(GL_CULL_FACE);
  depthTest_ = glIsEnabled(GL_DEPTH_TEST);
  scissor_ = glIsEnabled(GL_SCISSOR_TEST);
  glGetIntegerv(GL_BLEND_SRC_RGB, &blendSrcRgb_);
  glGetIntegerv(GL_BLEND_DST_RGB, &blendDstRgb_);
  glGetIntegerv(GL_BLEND_SRC_ALPHA, &blendSrcAlpha_);
  glGetIntegerv(GL_BLEND_DST_ALPHA, &blendDstAlpha_);
  glGetIntegerv(GL_BLEND_EQUATION_RGB, &blendEquationRgb_);
  glGetIntegerv(GL_BLEND_EQUATION_ALPHA, &blendEquationAlpha_);
  glGetIntegerv(GL_CULL_FACE_MODE, &cullMode_);
  glGetIntegerv(GL_FRONT_FACE, &frontFace_);
  glGetIntegerv(GL_DEPTH_FUNC, &depthFunc_);
  glGetBooleanv(GL_DEPTH_WRITEMASK, &depthMask_);
  glGetBooleanv(GL_COLOR_WRITEMASK, colourMask_);
  glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour_);
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment_);
  glGetIntegerv(GL_UNPACK_ALIGNMENT, &unpackAlignment_);
  // Only the enabled flags of attributes 0 to 7 are kept, not their pointers or formats.
  for (int i = 0; i < kAttributes; ++i) {
    glGetVertexAttribiv(static_cast<GLuint>(i), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &attributeEnabled_[i]);
  }
}

// Puts back each value the constructor read. Bindings are restored by name, so the objects must
// not be deleted while the guard lives.
GlStateGuard::~GlStateGuard() {
  glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(framebuffer_));
  glBindRenderbuffer(GL_RENDERBUFFER, static_cast<GLuint>(renderbuffer_));
  glViewport(viewport_[0], viewport_[1], viewport_[2], viewport_[3]);
  glUseProgram(static_cast<GLuint>(program_));
  glBindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer_));
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer_));
  // The unit has to be selected first, because glBindTexture acts on the active unit.
  glActiveTexture(static_cast<GLenum>(activeTexture_));
  glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture_));
  setEnabled(GL_BLEND, blend_);
  setEnabled(GL_CULL_FACE, cull_);
  setEnabled(GL_DEPTH_TEST, depthTest_);
  setEnabled(GL_SCISSOR_TEST, scissor_);
  glBlendFuncSeparate(static_cast<GLenum>(blendSrcRgb_), static_cast<GLenum>(blendDstRgb_),
                      static_cast<GLenum>(blendSrcAlpha_), static_cast<GLenum>(blendDstAlpha_));
  glBlendEquationSeparate(static_cast<GLenum>(blendEquationRgb_), static_cast<GLenum>(blendEquationAlpha_));
  glCullFace(static_cast<GLenum>(cullMode_));
  glFrontFace(static_cast<GLenum>(frontFace_));
  glDepthFunc(static_cast<GLenum>(depthFunc_));
  glDepthMask(depthMask_);
  glColorMask(colourMask_[0], colourMask_[1], colourMask_[2], colourMask_[3]);
  glClearColor(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3]);
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment_);
  glPixelStorei(GL_UNPACK_ALIGNMENT, unpackAlignment_);
  for (int i = 0; i < kAttributes; ++i) {
    if (attributeEnabled_[i]) {
      glEnableVertexAttribArray(static_cast<GLuint>(i));
    } else {
      glDisableVertexAttribArray(static_cast<GLuint>(i));
    }
  }
}
