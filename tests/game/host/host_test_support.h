// Shared pieces of the bridge tests: a reference-counted dialog target, a
// share listener, the log lines, and the JVM's own warnings.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/log_capture.h"

namespace host_test {

// Counts its references like an engine object.
class CountedTarget {
 public:
  void retain() { ++references; }
  void release() { --references; }
  void onClose(CountedTarget* node, void* data) {
    ++closes;
    lastNode = node;
    lastResult = *static_cast<int*>(data);
    referencesDuringClose = references;
  }
  int references = 1;
  int closes = 0;
  int lastResult = -1;
  int referencesDuringClose = 0;
  CountedTarget* lastNode = nullptr;
};

using LogLines = testing_support::LogCapture;

// Sends the process's standard output and error (where the VM's -Xcheck:jni
// writes its warnings) to a file while it lives.
class CapturedOutput {
 public:
  CapturedOutput() {
    std::fflush(stdout);
    std::fflush(stderr);
    char path[] = "/tmp/qd-jni-output-XXXXXX";
    fd_ = mkstemp(path);
    path_ = path;
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    dup2(fd_, 1);
    dup2(fd_, 2);
  }
  // Restores the streams and returns what was written.
  std::string finish() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut_, 1);
    dup2(savedErr_, 2);
    close(savedOut_);
    close(savedErr_);
    std::string text;
    if (FILE* f = std::fopen(path_.c_str(), "rb")) {
      char buffer[4096];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
      std::fclose(f);
    }
    close(fd_);
    unlink(path_.c_str());
    return text;
  }

 private:
  int fd_ = -1;
  int savedOut_ = -1;
  int savedErr_ = -1;
  std::string path_;
};

}  // namespace host_test
