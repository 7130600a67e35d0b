// Calls a static void method of the host class from a thread of its own,
// attached to the VM for the call, as the host's UI thread calls the
// library's natives. Returns when the call is done.
#pragma once

#include <jni.h>

#include <thread>

#include <gtest/gtest.h>

#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"

namespace testing_support {

inline void callHostFromOwnThread(const char* name, const char* signature, const jvalue* args) {
  std::thread host([&] {
    JavaVM* vm = android_host::JniHelper::getJavaVM();
    JNIEnv* env = nullptr;
    ASSERT_EQ(vm->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr), JNI_OK);
    jclass cls = env->FindClass(android_host::kHostActivityClass);
    jmethodID method = env->GetStaticMethodID(cls, name, signature);
    ASSERT_NE(method, nullptr);
    env->CallStaticVoidMethodA(cls, method, args);
    EXPECT_FALSE(env->ExceptionCheck());
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    vm->DetachCurrentThread();
  });
  host.join();
}

}  // namespace testing_support
