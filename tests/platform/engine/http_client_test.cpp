/*
 * Runs the HTTP client against small servers on the loopback address and checks what reaches the
 * call-back. A request is sent from the test's thread, the answer comes in elsewhere, and the
 * call-back runs only when the director ticks, so a test sends, pumps ticks until nothing is
 * pending, and then reads the Delivery that the call-back filled. One server answers by route and
 * can hold an answer back; the other closes each connection without answering. The client is
 * destroyed after each test, so limits and time-outs set in one do not reach the next.
 */
#include "platform/engine/http_client.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture.h"
#include "platform/android/log.h"
#include "platform/engine/node.h"

namespace {

using namespace engine;
using engine_test::EngineTest;

// A loopback server with one route per case; a slow route holds its answer
// until released, for the time-out.
class LoopbackServer {
 public:
  // The routes are registered before the listening thread starts, so no request can meet a
  // half-filled table.
  LoopbackServer() {
    server_.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("{\"gate\":3}", "application/json");
    });
    server_.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    // url() runs when the request comes in, by which time port_ has been set; building the address
    // here would use port 0.
    server_.Get("/moved", [this](const httplib::Request&, httplib::Response& res) { res.set_redirect(url("/ok")); });
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      ++slowHeld_;
      released_.notify_all();
      // Waiting gives up the mutex, so the test's thread can set release_. The limit lets a
      // failing test end instead of hanging.
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
      res.set_content("late", "text/plain");
      ++slowAnswered_;
      released_.notify_all();
    });
    // Binding on this thread makes port_ known before the constructor returns and before the other
    // thread starts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // The loop below waits for the server to run, so that a very short test cannot call stop()
    // before listening has begun.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~LoopbackServer() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      // Has to come before stop() and join(): a handler still holding its answer would otherwise
      // keep the join waiting for up to ten seconds.
      release_ = true;
    }
    released_.notify_all();
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Waits (ten seconds at most) until a slow request is being held.
  bool waitForSlowRequest() {
    std::unique_lock<std::mutex> lock(mutex_);
    return released_.wait_for(lock, std::chrono::seconds(10), [this] { return slowHeld_ > 0; });
  }
  // Lets the slow answers go and waits (ten seconds at most) until one went.
  bool releaseSlowAnswers() {
    std::unique_lock<std::mutex> lock(mutex_);
    release_ = true;
    released_.notify_all();
    return released_.wait_for(lock, std::chrono::seconds(10), [this] { return slowAnswered_ > 0; });
  }
  int slowAnswered() {
    std::lock_guard<std::mutex> lock(mutex_);
    return slowAnswered_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  // Shared by three waits: request held, answers released, answer given. Hence notify_all, and a
  // condition checked under the mutex in each wait.
  std::condition_variable released_;
  bool release_ = false;
  int slowHeld_ = 0;
  int slowAnswered_ = 0;
};

// Accepts connections and closes them without a word.
class ClosingServer {
 public:
  ClosingServer() {
    fd_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port in addr is 0, so the system picks a free one; getsockname then reads back which.
    bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
    port_ = ntohs(addr.sin_port);
    // Listening starts before the thread does, so a client that connects early waits in the queue
    // instead of being refused.
    listen(fd_, 4);
    thread_ = std::thread([this] {
      for (;;) {
        int client = accept(fd_, nullptr, nullptr);
        if (client < 0 || stop_) {
          if (client >= 0) close(client);
          return;
        }
        // The request is read first because closing a socket with unread data can reset the
        // connection instead of ending it in order.
        char buffer[1024];
        (void)!recv(client, buffer, sizeof buffer, 0);
        close(client);
      }
    });
  }
  ~ClosingServer() {
    // Set before shutdown wakes the blocked accept, so the loop returns whether accept gives an
    // error or one last client.
    stop_ = true;
    shutdown(fd_, SHUT_RDWR);
    close(fd_);
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/init.json"; }

 private:
  int fd_ = -1;
  int port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct Delivery {
  int calls = 0;
  bool succeed = false;
  // Starts at -1 because 0 is a real result: the code delivered when no answer came.
  long code = -1;
  std::string body;
  bool onMainThread = false;
  bool inTick = false;
};

class HttpClientTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    runScene();
    android_log_set_quiet(1);
  }
  void TearDown() override {
    // The client goes first, while the director and its queue still stand, so that no transfer
    // outlives the test that started it.
    HttpClient::destroyInstance();
    android_log_set_quiet(0);
    EngineTest::TearDown();
  }

  // Sends a GET whose call-back fills `delivery`, with `target` retained.
  void get(const std::string& url, Delivery* delivery, Ref* target = nullptr) {
    HttpRequest* request = HttpRequest::create();
    request->setUrl(url);
    // Taken outside the lambda, on the sending thread; inside, it would name whatever thread runs
    // the call-back and the comparison would always hold.
    std::thread::id mainThread = std::this_thread::get_id();
    request->setResponseCallback(target, [delivery, mainThread](HttpClient*, HttpResponse* response) {
      ++delivery->calls;
      delivery->succeed = response->isSucceed();
      delivery->code = response->getResponseCode();
      delivery->body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
      delivery->onMainThread = std::this_thread::get_id() == mainThread;
      // An active DestructionDeferral serves as the sign that a director tick is under way.
      delivery->inTick = engine::DestructionDeferral::active();
    });
    // A failed assertion here leaves only this helper; the calling test goes on.
    ASSERT_TRUE(HttpClient::getInstance()->send(request));
  }

  // Ticks until nothing is pending (or 10 s pass), then a few more times.
  void pump() {
    // Ticking is what delivers the answers, so merely sleeping would never empty the count. The
    // extra ticks at the end give a second, unwanted delivery the chance to show.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (HttpClient::getInstance()->pendingCount() > 0 && std::chrono::steady_clock::now() < until) {
      tick(1 / 60.f);
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    tick(1 / 60.f, 3);
  }
};

TEST_F(HttpClientTest, EachAnswerIsDeliveredOnceOnTheMainThreadWithItsSuccessFlag) {
  LoopbackServer server;
  ClosingServer closing;
  struct Case {
    const char* what;
    std::string url;
    bool succeed;
    long code;
    std::string body;
  };
  // Success needs more than a 200: with an empty body the flag is false though the code stays 200.
  // A 404 is a failure that still hands over its body.
  const Case cases[] = {
      {"200 with a body", server.url("/ok"), true, 200, "{\"gate\":3}"},
      {"404", server.url("/missing"), false, 404, "not here"},
      {"200 with an empty body", server.url("/empty"), false, 200, ""},
      {"connection closed without an answer", closing.url(), false, 0, ""},
  };
  // Given its full size at once, because the call-backs keep pointers to the elements and growth
  // would move them.
  std::vector<Delivery> deliveries(std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) get(cases[i].url, &deliveries[i]);
  pump();
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    EXPECT_EQ(deliveries[i].calls, 1);
    EXPECT_EQ(deliveries[i].succeed, cases[i].succeed);
    EXPECT_EQ(deliveries[i].code, cases[i].code);
    EXPECT_EQ(deliveries[i].body, cases[i].body);
    EXPECT_TRUE(deliveries[i].onMainThread);
    EXPECT_TRUE(deliveries[i].inTick) << "delivered during a director tick";
  }
}

TEST_F(HttpClientTest, ATimeOutIsAFailureDeliveredOnce) {
  LoopbackServer server;
  // Far below the ten seconds for which the server holds the answer, so the time-out must come
  // first.
  HttpClient::getInstance()->setTimeoutForRead(0.3f);
  Delivery delivery;
  get(server.url("/slow"), &delivery);
  pump();
  EXPECT_EQ(delivery.calls, 1);
  EXPECT_FALSE(delivery.succeed);
  EXPECT_TRUE(delivery.onMainThread);
}

// Redirects lead to https only: one to a plain-text address is not followed.
TEST_F(HttpClientTest, ARedirectToPlainHttpIsNotFollowed) {
  LoopbackServer server;
  Delivery redirected;
  get(server.url("/moved"), &redirected);
  pump();
  EXPECT_EQ(redirected.calls, 1);
  EXPECT_FALSE(redirected.succeed);
  EXPECT_EQ(redirected.code, 302);
  EXPECT_NE(redirected.body, "{\"gate\":3}");
}

TEST_F(HttpClientTest, TheRequestKeepsItsTargetAliveUntilTheCallBackRan) {
  LoopbackServer server;
  Delivery delivery;
  Node* waiting = Node::create();
  get(server.url("/ok"), &delivery, waiting);
  EXPECT_EQ(waiting->getReferenceCount(), 2u);  // the pool and the request
  tick(1 / 60.f);  // the pool lets go; the request still holds it
  EXPECT_GE(waiting->getReferenceCount(), 1u);
  pump();
  EXPECT_EQ(delivery.calls, 1);
  EXPECT_TRUE(delivery.succeed);
}

TEST_F(HttpClientTest, OversizedBodiesAndBadRequestsAreRefused) {
  LoopbackServer server;
  // These two are turned down by send() itself. The file address below is accepted and fails
  // through its call-back, so a caller has to handle both ways.
  EXPECT_FALSE(HttpClient::getInstance()->send(nullptr));
  EXPECT_FALSE(HttpClient::getInstance()->send(HttpRequest::create()));
  // The answer from /ok is 10 bytes long. Past the limit the body is dropped whole, not cut to 4
  // bytes.
  HttpClient::getInstance()->setMaxResponseBytes(4);
  Delivery tooLarge, notHttp;
  get(server.url("/ok"), &tooLarge);
  get("file:///etc/passwd", &notHttp);
  pump();
  EXPECT_EQ(tooLarge.calls, 1);
  EXPECT_FALSE(tooLarge.succeed);
  EXPECT_TRUE(tooLarge.body.empty());
  EXPECT_EQ(notHttp.calls, 1);
  EXPECT_FALSE(notHttp.succeed);
  EXPECT_TRUE(notHttp.body.empty());
}

// The request has reached the server, which holds its answer: destroying
// the client aborts the transfer instead of waiting for the answer, and
// the answer that comes later reaches no call-back.
TEST_F(HttpClientTest, DestroyingTheClientDropsWhatIsInFlight) {
  LoopbackServer server;
  Delivery delivery;
  get(server.url("/slow"), &delivery);
  // Without this wait the client might be destroyed before the request was sent, and the test
  // would show nothing about a transfer in progress.
  ASSERT_TRUE(server.waitForSlowRequest());
  HttpClient::destroyInstance();
  EXPECT_EQ(server.slowAnswered(), 0) << "the client waited for the answer instead of aborting";
  server.releaseSlowAnswers();
  // Gives a late answer three chances to reach the call-back.
  tick(1 / 60.f, 3);
  EXPECT_EQ(delivery.calls, 0);
  // Nothing may stay queued either, since it could run later and write to a Delivery that no
  // longer exists.
  EXPECT_EQ(MainQueue::getInstance()->pending(), 0u);
}

}  // namespace
