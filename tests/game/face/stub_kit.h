// A face kit for the capture tests: detection and synthesis succeed unless
// the script says otherwise, may be held at a gate (so a test acts while a
// worker runs), count how many run at once, and renders a picture made of
// one opaque disc per template on a transparent ground.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "game/face/adapter_paths.h"
#include "game/face/vl_mub.h"

namespace face_test {

// What the stub does and what it saw; lives in the test, shared with the kit.
struct StubScript {
  int detectResult = 0;
  int synthFailAtTemplate = -1;  // that template's Synth returns -4
  int renderFailAtCall = -1;     // that Render call (from 0) returns -2
  std::vector<std::string> missing;  // path endings SetTemplate/SetExpression/SetItemPath refuse
  bool lensMissing = false;          // a Render with the lens returns -2, as the adapter's does

  // Back to a fresh script (no worker may run).
  void reset() {
    detectResult = 0;
    synthFailAtTemplate = -1;
    renderFailAtCall = -1;
    missing.clear();
    lensMissing = false;
    detects = synths = renders = 0;
    mostActive = 0;
    templates.clear();
    params.clear();
    itemPaths.clear();
  }

  // A held gate stops Detect and Synth until it is released.
  void hold() {
    std::lock_guard<std::mutex> lock(mutex);
    held = true;
  }
  void release() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      held = false;
    }
    changed.notify_all();
  }
  // Waits (two seconds at most) until a worker waits at the gate.
  bool waitForWorkerAtGate() {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(2), [this] { return waiting > 0; });
  }

  std::mutex mutex;
  std::condition_variable changed;
  bool held = false;
  int waiting = 0;

  std::atomic<int> detects{0}, synths{0}, renders{0};
  std::atomic<int> active{0}, mostActive{0};
  std::vector<std::string> templates;  // the template path of each Synth, in order (under mutex)
  std::vector<VlMub::MubParam> params;  // the parameters of each Render (GL thread only)
  std::vector<std::string> itemPaths;   // GL thread only
  std::atomic<int> kitsAlive{0};
};

class StubKit : public VlMub::Kit {
 public:
  explicit StubKit(std::shared_ptr<StubScript> script) : script_(std::move(script)) { ++script_->kitsAlive; }
  ~StubKit() override { --script_->kitsAlive; }

  int Init(const char*, const char*, bool) override { return 0; }
  int SetImage(const VlMub::Img& photo) override {
    photo_ = &photo;
    return 0;
  }
  int SetTemplate(const char* path) override { return take(path, &templatePath_); }
  int SetExpression(const char* path) override { return take(path, &expressionPath_); }
  int SetItemPath(const char* path) override {
    int result = take(path, &itemPath_);
    if (result == 0) script_->itemPaths.push_back(path);
    return result;
  }
  int Detect() override {
    Busy busy(*script_);
    ++script_->detects;
    // Reads the photo as the real kit does: a freed photo shows under ASan.
    volatile unsigned sum = 0;
    if (photo_ && photo_->pixels) {
      for (int i = 0; i < photo_->width * photo_->height * 3; ++i) sum = sum + photo_->pixels[i];
    }
    return script_->detectResult;
  }
  int Synth() override {
    Busy busy(*script_);
    const int index = script_->synths++;
    {
      std::lock_guard<std::mutex> lock(script_->mutex);
      script_->templates.push_back(templatePath_);
    }
    synthesised_ = index != script_->synthFailAtTemplate;
    return synthesised_ ? 0 : -4;
  }
  int SetParameter(const VlMub::MubParam& param) override {
    std::memcpy(&param_, &param, sizeof param_);
    return 0;
  }
  int Render(VlMub::MubImg& out) override {
    const int call = script_->renders++;
    script_->params.push_back(param_);
    if (!synthesised_) return -1;
    if (call == script_->renderFailAtCall || (param_.lens && script_->lensMissing)) return -2;
    const int n = param_.size;
    auto* pixels = static_cast<unsigned char*>(std::calloc(static_cast<size_t>(n) * n, 4));
    const int hue = script_->synths.load() * 37;
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const float dx = x - n / 2.f, dy = y - n / 2.f;
        if (dx * dx + dy * dy > (n * 0.4f) * (n * 0.4f)) continue;
        unsigned char* p = pixels + (static_cast<size_t>(y) * n + x) * 4;
        p[0] = static_cast<unsigned char>(hue);
        p[1] = static_cast<unsigned char>(255 - hue);
        p[2] = static_cast<unsigned char>(param_.expression * 20);
        p[3] = 255;
      }
    }
    out.reset(n, n, pixels);
    return 0;
  }

 private:
  // Counts the workers inside, and waits at the gate while it is held.
  struct Busy {
    explicit Busy(StubScript& s) : script(s) {
      int now = ++script.active;
      int most = script.mostActive.load();
      while (now > most && !script.mostActive.compare_exchange_weak(most, now)) {
      }
      std::unique_lock<std::mutex> lock(script.mutex);
      ++script.waiting;
      script.changed.notify_all();
      script.changed.wait(lock, [this] { return !script.held; });
      --script.waiting;
    }
    ~Busy() { --script.active; }
    StubScript& script;
  };

  int take(const char* path, std::string* slot) {
    const std::string text = path ? path : "";
    for (const std::string& ending : script_->missing) {
      if (text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0) {
        return -1;
      }
    }
    *slot = text;
    return 0;
  }

  std::shared_ptr<StubScript> script_;
  const VlMub::Img* photo_ = nullptr;
  std::string templatePath_, expressionPath_, itemPath_;
  VlMub::MubParam param_;
  bool synthesised_ = false;
};

}  // namespace face_test
