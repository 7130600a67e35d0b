/*
 * Runs HTTP GETs one at a time on a worker thread and delivers each result on the main thread.
 * send() files the request under an id and queues a Job holding plain copies of its settings; the
 * worker performs the job and posts the result to MainQueue, where the id leads back to the
 * request and its call-back. The worker never touches a request object, only Jobs and Results. The
 * mutex guards the job queue, while the table of requests needs no lock because it stays on the
 * main thread.
 */
#include "platform/engine/http_client.h"

#include <curl/curl.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "platform/android/log.h"
#include "platform/engine/main_queue.h"

namespace engine {

namespace {

HttpClient* g_instance = nullptr;

// What curl's two call-backs share with perform(). It lives on perform()'s stack, which is enough
// because curl calls them only from within curl_easy_perform().
struct Transfer {
  std::vector<char>* body;
  size_t maxBytes;
  bool tooLarge;
  const std::atomic<bool>* stopping;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const uint64_t bytes = static_cast<uint64_t>(size) * count;
  // Compares with the room left, held at 0 so that the unsigned subtraction cannot wrap. With a
  // limit of 100 and 90 bytes held, a piece of 10 fits and one of 11 is refused whole.
  if (bytes > transfer->maxBytes - std::min(transfer->maxBytes, transfer->body->size())) {
    transfer->tooLarge = true;
    return 0;  // aborts the transfer
  }
  transfer->body->insert(transfer->body->end(), data, data + bytes);
  return static_cast<size_t>(bytes);
}

// A non-zero return makes curl abort, so the destructor's join() need not wait for a slow transfer
// to reach its timeout.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  return transfer->stopping->load() ? 1 : 0;
}

}  // namespace

// Requests by id; touched on the main thread only.
struct HttpClient::Pending {
  HttpClient* client = nullptr;
  std::map<uint64_t, RefPtr<HttpRequest>> requests;
};

HttpRequest* HttpRequest::create() {
  return autoreleased(new HttpRequest());
}

void HttpRequest::setResponseCallback(Ref* target, Callback callback) {
  target_ = target;
  callback_ = std::move(callback);
}

void HttpRequest::clearResponseCallback() {
  callback_ = nullptr;
  target_.reset();
}

HttpResponse* HttpResponse::create(HttpRequest* request) {
  return autoreleased(new HttpResponse(request));
}

HttpClient* HttpClient::getInstance() {
  // Made on first use without a lock, so calls must not race each other. After destroyInstance()
  // the next call makes a new client.
  if (!g_instance) g_instance = new HttpClient();
  return g_instance;
}

void HttpClient::destroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

HttpClient::HttpClient() : pending_(std::make_shared<Pending>()) {
  // A function-local static, so curl is set up once per process however many clients are made.
  static const CURLcode globalInit = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (globalInit != CURLE_OK)
    android_log_print(ANDROID_LOG_ERROR, "engine", "curl_global_init failed: %d", globalInit);
  pending_->client = this;
  // Started last: the worker uses the other members as soon as it runs.
  worker_ = std::thread([this] { workerLoop(); });
}

HttpClient::~HttpClient() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex so that the worker cannot test the flag, miss the notification and then
    // sleep for good. Jobs not yet started are dropped.
    stopping_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (worker_.joinable()) worker_.join();
  // Deliveries already posted find nothing and do nothing.
  pending_->client = nullptr;
  // Requests still waiting are released without their call-back being called.
  pending_->requests.clear();
}

// Never gives 0, which curl takes as its default connect timeout or as no transfer limit. Zero,
// negative and NaN give 1; 1.5 s gives 1500, a fraction of a millisecond rounds up, and an hour is
// the ceiling.
long HttpClient::toMs(float seconds) {
  if (!(seconds > 0.f)) return 1;
  return static_cast<long>(std::min(3.6e6, std::ceil(static_cast<double>(seconds) * 1000.0)));
}

size_t HttpClient::pendingCount() const { return pending_->requests.size(); }

bool HttpClient::send(HttpRequest* request) {
  if (!request || request->getUrl().empty()) return false;
  const uint64_t id = nextId_++;
  pending_->requests[id] = request;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The limits are read now, so a later change of settings affects only requests sent after it.
    jobs_.push_back(Job{id, request->getUrl(), connectTimeoutMs_.load(), transferTimeoutMs_.load(),
                        maxResponseBytes_.load()});
  }
  wake_.notify_one();
  return true;
}

void HttpClient::workerLoop() {
  for (;;) {
    Job job;
    {
      // The lock ends with this block, before the transfer, so send() never waits for the network.
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
      if (stopping_) return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    auto result = std::make_shared<Result>(perform(job));
    if (stopping_) return;
    // The posted work may run after the client is gone, so it holds the table weakly. A new client
    // has its own table, so an old result cannot reach one of its requests.
    std::weak_ptr<Pending> weak = pending_;
    MainQueue::getInstance()->post([weak, result] {
      std::shared_ptr<Pending> pending = weak.lock();
      if (!pending || !pending->client) return;
      auto it = pending->requests.find(result->id);
      if (it == pending->requests.end()) return;
      // Holds the request through the call-back although it has left the table, so pendingCount()
      // no longer includes it by then.
      RefPtr<HttpRequest> request = it->second;
      pending->requests.erase(it);
      HttpResponse* response = HttpResponse::create(request.get());
      response->setResponseCode(result->code);
      response->setResponseData(std::move(result->body));
      // Success needs a complete transfer, a 2xx status and some data: a 204 without a body is
      // reported as failed with "empty body".
      bool ok = result->transferOk && result->code >= 200 && result->code < 300 &&
                !response->getResponseData()->empty();
      response->setSucceed(ok);
      std::string error = result->error;
      if (error.empty() && !ok)
        error = (result->code >= 200 && result->code < 300) ? "empty body"
                                                            : "HTTP status " + std::to_string(result->code);
      response->setErrorBuffer(error);
      // Calling a copy keeps the function alive even if it replaces or clears the request's
      // call-back while running.
      HttpRequest::Callback callback = request->getCallback();
      if (callback) callback(pending->client, response);
      request->clearResponseCallback();
    });
  }
}

// Runs on the worker thread with a fresh curl handle per job. Failures come back as a Result too,
// with the job's id, so the request still gets its call-back.
HttpClient::Result HttpClient::perform(const Job& job) {
  Result result{job.id, false, 0, {}, {}};
  CURL* curl = curl_easy_init();
  if (!curl) {
    result.error = "curl_easy_init failed";
    return result;
  }
  Transfer transfer{&result.body, job.maxBytes, false, &stopping_};
  char errorText[CURL_ERROR_SIZE] = {0};
  curl_easy_setopt(curl, CURLOPT_URL, job.url.c_str());
  curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect may only lead to https: never from https down to http, and
  // never to another plain-text address.
  curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  // Without this curl may use signals for name look-up timeouts, which is unsafe with several
  // threads.
  curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, job.connectTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, job.transferTimeoutMs);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
  // Progress reports are off by default; without this line onProgress would not be called.
  curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
  CURLcode code = curl_easy_perform(curl);
  long status = 0;
  curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(curl);
  result.code = status;
  // An HTTP error status such as 404 is still CURLE_OK here; the status is judged at delivery.
  result.transferOk = code == CURLE_OK;
  // Tested first because curl itself reports only a write error when writeBody refuses data. The
  // part already received is thrown away.
  if (transfer.tooLarge) {
    result.transferOk = false;
    result.error = "response larger than " + std::to_string(job.maxBytes) + " bytes";
    result.body.clear();
  } else if (code != CURLE_OK) {
    result.error = errorText[0] ? errorText : curl_easy_strerror(code);
  }
  if (!result.transferOk)
    android_log_print(ANDROID_LOG_WARN, "engine", "HTTP GET failed: %s", result.error.c_str());
  return result;
}

}  // namespace engine
