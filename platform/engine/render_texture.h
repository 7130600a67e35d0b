// Render-to-texture: an off-screen RGBA target that nodes are drawn into,
// read back, saved as PNG, or shown as a sprite.
//
// The target has the given size in pixels, and drawing into it uses a
// projection of that size (one design unit a pixel). begin() saves the
// current frame buffer, viewport and projection and binds the target; end()
// restores them. Reading back gives rows from the top with straight alpha
// (the target holds premultiplied colour, which is divided out). Needs the
// current renderer (a GL context); without one create() gives null. After a
// lost context the target comes back empty at the next begin().
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "platform/engine/image.h"
#include "platform/engine/node.h"
#include "platform/engine/sprite.h"
#include "platform/engine/texture.h"

namespace engine {

class RenderTexture : public Node {
 public:
  static RenderTexture* create(int width, int height);
  ~RenderTexture() override;

  void begin();
  void beginWithClear(float r, float g, float b, float a);
  void clear(float r, float g, float b, float a);
  // Draws a node (with its subtree) into the target with its transform
  // relative to the target's origin; between begin() and end().
  void drawNode(Node* node);
  void end();

  // The target's pixels, rows from the top, straight alpha.
  bool readImage(Image* image) const;
  // Writes the pixels as an RGBA PNG at a full path (or under the writable
  // directory for a bare name).
  bool saveToFile(const std::string& pathOrName, std::string* error = nullptr) const;

  // The sprite that shows the target (drawn flipped, since GL rows start at
  // the bottom); a child of this node.
  Sprite* getSprite() const { return sprite_; }
  Texture2D* getTexture() const { return texture_.get(); }
  int getPixelsWide() const { return width_; }
  int getPixelsHigh() const { return height_; }

 protected:
  RenderTexture() = default;

 private:
  bool initWithSize(int width, int height);
  // (Re)makes the frame buffer around the texture: at creation, and after a
  // lost context made the texture upload anew (its contents are gone then).
  bool ensureFramebuffer();
  RefPtr<Texture2D> texture_;
  GLuint attached_ = 0;  // the texture name the frame buffer holds
  Sprite* sprite_ = nullptr;
  GLuint framebuffer_ = 0;
  int width_ = 0;
  int height_ = 0;
  bool drawing_ = false;
};

}  // namespace engine
