// Menu items: nodes a menu activates when a touch ends on them.
//
// An item is enabled or not and selected (pressed) or not; activate() calls
// its call-back, with the item as the sender, when it is enabled. Picture
// items show their normal picture, the selected one while pressed (the
// normal one when there is none) and the disabled one while disabled (the
// normal one when there is none); the item's content size is the normal
// picture's. A toggle holds items and shows the one at its selected index;
// activating it moves to the next index (wrapping) before the call-back.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/engine/node.h"

namespace engine {

class Sprite;

class MenuItem : public Node {
 public:
  using Callback = std::function<void(Ref* sender)>;

  static MenuItem* create(const Callback& callback = nullptr);
  bool initWithCallback(const Callback& callback);

  virtual void activate();
  virtual void selected() { selected_ = true; }
  virtual void unselected() { selected_ = false; }
  bool isSelected() const { return selected_; }
  virtual void setEnabled(bool enabled) { enabled_ = enabled; }
  bool isEnabled() const { return enabled_; }
  void setCallback(const Callback& callback) { callback_ = callback; }
  // The rectangle the menu tests touches against, in the parent's space.
  virtual Rect rect() const { return boundingBox(); }

 protected:
  MenuItem();

 private:
  Callback callback_;
  bool enabled_ = true;
  bool selected_ = false;
};

class MenuItemSprite : public MenuItem {
 public:
  static MenuItemSprite* create(Node* normal, Node* selected, Node* disabled = nullptr,
                                const Callback& callback = nullptr);
  static MenuItemSprite* create(Node* normal, Node* selected, const Callback& callback) {
    return create(normal, selected, nullptr, callback);
  }
  bool initWithImages(Node* normal, Node* selected, Node* disabled, const Callback& callback);

  Node* getNormalImage() const { return normal_; }
  Node* getSelectedImage() const { return selected_; }
  Node* getDisabledImage() const { return disabled_; }
  void setNormalImage(Node* image);
  void setSelectedImage(Node* image);
  void setDisabledImage(Node* image);

  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;

 protected:
  MenuItemSprite() = default;

 private:
  void replaceImage(Node** slot, Node* image);
  void updateImagesVisibility();
  Node* normal_ = nullptr;
  Node* selected_ = nullptr;
  Node* disabled_ = nullptr;
};

// A picture item from image files (found through the file utilities).
class MenuItemImage : public MenuItemSprite {
 public:
  // Null when the normal picture cannot be loaded; an empty name is no picture.
  static MenuItemImage* create(const std::string& normal, const std::string& selected,
                               const std::string& disabled = "", const Callback& callback = nullptr);
  static MenuItemImage* create(const std::string& normal, const std::string& selected, const Callback& callback) {
    return create(normal, selected, "", callback);
  }

 protected:
  MenuItemImage() = default;
};

class MenuItemToggle : public MenuItem {
 public:
  static MenuItemToggle* create(const std::vector<MenuItem*>& items, const Callback& callback = nullptr);
  void addSubItem(MenuItem* item);
  const std::vector<MenuItem*>& getSubItems() const { return items_; }

  // Out-of-range indices are ignored.
  void setSelectedIndex(unsigned index);
  unsigned getSelectedIndex() const { return index_; }
  MenuItem* getSelectedItem() const;

  void activate() override;
  void selected() override;
  void unselected() override;
  void setEnabled(bool enabled) override;
  ~MenuItemToggle() override;

 protected:
  MenuItemToggle() = default;

 private:
  std::vector<MenuItem*> items_;  // retained
  unsigned index_ = 0;
};

}  // namespace engine
