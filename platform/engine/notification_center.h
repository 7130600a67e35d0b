// Named notifications: synchronous, observers called in registration order
// before post() returns. Observers are not retained; an observer removes
// itself (removeAllObservers) before it goes.
//
// Changes during a post: an observer removed during a post is not called
// later in that post; one added during a post is first called by the next.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class NotificationCenter {
 public:
  static NotificationCenter* getInstance();

  // Registers callback for name under target (any address that identifies
  // the observer). The same target may observe several names.
  void addObserver(const void* target, const std::string& name, std::function<void()> callback);
  void removeObserver(const void* target, const std::string& name);
  void removeAllObservers(const void* target);
  void postNotification(const std::string& name);

  size_t observerCount(const std::string& name) const;

 private:
  struct Observer {
    const void* target;
    std::string name;
    std::function<void()> callback;
    unsigned long id;
    bool removed;
  };
  std::vector<Observer> observers_;
  unsigned long nextId_ = 1;
  int posting_ = 0;
  void compact();
};

}  // namespace engine
