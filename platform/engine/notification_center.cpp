/*
 * Keeps a list of callbacks keyed by target and name, and calls the matching ones when a name is
 * posted. Removal flags entries; compact() erases them once no post is running, so a callback may
 * add, remove or post without disturbing the walk that called it.
 */
#include "platform/engine/notification_center.h"

#include <algorithm>

namespace engine {

NotificationCenter* NotificationCenter::getInstance() {
  static NotificationCenter instance;
  return &instance;
}

void NotificationCenter::addObserver(const void* target, const std::string& name,
                                     std::function<void()> callback) {
  observers_.push_back(Observer{target, name, std::move(callback), nextId_++, false});
}

void NotificationCenter::removeObserver(const void* target, const std::string& name) {
  for (auto& o : observers_)
    if (o.target == target && o.name == name) o.removed = true;
  compact();
}

void NotificationCenter::removeAllObservers(const void* target) {
  for (auto& o : observers_)
    if (o.target == target) o.removed = true;
  compact();
}

void NotificationCenter::postNotification(const std::string& name) {
  // Walk by id, so additions during the post (which get larger ids) wait for
  // the next post and removals are seen at once.
  unsigned long lastId = nextId_ - 1;
  // A count, not a flag: when a callback posts again, the inner post's compact() must not erase
  // entries the outer loop still indexes.
  ++posting_;
  for (size_t i = 0; i < observers_.size(); ++i) {
    // Ids ascend along the list, since entries are appended and erasing keeps their order.
    if (observers_[i].id > lastId) break;
    if (observers_[i].removed || observers_[i].name != name) continue;
    auto callback = observers_[i].callback;  // the observer may remove itself
    callback();
  }
  --posting_;
  compact();
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  return static_cast<size_t>(std::count_if(observers_.begin(), observers_.end(), [&](const Observer& o) {
    return !o.removed && o.name == name;
  }));
}

void NotificationCenter::compact() {
  if (posting_ > 0) return;
  observers_.erase(std::remove_if(observers_.begin(), observers_.end(), [](const Observer& o) { return o.removed; }),
                   observers_.end());
}

}  // namespace engine
