/*
 * Turns a texture or a sheet frame into one textured quad. The initialisers lead to
 * setTextureRect() or setDisplayFrame(), which store the rectangle, rotation, trim offset and
 * content size; updateOffsetPosition() then works out where the picture lies inside the content,
 * and must run again after a change to any of these sizes, the offset or a flip. At draw time
 * localQuad() builds corners and texture coordinates from that state, and draw() moves the corners
 * to world space, colours them and hands the quad to the renderer.
 */
#include "platform/engine/sprite.h"

#include <utility>

#include "platform/android/log.h"
#include "platform/engine/texture_cache.h"

namespace engine {

namespace {

const char kTag[] = "Sprite";

}  // namespace

// The initialiser runs before make() returns, so the lambdas may capture the caller's arguments by
// reference.
Sprite* Sprite::make(const std::function<bool(Sprite*)>& init) {
  auto* sprite = new Sprite();
  return autoreleased(sprite, init(sprite));
}

Sprite::Sprite() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

Sprite* Sprite::create() {
  return make([](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& file) {
  return make([&](Sprite* s) { return s->initWithFile(file); });
}

Sprite* Sprite::create(const std::string& file, const Rect& rect) {
  return make([&](Sprite* s) {
    Texture2D* texture = TextureCache::getInstance()->addImage(file);
    return texture && s->initWithTexture(texture, rect);
  });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
  return make([&](Sprite* s) {
    return texture && s->initWithTexture(texture, Rect(0, 0, texture->getContentSize().width,
                                                       texture->getContentSize().height));
  });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect) {
  return make([&](Sprite* s) { return texture && s->initWithTexture(texture, rect); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* frame) {
  return make([&](Sprite* s) { return s->initWithSpriteFrame(frame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& name) {
  SpriteFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
  if (!frame) return nullptr;
  return createWithSpriteFrame(frame);
}

bool Sprite::init() { return initWithTexture(nullptr, Rect()); }

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
  // Node::init() is named outright: Sprite::init() calls this method, so the virtual init() would
  // recurse.
  if (!Node::init()) return false;
  texture_ = texture;
  setTextureRect(rect, rotated, rect.size);
  return true;
}

bool Sprite::initWithFile(const std::string& file) {
  Texture2D* texture = TextureCache::getInstance()->addImage(file);
  if (!texture) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "no picture '%s'", file.c_str());
    return false;
  }
  Size size = texture->getContentSize();
  return initWithTexture(texture, Rect(0, 0, size.width, size.height));
}

bool Sprite::initWithSpriteFrame(SpriteFrame* frame) {
  if (!frame || !initWithTexture(nullptr, Rect())) return false;
  setDisplayFrame(frame);
  return true;
}

void Sprite::setTexture(Texture2D* texture) { texture_ = texture; }

void Sprite::setTextureRect(const Rect& rect) { setTextureRect(rect, false, rect.size); }

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
  rect_ = rect;
  rectRotated_ = rotated;
  // A plain rectangle has no trim offset, so one left by an earlier frame is cleared.
  unflippedOffset_ = Vec2();
  setContentSize(untrimmedSize);
  updateOffsetPosition();
}

void Sprite::setDisplayFrame(SpriteFrame* frame) {
  Node::setDisplayFrame(frame);
  // A null frame leaves the present picture in place.
  if (!frame) return;
  // A plain SpriteFrame has no texture to give, so the sprite keeps its own and changes only the
  // geometry.
  if (auto* sheetFrame = dynamic_cast<SheetFrame*>(frame)) texture_ = sheetFrame->getTexture();
  rect_ = frame->getRect();
  rectRotated_ = frame->isRotated();
  unflippedOffset_ = frame->getOffset();
  setContentSize(frame->getOriginalSize());
  updateOffsetPosition();
}

bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
  if (!frame) return false;
  auto* sheetFrame = dynamic_cast<SheetFrame*>(frame);
  // Rotation, offset and name are not compared: two frames with the same texture and rectangle
  // count as the same.
  return (!sheetFrame || sheetFrame->getTexture() == texture_.get()) && frame->getRect() == rect_;
}

void Sprite::setFlipX(bool flip) {
  flipX_ = flip;
  updateOffsetPosition();
}

void Sprite::setFlipY(bool flip) {
  flipY_ = flip;
  updateOffsetPosition();
}

// The frame offset runs from centre to centre, so half the size difference turns it into the
// picture's lower left corner. With content 100x80, rectangle 60x40 and offset (5, -3) the corner
// is (25, 17); with flipX_ it is (15, 17), which swaps the left margin of 25 with the right one of
// 15.
void Sprite::updateOffsetPosition() {
  const Size& content = getContentSize();
  float dx = flipX_ ? -unflippedOffset_.x : unflippedOffset_.x;
  float dy = flipY_ ? -unflippedOffset_.y : unflippedOffset_.y;
  offsetPosition_ = Vec2(dx + (content.width - rect_.size.width) * 0.5f,
                         dy + (content.height - rect_.size.height) * 0.5f);
}

Quad Sprite::localQuad() const {
  Quad quad{};
  float x0 = offsetPosition_.x, y0 = offsetPosition_.y;
  float x1 = x0 + rect_.size.width, y1 = y0 + rect_.size.height;
  QuadVertex& bl = quad.corners[0];
  QuadVertex& br = quad.corners[1];
  QuadVertex& tl = quad.corners[2];
  QuadVertex& tr = quad.corners[3];
  bl.x = x0; bl.y = y0;
  br.x = x1; br.y = y0;
  tl.x = x0; tl.y = y1;
  tr.x = x1; tr.y = y1;
  // Without a texture the divisor is 1, which avoids dividing by zero.
  float tw = texture_ ? static_cast<float>(texture_->getPixelsWide()) : 1.f;
  float th = texture_ ? static_cast<float>(texture_->getPixelsHigh()) : 1.f;
  // t grows downwards on the picture.
  if (rectRotated_) {
    // Stored a quarter-turn clockwise: the shown left edge is the stored top
    // row, the shown bottom edge the stored left column.
    float left = rect_.origin.x / tw, right = (rect_.origin.x + rect_.size.height) / tw;
    // The rectangle's size is as shown, so on the sheet its height runs across and its width runs
    // down. A rectangle at (10, 20) of 30x40 on a 100x200 texture covers u 0.1 to 0.5 and v 0.1 to
    // 0.25.
    float top = rect_.origin.y / th, bottom = (rect_.origin.y + rect_.size.width) / th;
    // The shown x axis runs along v here, so a horizontal flip swaps top and bottom.
    if (flipX_) std::swap(top, bottom);
    if (flipY_) std::swap(left, right);
    bl.u = left;  bl.v = top;
    br.u = left;  br.v = bottom;
    tl.u = right; tl.v = top;
    tr.u = right; tr.v = bottom;
  } else {
    // The same rectangle stored upright covers u 0.1 to 0.4 and v 0.1 to 0.3.
    float left = rect_.origin.x / tw, right = (rect_.origin.x + rect_.size.width) / tw;
    float top = rect_.origin.y / th, bottom = (rect_.origin.y + rect_.size.height) / th;
    if (flipX_) std::swap(left, right);
    if (flipY_) std::swap(top, bottom);
    bl.u = left;  bl.v = bottom;
    br.u = right; br.v = bottom;
    tl.u = left;  tl.v = top;
    tr.u = right; tr.v = top;
  }
  return quad;
}

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
  if (!renderer) return;
  Texture2D* texture = renderer->batchTextureOverride() ? renderer->batchTextureOverride() : texture_.get();
  if (!texture || rect_.size.width <= 0 || rect_.size.height <= 0) return;
  Quad quad = localQuad();
  for (QuadVertex& v : quad.corners) {
    Vec2 world = transform.transformPoint(Vec2(v.x, v.y));
    v.x = world.x;
    v.y = world.y;
  }
  setQuadColor(&quad, getColor(), getDisplayedOpacity());
  renderer->addQuad(texture, blend_, quad);
}

}  // namespace engine
