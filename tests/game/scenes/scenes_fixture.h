// A fresh game per test for the scene suites: the state fixture's writable
// directory and clock, the packaged assets of the build, a 720 x 1280 frame,
// the recording audio backend, the host class in the embedded VM (its calls
// taken per test) and a loopback configuration server whose answer a test
// sets.
#pragma once

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/scenes/config_source.h"
#include "game/scenes/entry_points.h"
#include "game/scenes/game_application.h"
#include "game/scenes/main_tabs.h"
#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/http_client.h"
#include "platform/engine/main_queue.h"
#include "platform/engine/recording_audio_backend.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite_frame_cache.h"
#include "tests/game/state/state_test_fixture.h"
#include "tests/support/host_thread.h"
#include "tests/support/jvm_harness.h"

namespace scenes_test {

using desktop::HostCall;

// Serves the configuration path with the answer set last.
class ConfigServerStub {
 public:
  ConfigServerStub() {
    server_.Get(config_source::kDocumentPath, [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(10), [this] { return !held_; });
      res.status = status_;
      res.set_content(body_, "application/json");
      ++served_;
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    while (!server_.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ~ConfigServerStub() {
    hold(false);
    server_.stop();
    thread_.join();
  }
  void answer(int status, const std::string& body) {
    std::lock_guard<std::mutex> lock(mutex_);
    status_ = status;
    body_ = body;
  }
  // While held, requests wait for the release (ten seconds at most).
  void hold(bool held) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      held_ = held;
    }
    released_.notify_all();
  }
  std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
  int served() {
    std::lock_guard<std::mutex> lock(mutex_);
    return served_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool held_ = false;
  int status_ = 200;
  std::string body_;
  int served_ = 0;
};

class ScenesTest : public state_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    testing_support::jniEnv();
    static bool loaded = false;
    if (!loaded) {
      JNI_OnLoad(android_host::JniHelper::getJavaVM(), nullptr);
      loaded = true;
    }
    testing_support::takeHostCalls();
    engine::MainQueue::getInstance()->clear();
    const char* build = std::getenv("QD_BINARY_DIR");
    engine::FileUtils* files = engine::FileUtils::getInstance();
    files->setAssetRoot(std::string(build ? build : ".") + "/packaged/");
    files->setSearchPaths({files->getWritablePath()});
    auto backend = std::make_unique<engine::RecordingAudioBackend>();
    audio_ = backend.get();
    engine::AudioEngine::getInstance()->setBackend(std::move(backend));
    director()->end();
    director()->setFrameSize(engine::Size(720, 1280));
    director()->setDesignResolutionSize(engine::Director::designSizeForFrame(engine::Size(720, 1280)));
    // A director that ticks (an ended one runs nothing), with an empty
    // scene as before the first surface.
    director()->runWithScene(engine::Scene::create());
    tick();
    config_source::setServerBaseUrl(server_.baseUrl());
  }

  void TearDown() override {
    director()->end();
    engine::HttpClient::destroyInstance();
    engine::MainQueue::getInstance()->clear();
    engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
    for (int tab = 0; tab < main_tabs::kTabCount; ++tab) main_tabs::setTabFactory(tab, nullptr);
    main_tabs::setDialogShownQuery(nullptr);
    GameApplication::destroyInstance();
    testing_support::takeHostCalls();
    StateTest::TearDown();
  }

  static engine::Director* director() { return engine::Director::getInstance(); }
  static void tick(int frames = 1, float dt = 1.f / 60) {
    for (int i = 0; i < frames; ++i) director()->mainLoop(dt);
  }
  // Ticks (with a short real pause, for the HTTP worker) until done() or
  // ten seconds have passed; returns done().
  static bool tickUntil(const std::function<bool()>& done) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until) {
      tick();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
  }
  // The running scene's first child as T (the layer a scene wraps).
  template <typename T>
  static T* runningLayer() {
    engine::Scene* scene = director()->getRunningScene();
    if (!scene || scene->getChildren().empty()) return nullptr;
    return dynamic_cast<T*>(scene->getChildren().front());
  }
  template <typename T>
  static T* runningSceneAs() {
    return dynamic_cast<T*>(director()->getRunningScene());
  }

  // The host's natives, called on a thread of the host's own.
  static void hostInitialisesSurface(int width, int height) {
    jvalue args[2];
    args[0].i = width;
    args[1].i = height;
    testing_support::callHostFromOwnThread("nativeInit", "(II)V", args);
  }
  static void hostEnds() { testing_support::callHostFromOwnThread("nativeEnd", "()V", nullptr); }

  static std::vector<HostCall> hostCalls() { return testing_support::takeHostCalls(); }
  // The calls named name, in order.
  static std::vector<HostCall> callsNamed(const std::vector<HostCall>& calls, const std::string& name) {
    std::vector<HostCall> out;
    for (const HostCall& call : calls) {
      if (!call.empty() && call[0] == name) out.push_back(call);
    }
    return out;
  }

  std::string initPath() const { return dir() + "init.json"; }
  std::string readInit() const {
    std::string text;
    engine::FileUtils::getInstance()->readFile(initPath(), &text);
    return text;
  }

  engine::RecordingAudioBackend* audio_ = nullptr;
  ConfigServerStub server_;
};

}  // namespace scenes_test
