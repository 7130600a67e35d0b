// A stand-in for a tab layer that is not built yet: the visible area's size
// with the tab's name in its middle.
#pragma once

#include "platform/engine/layer.h"

class TabPlaceholderLayer : public engine::Layer {
 public:
  static TabPlaceholderLayer* create(int tab);
  int getTab() const { return tab_; }

 private:
  TabPlaceholderLayer() = default;
  bool initWithTab(int tab);
  int tab_ = 0;
};
