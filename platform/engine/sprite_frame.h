// A named picture on a sheet: what a frame animation shows on a node.
//
// The frame carries its sheet geometry in texture pixels: the rectangle on
// the sheet, whether it is stored rotated, the offset of the trimmed picture
// from the centre of the untrimmed one and the untrimmed size. Drawing code
// subclasses it to attach the texture; logic only needs the name and the
// geometry (a cat's visible picture is its trimmed rectangle moved by the
// offset).
#pragma once

#include <string>

#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace engine {

class SpriteFrame : public Ref {
 public:
  // A new autoreleased frame; the untrimmed size defaults to the rect's.
  static SpriteFrame* create(const std::string& name, const Rect& rect = Rect());

  const std::string& getName() const { return name_; }
  const Rect& getRect() const { return rect_; }
  void setRect(const Rect& rect) { rect_ = rect; }
  bool isRotated() const { return rotated_; }
  void setRotated(bool rotated) { rotated_ = rotated; }
  const Vec2& getOffset() const { return offset_; }
  void setOffset(const Vec2& offset) { offset_ = offset; }
  const Size& getOriginalSize() const { return originalSize_; }
  void setOriginalSize(const Size& size) { originalSize_ = size; }

 protected:
  SpriteFrame(const std::string& name, const Rect& rect);

 private:
  std::string name_;
  Rect rect_;
  bool rotated_ = false;
  Vec2 offset_;
  Size originalSize_;
};

}  // namespace engine
