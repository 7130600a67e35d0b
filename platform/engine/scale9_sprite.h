// Nine-slice pictures: a frame or picture cut by its cap insets into three
// columns and three rows; drawn at a preferred size, the corners keep
// their size, the edges stretch along one axis and the centre along both.
//
// The insets are the centre rectangle in the picture's pixels (y down from
// its top); left unset they are the middle third each way. When the
// preferred size is smaller than the two caps together, the caps shrink in
// proportion and the centre vanishes. Rotated frames are drawn stretched
// whole (no slicing); trimmed frames are sliced over their stored rectangle.
#pragma once

#include <string>

#include "platform/engine/node.h"
#include "platform/engine/renderer.h"
#include "platform/engine/sprite_frame_cache.h"

namespace engine {

class Scale9Sprite : public Node {
 public:
  // Null when the frame or picture is unknown.
  static Scale9Sprite* createWithSpriteFrameName(const std::string& name, const Rect& capInsets = Rect());
  static Scale9Sprite* create(const std::string& file, const Rect& capInsets = Rect());

  void setPreferredSize(const Size& size) { setContentSize(size); }
  Size getPreferredSize() const { return getContentSize(); }
  // The picture's own size.
  const Size& getOriginalSize() const { return rect_.size; }
  void setCapInsets(const Rect& insets);
  const Rect& getCapInsets() const { return insets_; }

  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

 protected:
  Scale9Sprite() = default;

 private:
  bool initWith(Texture2D* texture, const Rect& rect, bool rotated, const Rect& insets);
  RefPtr<Texture2D> texture_;
  Rect rect_;
  bool rotated_ = false;
  Rect insets_;
};

}  // namespace engine
