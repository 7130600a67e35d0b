/*
 * Runs the call-backs of activated items and keeps what an item shows in step with its state.
 * Picture items hold their pictures as children and show one of them according to the enabled and
 * selected flags; their overrides call the base first so that updateImagesVisibility() reads the
 * new flags. A toggle holds a reference to each of its items but has only the current one as a
 * child, under a tag of its own, so switching means swapping that child.
 */
#include "platform/engine/menu_item.h"

#include "platform/engine/sprite.h"

namespace engine {

namespace {
// The tag under which a toggle shows its current item.
constexpr int kCurrentItemTag = 0x7f000001;
}

MenuItem::MenuItem() { setAnchorPoint(Vec2(0.5f, 0.5f)); }

MenuItem* MenuItem::create(const Callback& callback) {
  auto* item = new MenuItem();
  return autoreleased(item, item->initWithCallback(callback));
}

bool MenuItem::initWithCallback(const Callback& callback) {
  if (!Node::init()) return false;
  callback_ = callback;
  return true;
}

void MenuItem::activate() {
  if (!enabled_ || !callback_) return;
  RefPtr<MenuItem> keep(this);  // the call-back may remove the item
  callback_(this);
}

MenuItemSprite* MenuItemSprite::create(Node* normal, Node* selected, Node* disabled, const Callback& callback) {
  auto* item = new MenuItemSprite();
  return autoreleased(item, item->initWithImages(normal, selected, disabled, callback));
}

bool MenuItemSprite::initWithImages(Node* normal, Node* selected, Node* disabled, const Callback& callback) {
  // Only the normal picture is required; without it the item is refused before a child is added.
  if (!normal || !initWithCallback(callback)) return false;
  setNormalImage(normal);
  setSelectedImage(selected);
  setDisabledImage(disabled);
  return true;
}

// slot points at one of the three picture fields. These are plain pointers: the child list holds
// the reference, so removing the old picture may destroy it. A null image just empties the slot.
void MenuItemSprite::replaceImage(Node** slot, Node* image) {
  if (*slot == image) return;
  if (*slot) removeChild(*slot, true);
  *slot = image;
  if (image) {
    addChild(image);
    image->setAnchorPoint(Vec2(0, 0));
    image->setPosition(Vec2(0, 0));
  }
  updateImagesVisibility();
}

void MenuItemSprite::setNormalImage(Node* image) {
  replaceImage(&normal_, image);
  // This also runs when the picture is unchanged, so setting the same node again picks up its new
  // size. With null the last size stays.
  if (normal_) setContentSize(normal_->getContentSize());
}
void MenuItemSprite::setSelectedImage(Node* image) { replaceImage(&selected_, image); }
void MenuItemSprite::setDisabledImage(Node* image) { replaceImage(&disabled_, image); }

// Disabled wins over selected: a pressed item that is disabled shows the disabled picture or,
// lacking one, the normal picture.
void MenuItemSprite::updateImagesVisibility() {
  Node* shown = normal_;
  if (!isEnabled()) {
    if (disabled_) shown = disabled_;
  } else if (isSelected() && selected_) {
    shown = selected_;
  }
  for (Node* image : {normal_, selected_, disabled_}) {
    if (image) image->setVisible(image == shown);
  }
}

void MenuItemSprite::selected() {
  MenuItem::selected();
  updateImagesVisibility();
}

void MenuItemSprite::unselected() {
  MenuItem::unselected();
  updateImagesVisibility();
}

void MenuItemSprite::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  updateImagesVisibility();
}

MenuItemImage* MenuItemImage::create(const std::string& normal, const std::string& selected,
                                     const std::string& disabled, const Callback& callback) {
  auto picture = [](const std::string& file) -> Node* { return file.empty() ? nullptr : Sprite::create(file); };
  Node* normalImage = picture(normal);
  if (!normalImage) return nullptr;
  auto* item = new MenuItemImage();
  return autoreleased(item, item->initWithImages(normalImage, picture(selected), picture(disabled), callback));
}

MenuItemToggle* MenuItemToggle::create(const std::vector<MenuItem*>& items, const Callback& callback) {
  auto* toggle = new MenuItemToggle();
  if (!toggle->initWithCallback(callback)) return autoreleased(toggle, false);
  for (MenuItem* item : items) toggle->addSubItem(item);
  toggle->setSelectedIndex(0);
  return autoreleased(toggle);
}

MenuItemToggle::~MenuItemToggle() {
  for (MenuItem* item : items_) item->release();
}

void MenuItemToggle::addSubItem(MenuItem* item) {
  if (!item) return;
  // This reference keeps the item alive while it is not the current child; the destructor gives it
  // back.
  item->retain();
  items_.push_back(item);
  if (items_.size() == 1) setSelectedIndex(0);
}

MenuItem* MenuItemToggle::getSelectedItem() const { return index_ < items_.size() ? items_[index_] : nullptr; }

void MenuItemToggle::setSelectedIndex(unsigned index) {
  if (index >= items_.size()) return;
  // The current child goes first even when the index stays the same, because addChild() refuses a
  // node that has a parent. Without clean-up, its actions and call-backs are kept for when it
  // shows again.
  if (Node* current = getChildByTag(kCurrentItemTag)) removeChild(current, false);
  index_ = index;
  MenuItem* item = items_[index];
  addChild(item, 0, kCurrentItemTag);
  Size size = item->getContentSize();
  setContentSize(size);
  // An unscaled item of 80 by 40 with the default anchor is placed at (40, 20) and covers the
  // toggle exactly.
  item->setPosition(Vec2(size.width * 0.5f, size.height * 0.5f));
}

void MenuItemToggle::activate() {
  if (!isEnabled()) return;
  // With three items, index 2 moves to (2 + 1) % 3 = 0. The test for an empty list avoids a
  // division by zero.
  if (!items_.empty()) setSelectedIndex((index_ + 1) % static_cast<unsigned>(items_.size()));
  MenuItem::activate();
}

void MenuItemToggle::selected() {
  MenuItem::selected();
  if (MenuItem* item = getSelectedItem()) item->selected();
}

// This has to run before the index moves, or the pressed item would stay selected; Menu calls
// unselected() before activate() for that reason as well.
void MenuItemToggle::unselected() {
  MenuItem::unselected();
  if (MenuItem* item = getSelectedItem()) item->unselected();
}

void MenuItemToggle::setEnabled(bool enabled) {
  MenuItem::setEnabled(enabled);
  // Items not showing are set too, so that each matches the toggle when its turn comes.
  for (MenuItem* item : items_) item->setEnabled(enabled);
}

}  // namespace engine
