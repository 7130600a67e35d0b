// The menu of a tab: an engine menu that refuses touches beginning outside
// its clip rectangle (world coordinates), so buttons scrolled under the
// header or the tab bar do not react. A zero-size rectangle clips nothing.
#pragma once

#include "platform/engine/geometry.h"
#include "platform/engine/menu.h"

class ScrollMenu : public engine::Menu {
 public:
  static ScrollMenu* create();

  void setClipRect(const engine::Rect& rect) { clipRect_ = rect; }
  const engine::Rect& getClipRect() const { return clipRect_; }

  bool onTouchBegan(engine::Touch* touch) override;

 protected:
  ScrollMenu() = default;

 private:
  engine::Rect clipRect_;
};
