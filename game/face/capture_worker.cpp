/*
 * Runs work on a detached thread, or through a replacement launcher when one is installed.
 */
#include "game/face/capture_worker.h"

#include <pthread.h>

#include <cstring>
#include <memory>

#include "platform/android/log.h"

namespace capture_worker {

namespace {

const char kTag[] = "CameraScene";

// Made on first use and empty until setLauncher fills it; empty selects startThread.
Launcher& launcher() {
  static Launcher installed;
  return installed;
}

void* run(void* argument) {
  std::unique_ptr<Work> work(static_cast<Work*>(argument));
  (*work)();
  return nullptr;
}

bool startThread(Work work) {
  // The work must outlive this call, so it goes on the heap. A started thread owns and frees it in
  // run; if creation fails it is deleted here.
  auto* owned = new Work(std::move(work));
  pthread_t thread;
  const int error = pthread_create(&thread, nullptr, &run, owned);
  if (error != 0) {
    delete owned;
    android_log_print(ANDROID_LOG_ERROR, kTag, "cannot start a worker: %s", std::strerror(error));
    return false;
  }
  pthread_detach(thread);
  return true;
}

}  // namespace

bool start(Work work) { return launcher() ? launcher()(std::move(work)) : startThread(std::move(work)); }

void setLauncher(Launcher replacement) { launcher() = std::move(replacement); }

}  // namespace capture_worker
