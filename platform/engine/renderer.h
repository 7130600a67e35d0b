// The GL ES 2 renderer of the node tree: one shader, one batch of quads.
//
// Drawing nodes hand the renderer quads whose corners are already in world
// (design) coordinates; consecutive quads with the same texture and blend
// function go to GL in one indexed draw. Anything that changes GL state
// outside the batch (render targets, clipping) flushes first. Vertex colours
// are premultiplied by their alpha, which suits the premultiplied textures
// (texture.h) under the default blend ONE, ONE_MINUS_SRC_ALPHA.
//
// Quads wholly outside the projected area are dropped as they come (the
// order of the others is kept).
//
// A frame on frame buffer 0 is recorded from beginFrame() to its first
// flush (the end of the first drawScene), clipped to what later quads
// leave visible (occlusion.h), and then drawn: what stood still
// comes from a picture kept from earlier frames (retained_frame.h), copied
// texel for texel (a blit of the bytes where the context has one), and the
// rest is drawn over it in order. The frame's colour is cleared at that
// first flush when no picture is copied over all of it. Nothing is drawn
// with depth or stencil tests, so those buffers are never cleared. The pixels are
// those of drawing every quad. Anything drawn after that first flush, and
// everything drawn into render targets, goes to GL as it comes. A quad of an opaque texture at full opacity under either alpha blend
// covers what lies below exactly as a copy would, so it is drawn without
// blending (same pixels, less work for a software rasteriser).
//
// The projection maps the design area (0..width, 0..height, y up) onto the
// viewport. One renderer per GL context; it is the current renderer from
// its creation until its destruction (render textures draw through it).
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/color.h"
#include "platform/engine/frame_readback.h"
#include "platform/engine/geometry.h"
#include "platform/engine/occlusion.h"
#include "platform/engine/quad.h"
#include "platform/engine/ref.h"
#include "platform/engine/retained_frame.h"
#include "platform/engine/texture.h"
#include "platform/gl/framebuffer_blit.h"

namespace engine {

class Node;

// The vertex colour for a tint and an opacity, premultiplied.
void setQuadColor(Quad* quad, const Color3B& color, uint8_t opacity);

// An axis-aligned rectangle of node coordinates taken through a transform,
// with texture coordinates u0 at its left and u1 at its right edge, vBottom
// and vTop at its bottom and top edges, tinted and faded.
Quad rectangleQuad(const Mat4& transform, const Rect& rect, float u0, float vBottom, float u1, float vTop,
                   const Color3B& color, uint8_t opacity);

class Renderer {
 public:
  // Builds the shader and buffers in the current GL context. Null with the
  // reason in *error when the shader does not compile.
  static std::unique_ptr<Renderer> create(std::string* error);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // The renderer drawing now; null when there is no GL context (logic runs).
  static Renderer* current();

  // Starts a frame on frame buffer 0: viewport of the surface in pixels,
  // projection of the design size, cleared to the colour before anything
  // of it is drawn.
  void beginFrame(int surfaceWidth, int surfaceHeight, const Size& designSize,
                  const Color4F& clear = Color4F(0.f, 0.f, 0.f, 1.f));
  // Visits the scene (when not null) and flushes.
  void drawScene(Node* scene);
  void endFrame() { flush(); }

  void addQuad(Texture2D* texture, const BlendFunc& blend, const Quad& quad);
  // The 1x1 white texture that untextured quads (colour layers) use.
  Texture2D* whiteTexture() const { return white_.get(); }
  void flush();

  // Render targets: draws into the bound frame buffer with a projection of
  // its size until popped; the previous binding, viewport and projection
  // come back on pop.
  void pushTarget(GLuint framebuffer, int width, int height);
  void popTarget();

  // While a sprite batch draws its subtree every sprite draws its texture.
  void pushBatchTexture(Texture2D* texture) { batchOverrides_.push_back(texture); }
  void popBatchTexture() {
    if (!batchOverrides_.empty()) batchOverrides_.pop_back();
  }
  Texture2D* batchTextureOverride() const { return batchOverrides_.empty() ? nullptr : batchOverrides_.back(); }

  // Clipping to a rectangle in world coordinates (nested clips intersect).
  void pushClip(const Rect& worldRect);
  void popClip();

  // The projection now in use (design or target size).
  const Size& projectionSize() const { return projection_; }

  // After another GL user changed state (the face renderer): nothing to do
  // but forget what the renderer believes is bound; each flush binds all.
  void resetGLStateCache();
  // After a lost context: forgets the GL objects of the old context and
  // builds them again in the current one. False when the shader fails.
  bool reloadAfterContextLoss(std::string* error);

  // Statistics of the frame so far.
  int drawCalls() const { return drawCalls_; }
  int quadsDrawn() const { return quadsDrawn_; }
  // Since the renderer was made: frames that copied the kept picture, how
  // often the picture was drawn anew, and how often only where it changed.
  int framesFromPicture() const { return framesFromPicture_; }
  int picturesDrawn() const { return picturesDrawn_; }
  int picturesRepainted() const { return picturesRepainted_; }
  // The number of the frame begun last, counted over all renderers (0
  // before the first).
  uint64_t frameSerial() const { return frameSerial_; }
  // GL's rows of frame buffer 0 (from the bottom) where the last frame may
  // differ from the frame before it: those of the quads drawn over the
  // kept picture in either frame and of the picture's repainted parts.
  // False when that is not known (the picture was not copied in both, the
  // frame setup changed, something was drawn there outside the recorded
  // frame or another GL user was at work): any pixel may differ.
  bool changedRows(std::vector<RowSpan>* rows) const;

  // On by default; off, every quad of every frame is drawn whole, the
  // parts later quads hide included (tests compare).
  void setRetainedFrames(bool enabled);

 private:
  struct Target {
    GLint framebuffer;
    GLint viewport[4];
    Size projection;
    std::vector<Rect> clips;
  };
  Renderer() = default;
  bool buildGLObjects(std::string* error);
  void applyProjection(GLint location);
  // The clip now in force, in the pixels of the bound frame buffer.
  void updateClip();
  void applyScissor(bool clipped, const PixelRect& clip);
  // One quad into the batch, which goes to GL when its state changes.
  void emit(const DrawCommand& command);
  void flushBatch();
  // The recorded frame to GL, through the kept picture where it can.
  void drawRecorded();
  // The kept commands into the picture: all of it, or only the regions of
  // `repaint` when that is not empty (the rest of the picture stays).
  bool drawPicture(const std::vector<DrawCommand>& commands, const std::vector<uint8_t>& kept,
                   const std::vector<PixelRect>& repaint);
  void repaintPicture(const std::vector<DrawCommand>& commands, const std::vector<uint8_t>& kept,
                      const PixelRect& region);
  bool ensurePicture();
  void releasePicture();
  // The channel order of the window's frame buffer (GL_RGBA or GL_BGRA_EXT).
  static GLenum windowLayout();
  // The window-ordered copy of the picture brought up to date, whole or in
  // one region (no-op without one).
  void updateWindowCopy(const PixelRect* region);
  // False when the picture could not be copied (nothing drawn).
  bool copyPicture();
  // Clears the frame buffer's colour, all of it.
  void clearFrame();
  // Where the frame just recorded can differ from the one before.
  void noteDamage(const std::vector<DrawCommand>& commands, const RetainedFrame::Plan& plan, bool fromPicture);

  GLuint program_ = 0;
  GLint mvpLocation_ = -1;
  GLint textureLocation_ = -1;
  GLuint vertexBuffer_ = 0;
  GLuint indexBuffer_ = 0;
  RefPtr<Texture2D> white_;

  GLuint plainProgram_ = 0;  // textures drawn as they are, no colour
  GLint plainMvpLocation_ = -1;
  GLint plainTextureLocation_ = -1;
  GLuint copyProgram_ = 0;
  GLint copyTextureLocation_ = -1;
  gl::FramebufferBlitter blitter_;

  std::vector<Quad> quads_;
  RefPtr<Texture2D> batchTexture_;
  BlendFunc batchBlend_ = BlendFunc::premultiplied();
  bool batchOpaque_ = false;  // the batch is drawn without blending
  bool batchClipped_ = false;
  PixelRect batchClip_;

  // The frame being recorded, with its textures kept alive until drawn.
  bool recording_ = false;
  std::vector<DrawCommand> recorded_;
  std::vector<RefPtr<Texture2D>> recordedTextures_;
  FrameSetup frameSetup_;
  RetainedFrame retained_;
  bool retainedEnabled_ = true;
  bool cutHidden_ = true;  // occlusion.h
  CoverCache covers_;
  GLuint pictureFramebuffer_ = 0;
  RefPtr<Texture2D> pictureTexture_;
  // The picture in the window's channel order, when that is not GL's.
  GLuint windowCopyFramebuffer_ = 0;
  RefPtr<Texture2D> windowCopyTexture_;
  // What each frame blits the picture from (0: drawn as a quad instead).
  GLuint copySource_ = 0;
  // What changedRows() knows: this frame's and the last one's.
  uint64_t frameSerial_ = 0;
  bool damageKnown_ = false;
  std::vector<PixelRect> damage_;
  std::vector<PixelRect> liveNow_, liveBefore_;
  bool fromPictureNow_ = false, fromPictureBefore_ = false;
  bool unrecordedNow_ = false, unrecordedBefore_ = false;
  FrameSetup setupBefore_;
  int framesFromPicture_ = 0;
  int picturesDrawn_ = 0;
  int picturesRepainted_ = 0;

  bool clipped_ = false;  // the clip stack's top, in pixels
  PixelRect clip_;
  bool scissorKnown_ = false;  // what GL's scissor state is
  bool scissorOn_ = false;
  PixelRect scissor_;

  Size projection_;
  GLint viewport_[4] = {0, 0, 0, 0};
  std::vector<Rect> clips_;
  std::vector<Target> targets_;
  std::vector<Texture2D*> batchOverrides_;

  int drawCalls_ = 0;
  int quadsDrawn_ = 0;
};

}  // namespace engine
