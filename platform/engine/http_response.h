// The answer to one HTTP request, handed to its call-back on the main
// thread. Success means a 2xx status with a non-empty body; everything else
// (transport errors, time-outs, other statuses, an empty body) is a failure
// with a short reason in the error text.
#pragma once

#include <string>
#include <vector>

#include "platform/engine/http_request.h"
#include "platform/engine/ref.h"

namespace engine {

class HttpResponse : public Ref {
 public:
  static HttpResponse* create(HttpRequest* request);

  HttpRequest* getHttpRequest() const { return request_.get(); }
  bool isSucceed() const { return succeed_; }
  // The HTTP status; 0 when no answer came.
  long getResponseCode() const { return responseCode_; }
  // The body bytes as received (empty on transport errors).
  std::vector<char>* getResponseData() { return &data_; }
  const std::string& getErrorBuffer() const { return error_; }

  void setSucceed(bool succeed) { succeed_ = succeed; }
  void setResponseCode(long code) { responseCode_ = code; }
  void setResponseData(std::vector<char> data) { data_ = std::move(data); }
  void setErrorBuffer(const std::string& error) { error_ = error; }

 private:
  explicit HttpResponse(HttpRequest* request) : request_(request) {}
  RefPtr<HttpRequest> request_;
  bool succeed_ = false;
  long responseCode_ = 0;
  std::vector<char> data_;
  std::string error_;
};

}  // namespace engine
