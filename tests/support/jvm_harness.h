// The embedded VM for JNI tests: started once per test binary with
// -Xcheck:jni over the host class jar.
#pragma once

#include <jni.h>

#include "host/desktop/embedded_vm.h"

namespace testing_support {

// The test thread's environment; the VM is started on first use and the
// test fails (abort with a message) when it cannot start.
JNIEnv* jniEnv();

// Takes every call the host class recorded since the last take.
std::vector<desktop::HostCall> takeHostCalls();

}  // namespace testing_support
