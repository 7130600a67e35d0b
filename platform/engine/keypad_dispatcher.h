// Delivers the back key to every registered handler, in registration order.
// Changes during a delivery take effect after it: a handler removed during
// a delivery still gets that key, one added during it gets the next one.
// Handlers are not retained; a handler removes itself before it goes.
#pragma once

#include <vector>

namespace engine {

class KeypadDelegate {
 public:
  virtual ~KeypadDelegate() = default;
  virtual void keyBackClicked() {}
};

class KeypadDispatcher {
 public:
  // Adding a registered handler again keeps its place.
  void addDelegate(KeypadDelegate* delegate);
  void removeDelegate(KeypadDelegate* delegate);
  bool isRegistered(const KeypadDelegate* delegate) const;
  void dispatchBackKey();

 private:
  struct PendingChange {
    bool add;
    KeypadDelegate* delegate;
  };
  void apply(const PendingChange& change);
  std::vector<KeypadDelegate*> delegates_;
  std::vector<PendingChange> pending_;
  bool dispatching_ = false;
};

}  // namespace engine
