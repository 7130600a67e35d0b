/*
 * Starts the test VM on the first call that needs it and reuses it afterwards; takeHostCalls goes
 * through jniEnv too, so either function may come first.
 */
#include "tests/support/jvm_harness.h"

#include <cstdio>
#include <cstdlib>

#include "platform/android/jni_helper.h"

namespace testing_support {

JNIEnv* jniEnv() {
  if (!desktop::runningVm()) {
    desktop::VmOptions options;
    options.checkJni = true;
    std::string error;
    if (!desktop::startVm(options, &error)) {
      std::fprintf(stderr, "cannot start the test VM: %s\n", error.c_str());
      std::abort();
    }
  }
  return android_host::JniHelper::getEnv();
}

std::vector<desktop::HostCall> takeHostCalls() { return desktop::takeHostCalls(jniEnv()); }

}  // namespace testing_support
