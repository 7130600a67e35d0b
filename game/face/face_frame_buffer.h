// The face adapter's GL side that is not the kit's: the off-screen frame
// buffer the face is drawn into, the read-back of the picture and the guard
// that gives the engine its GL state back after the face renderer ran.
// GL thread only, with a current context.
#pragma once

#include <GLES2/gl2.h>

// One frame buffer with an RGBA8 colour and a DEPTH_COMPONENT16 depth
// render buffer of n x n pixels. Made on first use, made again when n
// changes, deleted with the object.
class FaceFrameBuffer {
 public:
  FaceFrameBuffer() = default;
  ~FaceFrameBuffer();
  FaceFrameBuffer(const FaceFrameBuffer&) = delete;
  FaceFrameBuffer& operator=(const FaceFrameBuffer&) = delete;

  // Sizes the storage to n x n and binds the frame buffer. 0 when it is
  // complete; -3 when n is not a usable size (1 to the largest render buffer
  // side); -4 when the frame buffer is incomplete.
  int setup(int n);
  GLuint framebuffer() const { return framebuffer_; }
  int size() const { return size_; }

  // requires: a bound frame buffer of at least n x n; n > 0.
  // ensures: a new malloc'd n x n x 4 buffer, RGBA, row 0 the top of the
  //          picture (GL reads from the bottom). With unpremultiply, a pixel
  //          of alpha a in 1..254 has each colour c replaced by
  //          min(255, (int)(c / (a / 255))) in single precision; others are
  //          copied. Null when the buffer cannot be allocated.
  static unsigned char* readPicture(int n, bool unpremultiply);

 private:
  void release();
  GLuint framebuffer_ = 0;
  GLuint colour_ = 0;
  GLuint depth_ = 0;
  int size_ = 0;
};

// Saves on construction and restores on destruction the GL state a face
// render changes: frame buffer, render buffer, viewport, program, buffers,
// bound texture and active unit, blending, culling, depth test and mask,
// scissor test, clear colour, colour mask, pixel alignments and which of
// the first vertex attribute arrays are enabled.
class GlStateGuard {
 public:
  GlStateGuard();
  ~GlStateGuard();
  GlStateGuard(const GlStateGuard&) = delete;
  GlStateGuard& operator=(const GlStateGuard&) = delete;

  static constexpr int kAttributes = 8;

 private:
  GLint framebuffer_ = 0, renderbuffer_ = 0, viewport_[4] = {0, 0, 0, 0};
  GLint program_ = 0, arrayBuffer_ = 0, elementBuffer_ = 0, activeTexture_ = GL_TEXTURE0, texture_ = 0;
  GLboolean blend_ = GL_FALSE, cull_ = GL_FALSE, depthTest_ = GL_FALSE, scissor_ = GL_FALSE;
  GLint blendSrcRgb_ = GL_ONE, blendDstRgb_ = GL_ZERO, blendSrcAlpha_ = GL_ONE, blendDstAlpha_ = GL_ZERO;
  GLint blendEquationRgb_ = GL_FUNC_ADD, blendEquationAlpha_ = GL_FUNC_ADD;
  GLint cullMode_ = GL_BACK, frontFace_ = GL_CCW, depthFunc_ = GL_LESS;
  GLboolean depthMask_ = GL_TRUE, colourMask_[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
  GLfloat clearColour_[4] = {0, 0, 0, 0};
  GLint packAlignment_ = 4, unpackAlignment_ = 4;
  GLint attributeEnabled_[kAttributes] = {0};
};
