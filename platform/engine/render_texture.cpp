/*
 * Wraps a texture in a frame buffer, points the renderer at it between begin and end, and shows
 * the result through a child sprite. Drawing goes through the renderer's target stack, so begin
 * and end must pair; drawing_ makes a repeated begin or a stray end do nothing. ensureFramebuffer
 * runs at creation and at each begin that starts drawing, so a texture with a new GL name gets a
 * new frame buffer. readImage binds the frame buffer itself, without the target stack.
 */
#include "platform/engine/render_texture.h"

#include <algorithm>

#include "platform/android/log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/renderer.h"
#include "platform/gl/gl_check.h"

namespace engine {

namespace {
const char kTag[] = "RenderTexture";
}

RenderTexture* RenderTexture::create(int width, int height) {
  auto* target = new RenderTexture();
  return autoreleased(target, target->initWithSize(width, height));
}

bool RenderTexture::initWithSize(int width, int height) {
  if (!Node::init() || !Renderer::current()) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "no renderer: a render texture needs a GL context");
    return false;
  }
  Texture2D* texture = Texture2D::createRenderTarget(width, height);
  if (!texture) return false;
  // Stored before ensureFramebuffer, which attaches texture_.
  texture_ = texture;
  width_ = width;
  height_ = height;
  if (!ensureFramebuffer()) return false;
  Sprite* sprite = Sprite::createWithTexture(texture);
  if (!sprite) return false;
  sprite->setFlipY(true);
  sprite_ = sprite;
  addChild(sprite);
  setContentSize(Size(static_cast<float>(width), static_cast<float>(height)));
  sprite->setPosition(Vec2(width * 0.5f, height * 0.5f));
  return true;
}

bool RenderTexture::ensureFramebuffer() {
  // The frame buffer is reused only while it holds the texture's present name. A name of 0 never
  // matches, so a texture without storage goes on to be bound and attached anew.
  if (framebuffer_ && attached_ == texture_->getName() && attached_ != 0) return true;
  // bind() replaces the caller's texture binding, so that is noted here and put back right after.
  GLint previousTexture = 0;
  QD_GL(glGetIntegerv(GL_TEXTURE_BINDING_2D, &previousTexture));
  if (!texture_->bind()) return false;
  QD_GL(glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previousTexture)));
  // A frame buffer name of a lost context is not deleted: it is not ours now.
  GLint previous = 0;
  QD_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous));
  QD_GL(glGenFramebuffers(1, &framebuffer_));
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_));
  QD_GL(glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture_->getName(), 0));
  GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
  attached_ = texture_->getName();
  if (status != GL_FRAMEBUFFER_COMPLETE) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "frame buffer incomplete (0x%04x)", status);
    return false;
  }
  return true;
}

RenderTexture::~RenderTexture() {
  if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
}

void RenderTexture::begin() {
  Renderer* renderer = Renderer::current();
  // A second begin is refused, so this target has one entry on the renderer's stack and one end
  // takes it off.
  if (!renderer || drawing_ || !ensureFramebuffer()) return;
  renderer->pushTarget(framebuffer_, width_, height_);
  drawing_ = true;
}

void RenderTexture::beginWithClear(float r, float g, float b, float a) {
  begin();
  if (!drawing_) return;
  QD_GL(glClearColor(r, g, b, a));
  QD_GL(glClear(GL_COLOR_BUFFER_BIT));
}

void RenderTexture::clear(float r, float g, float b, float a) {
  bool wasDrawing = drawing_;
  if (!wasDrawing) begin();
  QD_GL(glClearColor(r, g, b, a));
  QD_GL(glClear(GL_COLOR_BUFFER_BIT));
  if (!wasDrawing) end();
}

void RenderTexture::drawNode(Node* node) {
  Renderer* renderer = Renderer::current();
  if (!renderer || !drawing_ || !node) return;
  // Starting from the parent's world transform puts the node where it stands in the world, with
  // the world's origin at the target's corner. A node without a parent starts from the default
  // matrix.
  Mat4 parent;
  if (Node* p = node->getParent()) parent = p->nodeToWorldTransform();
  node->visit(renderer, parent, kVisitTransformDirty);
}

void RenderTexture::end() {
  Renderer* renderer = Renderer::current();
  if (!renderer || !drawing_) return;
  renderer->popTarget();
  drawing_ = false;
}

bool RenderTexture::readImage(Image* image) const {
  if (!framebuffer_) return false;
  // Filled in a local and moved out at the end, so *image keeps its old contents when nothing can
  // be read.
  Image out;
  out.width = width_;
  out.height = height_;
  out.channels = 4;
  std::vector<uint8_t> raw(static_cast<size_t>(out.rowBytes()) * static_cast<size_t>(height_));
  GLint previous = 0;
  QD_GL(glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous));
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_));
  // RGBA rows are whole multiples of 4 bytes, so this alignment adds no padding between them.
  QD_GL(glPixelStorei(GL_PACK_ALIGNMENT, 4));
  QD_GL(glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, raw.data()));
  QD_GL(glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous)));
  out.pixels.resize(raw.size());
  const size_t row = static_cast<size_t>(out.rowBytes());
  for (int y = 0; y < height_; ++y) {
    // GL rows start at the bottom.
    const uint8_t* src = &raw[static_cast<size_t>(height_ - 1 - y) * row];
    uint8_t* dst = &out.pixels[static_cast<size_t>(y) * row];
    for (size_t i = 0; i < row; i += 4) {
      unsigned a = src[i + 3];
      for (int c = 0; c < 3; ++c) {
        // Divides the alpha out, rounded to nearest: colour 64 at alpha 128 gives (64 * 255 + 64)
        // / 128 = 128. Colour greater than its alpha is capped at 255, and alpha 0 gives black
        // instead of a division by zero.
        dst[i + c] = a == 0 ? 0 : static_cast<uint8_t>(std::min(255u, (src[i + c] * 255u + a / 2) / a));
      }
      dst[i + 3] = static_cast<uint8_t>(a);
    }
  }
  *image = std::move(out);
  return true;
}

bool RenderTexture::saveToFile(const std::string& pathOrName, std::string* error) const {
  Image image;
  if (!readImage(&image)) {
    if (error) *error = "nothing to read back";
    return false;
  }
  std::string path = pathOrName;
  if (path.empty() || path[0] != '/') path = FileUtils::getInstance()->getWritablePath() + pathOrName;
  return writePngFile(path, image, error);
}

}  // namespace engine
