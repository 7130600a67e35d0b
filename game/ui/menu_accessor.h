// What the main scene asks a tab for: the menu its scroll view forwards
// taps to.
#pragma once

class ScrollMenu;

class MenuAccessor {
 public:
  virtual ScrollMenu* getMenu() = 0;

 protected:
  ~MenuAccessor() = default;
};
