// Sprites: a rectangle of a texture drawn at a node.
//
// The content size is the frame's untrimmed size; a trimmed frame's picture
// sits inside it at the frame's offset. Flipping mirrors the picture inside
// the content size (a trimmed offset is mirrored with it). The colour tints,
// the displayed opacity fades; the blend function defaults to the one for
// premultiplied pictures. Drawing is skipped without a renderer. Inside a
// sprite batch the batch's texture is drawn (sprite_batch_node.h).
#pragma once

#include <functional>
#include <string>

#include "platform/engine/node.h"
#include "platform/engine/renderer.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture.h"

namespace engine {

class Sprite : public Node {
 public:
  // Null (logged) when the picture or frame cannot be found.
  static Sprite* create();
  static Sprite* create(const std::string& file);
  static Sprite* create(const std::string& file, const Rect& rect);
  static Sprite* createWithTexture(Texture2D* texture);
  static Sprite* createWithTexture(Texture2D* texture, const Rect& rect);
  static Sprite* createWithSpriteFrame(SpriteFrame* frame);
  static Sprite* createWithSpriteFrameName(const std::string& name);

  bool init() override;
  virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
  virtual bool initWithFile(const std::string& file);
  virtual bool initWithSpriteFrame(SpriteFrame* frame);

  Texture2D* getTexture() const { return texture_.get(); }
  // Keeps the texture rectangle; a null texture draws nothing.
  virtual void setTexture(Texture2D* texture);
  // The rectangle on the texture; the content size becomes its size.
  void setTextureRect(const Rect& rect);
  void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
  const Rect& getTextureRect() const { return rect_; }
  bool isTextureRectRotated() const { return rectRotated_; }
  // Where the trimmed picture lies inside the content size.
  const Vec2& getOffsetPosition() const { return offsetPosition_; }

  // Shows a frame: a sheet frame brings its texture; any frame its geometry.
  void setDisplayFrame(SpriteFrame* frame) override;
  bool isFrameDisplayed(SpriteFrame* frame) const;

  void setFlipX(bool flip);
  void setFlipY(bool flip);
  bool isFlipX() const { return flipX_; }
  bool isFlipY() const { return flipY_; }

  void setBlendFunc(const BlendFunc& blend) { blend_ = blend; }
  const BlendFunc& getBlendFunc() const { return blend_; }

  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
  // The quad in node coordinates (before the transform), for tests and
  // the batch's checks.
  Quad localQuad() const;

 protected:
  Sprite();

 private:
  void updateOffsetPosition();
  // A new sprite through an initialiser; autoreleased, null when it fails.
  static Sprite* make(const std::function<bool(Sprite*)>& init);

  RefPtr<Texture2D> texture_;
  Rect rect_;
  bool rectRotated_ = false;
  Vec2 unflippedOffset_;  // frame offset, y up
  Vec2 offsetPosition_;
  bool flipX_ = false;
  bool flipY_ = false;
  BlendFunc blend_ = BlendFunc::premultiplied();
};

}  // namespace engine
