/*
 * Applies one effect per update() call, whatever progress value it is given. Firing just once is
 * up to the caller: ActionInstant::step() guards it with its done flag, while a composite calls
 * update() directly and keeps its own record.
 */
#include "platform/engine/actions_instant.h"

#include "platform/engine/node.h"

namespace engine {

CallFunc* CallFunc::create(std::function<void()> callback) {
  return autoreleased(new CallFunc(std::move(callback)));
}

void CallFunc::update(float) {
  // Calling an empty std::function throws, so an empty one is skipped.
  if (callback_) callback_();
}

CallFuncN* CallFuncN::create(std::function<void(Node*)> callback) {
  return autoreleased(new CallFuncN(std::move(callback)));
}

void CallFuncN::update(float) {
  if (callback_ && target_) callback_(target_);
}

RemoveSelf* RemoveSelf::create(bool cleanup) { return autoreleased(new RemoveSelf(cleanup)); }

void RemoveSelf::update(float) {
  if (target_) target_->removeFromParentAndCleanup(cleanup_);
}

Show* Show::create() { return autoreleased(new Show()); }
// The change stays after the action stops; nothing restores the earlier visibility.
void Show::update(float) {
  if (target_) target_->setVisible(true);
}

Hide* Hide::create() { return autoreleased(new Hide()); }
void Hide::update(float) {
  if (target_) target_->setVisible(false);
}

}  // namespace engine
