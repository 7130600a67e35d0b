// One HTTP request: the URL, the kind (GET only), a tag for the caller, and
// the call-back that gets the response. The request retains the call-back's
// target object until the call-back has run, so a scene waiting for its
// download stays alive until it has heard the answer.
#pragma once

#include <functional>
#include <string>

#include "platform/engine/ref.h"

namespace engine {

class HttpClient;
class HttpResponse;

class HttpRequest : public Ref {
 public:
  enum class Type { Get };
  using Callback = std::function<void(HttpClient*, HttpResponse*)>;

  static HttpRequest* create();

  void setUrl(const std::string& url) { url_ = url; }
  const std::string& getUrl() const { return url_; }
  void setRequestType(Type type) { type_ = type; }
  Type getRequestType() const { return type_; }
  void setTag(const std::string& tag) { tag_ = tag; }
  const std::string& getTag() const { return tag_; }

  // target may be null; it is retained until the call-back has run.
  void setResponseCallback(Ref* target, Callback callback);
  Ref* getTarget() const { return target_.get(); }
  const Callback& getCallback() const { return callback_; }
  // Drops the call-back and lets go of the target (after delivery).
  void clearResponseCallback();

 private:
  HttpRequest() = default;
  std::string url_;
  Type type_ = Type::Get;
  std::string tag_;
  RefPtr<Ref> target_;
  Callback callback_;
};

}  // namespace engine
