// Share channels. A channel reports to its listener: ShareResult 2 once the
// share was handed to the host, 0 when the player picked an app in the
// chooser (only 0 means the share went ahead).
#pragma once

#include <cstddef>
#include <functional>

enum ShareResult {
  SHARE_RESULT_APP_PICKED = 0,
  SHARE_RESULT_HANDED_TO_HOST = 2,
};

class Share {
 public:
  Share() = default;
  virtual ~Share() = default;
  Share(const Share&) = delete;
  Share& operator=(const Share&) = delete;

  virtual void share(const char* text, const char* url, const char* image) = 0;
  virtual const char* getName() const = 0;

  template <typename T>
  void setListener(T* target, void (T::*callback)(Share*, ShareResult)) {
    if (!target || !callback) {
      setListener(nullptr, nullptr);
      return;
    }
    listenerTarget_ = target;
    listener_ = [target, callback](Share* channel, ShareResult result) { (target->*callback)(channel, result); };
  }
  void setListener(std::nullptr_t, std::nullptr_t) {
    listenerTarget_ = nullptr;
    listener_ = nullptr;
  }
  // Calls the listener with (this channel, r) when one is set.
  void callListener(ShareResult r);

 private:
  const void* listenerTarget_ = nullptr;
  std::function<void(Share*, ShareResult)> listener_;
};
