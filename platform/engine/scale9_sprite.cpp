/*
 * Makes a sprite from a sheet frame or a picture file and draws it as one quad when the frame is
 * rotated, otherwise as up to nine. Both create functions end in initWith(), which stores the
 * source rectangle before the insets because the default insets are computed from it. draw() works
 * out the slices afresh from the current content size, so a new preferred size needs no other
 * update.
 */
#include "platform/engine/scale9_sprite.h"

#include <algorithm>

#include "platform/engine/texture_cache.h"

namespace engine {

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& name, const Rect& capInsets) {
  SheetFrame* frame = SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
  if (!frame) return nullptr;
  auto* sprite = new Scale9Sprite();
  return autoreleased(sprite, sprite->initWith(frame->getTexture(), frame->getRect(), frame->isRotated(), capInsets));
}

Scale9Sprite* Scale9Sprite::create(const std::string& file, const Rect& capInsets) {
  Texture2D* texture = TextureCache::getInstance()->addImage(file);
  if (!texture) return nullptr;
  auto* sprite = new Scale9Sprite();
  Size size = texture->getContentSize();
  return autoreleased(sprite, sprite->initWith(texture, Rect(0, 0, size.width, size.height), false, capInsets));
}

bool Scale9Sprite::initWith(Texture2D* texture, const Rect& rect, bool rotated, const Rect& insets) {
  if (!Node::init() || !texture) return false;
  texture_ = texture;
  rect_ = rect;
  rotated_ = rotated;
  setAnchorPoint(Vec2(0.5f, 0.5f));
  setCapInsets(insets);
  setContentSize(rect.size);
  return true;
}

void Scale9Sprite::setCapInsets(const Rect& insets) {
  // An inset without width or height selects the middle third: a 90 by 60 picture gets (30, 20,
  // 30, 20).
  if (insets.size.width <= 0 || insets.size.height <= 0) {
    insets_ = Rect(rect_.size.width / 3, rect_.size.height / 3, rect_.size.width / 3, rect_.size.height / 3);
  } else {
    insets_ = insets;
  }
}

void Scale9Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t) {
  if (!renderer || !texture_) return;
  const Size& size = getContentSize();
  float tw = static_cast<float>(texture_->getPixelsWide()), th = static_cast<float>(texture_->getPixelsHigh());
  auto emit = [&](float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    // Drops cells without area, such as a cap of width 0 or a centre squeezed out.
    if (x1 <= x0 || y1 <= y0) return;
    // v is measured down the picture: v0 is the top edge.
    Quad quad = rectangleQuad(transform, Rect(x0, y0, x1 - x0, y1 - y0), u0 / tw, v1 / th, u1 / tw, v0 / th,
                              getColor(), getDisplayedOpacity());
    renderer->addQuad(texture_.get(), BlendFunc::premultiplied(), quad);
  };
  if (rotated_) {
    // Stored a quarter-turn clockwise; drawn whole.
    float left = rect_.origin.x, right = rect_.origin.x + rect_.size.height;
    // rect_ keeps the upright size, so width and height trade places in the texture: a 40 by 20
    // picture occupies 20 by 40 there. Moving right on screen moves down the texture, and moving
    // up on screen moves right in it.
    float top = rect_.origin.y, bottom = rect_.origin.y + rect_.size.width;
    Quad quad{};
    const float corners[4][4] = {{0, 0, left, top}, {size.width, 0, left, bottom}, {0, size.height, right, top},
                                 {size.width, size.height, right, bottom}};
    for (int i = 0; i < 4; ++i) {
      Vec2 world = transform.transformPoint(Vec2(corners[i][0], corners[i][1]));
      quad.corners[i] = {world.x, world.y, corners[i][2] / tw, corners[i][3] / th, 0, 0, 0, 0};
    }
    setQuadColor(&quad, getColor(), getDisplayedOpacity());
    renderer->addQuad(texture_.get(), BlendFunc::premultiplied(), quad);
    return;
  }
  // Source columns and rows (picture pixels, rows down) and target ones (y up).
  float capLeft = insets_.getMinX(), capRight = rect_.size.width - insets_.getMaxX();
  float capTop = insets_.getMinY(), capBottom = rect_.size.height - insets_.getMaxY();
  // Caps of 30 and 30 at a width of 30 give sx = 0.5: the columns fall at 0, 15, 15 and 30, and
  // emit() skips the empty centre. The small lower bound avoids dividing by zero when there are no
  // caps.
  float sx = std::min(1.f, size.width / std::max(1e-6f, capLeft + capRight));
  float sy = std::min(1.f, size.height / std::max(1e-6f, capTop + capBottom));
  // The source cuts are not scaled by sx or sy, so a shrunken cap still shows its whole part of
  // the picture.
  const float su[4] = {rect_.getMinX(), rect_.getMinX() + capLeft, rect_.getMinX() + insets_.getMaxX(),
                       rect_.getMaxX()};
  const float sv[4] = {rect_.getMinY(), rect_.getMinY() + capTop, rect_.getMinY() + insets_.getMaxY(),
                       rect_.getMaxY()};
  const float x[4] = {0, capLeft * sx, size.width - capRight * sx, size.width};
  const float y[4] = {size.height, size.height - capTop * sy, capBottom * sy, 0};  // top to bottom
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) {
      // y runs from top to bottom, so y[row + 1] is the lower edge that emit() expects first.
      emit(x[col], y[row + 1], x[col + 1], y[row], su[col], sv[row], su[col + 1], sv[row + 1]);
    }
  }
}

}  // namespace engine
