/*
 * Builds autoreleased frames; the untrimmed size is copied once, so a later setRect() leaves it as
 * it was.
 */
#include "platform/engine/sprite_frame.h"

namespace engine {

SpriteFrame::SpriteFrame(const std::string& name, const Rect& rect)
    : name_(name), rect_(rect), originalSize_(rect.size) {}

SpriteFrame* SpriteFrame::create(const std::string& name, const Rect& rect) {
  return autoreleased(new SpriteFrame(name, rect));
}

}  // namespace engine
