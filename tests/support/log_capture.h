// Collects every line of the platform log while it lives (the error stream
// stays quiet meanwhile).
#pragma once

#include <string>
#include <vector>

#include "platform/android/log.h"

namespace testing_support {

class LogCapture {
 public:
  struct Line {
    int priority;
    std::string tag, text;
  };

  LogCapture() {
    android_log_set_quiet(1);
    android_log_set_sink(&LogCapture::collect, this);
  }
  ~LogCapture() {
    android_log_set_sink(nullptr, nullptr);
    android_log_set_quiet(0);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // How many lines have exactly this text.
  int count(const std::string& text) const {
    int n = 0;
    for (const auto& line : lines) n += line.text == text ? 1 : 0;
    return n;
  }

  std::vector<Line> lines;

 private:
  static void collect(int priority, const char* tag, const char* text, void* user) {
    static_cast<LogCapture*>(user)->lines.push_back({priority, tag, text});
  }
};

}  // namespace testing_support
