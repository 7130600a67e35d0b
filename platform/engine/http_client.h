// The HTTP client: requests run one after the other on a worker thread
// (libcurl), and each response is delivered exactly once on the main thread,
// through engine::MainQueue, so during a director tick.
//
// - Only http and https are spoken (redirects too, at most 5); TLS
//   certificates and host names are verified against the system's
//   certificate store.
// - Time-outs: connecting (10 s by default) and the whole transfer (30 s by
//   default); running out is a failure.
// - Bodies larger than the cap (16 MiB by default) are a failure; nothing
//   that large is kept.
// - The client holds each request (and so its call-back's target) from
//   send() until its call-back has run. Requests still queued or in flight
//   when the client is destroyed are dropped without a call-back, as are
//   deliveries that Director::end() dropped from the main-thread queue (the
//   client lets go of those requests when it is destroyed).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "platform/engine/http_request.h"
#include "platform/engine/http_response.h"

namespace engine {

class HttpClient {
 public:
  static HttpClient* getInstance();
  // Stops the worker (an in-flight transfer is aborted) and drops what is
  // pending; the next getInstance() makes a new client.
  static void destroyInstance();

  // Main thread. A null request or one without a URL is refused (false).
  bool send(HttpRequest* request);

  void setTimeoutForConnect(float seconds) { connectTimeoutMs_ = toMs(seconds); }
  void setTimeoutForRead(float seconds) { transferTimeoutMs_ = toMs(seconds); }
  void setMaxResponseBytes(size_t bytes) { maxResponseBytes_ = bytes; }
  // Requests sent and not yet delivered.
  size_t pendingCount() const;

  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

 private:
  struct Job {
    uint64_t id;
    std::string url;
    long connectTimeoutMs;
    long transferTimeoutMs;
    size_t maxBytes;
  };
  struct Result {
    uint64_t id;
    bool transferOk;
    long code;
    std::vector<char> body;
    std::string error;
  };
  struct Pending;  // main-thread state shared with posted deliveries

  HttpClient();
  static long toMs(float seconds);
  void workerLoop();
  Result perform(const Job& job);

  std::shared_ptr<Pending> pending_;
  uint64_t nextId_ = 1;
  std::atomic<long> connectTimeoutMs_{10000};
  std::atomic<long> transferTimeoutMs_{30000};
  std::atomic<size_t> maxResponseBytes_{16u << 20};

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  std::atomic<bool> stopping_{false};
  std::thread worker_;
};

}  // namespace engine
