/*
 * Exercises the JNI helper against the host activity class in a running JVM. Calls go both ways:
 * native code looks up and calls static Java methods, whose calls are recorded and taken back for
 * comparison, and Java calls a native function registered at run time. Failed lookups must return
 * false and leave no exception pending. The host keeps state between tests, so tests drain the
 * record and reset what they set.
 */
#include "platform/android/jni_helper.h"

#include <gtest/gtest.h>

#include "platform/android/host_class.h"
#include "tests/support/jvm_harness.h"

namespace {

using android_host::JniHelper;
using android_host::JniMethodInfo;

// A JNI native gets no user pointer, so the result travels through this global. It starts at -1 to
// tell "never called" from the 42 passed below.
int g_closedWith = -1;
void JNICALL onCloseMessageDialog(JNIEnv*, jclass, jint result) { g_closedWith = result; }

TEST(JniHarness, StaticCallReachesHostAndIsRecorded) {
  JNIEnv* env = testing_support::jniEnv();
  // Drops calls recorded earlier, so that the count of one below covers this test alone.
  testing_support::takeHostCalls();
  JniMethodInfo info;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, "sendTracker",
                                             "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V"));
  jstring a = JniHelper::newString(env, "camera");
  // The cat is a four-byte UTF-8 sequence. JNI's own NewStringUTF expects modified UTF-8, which
  // encodes such characters differently.
  jstring b = JniHelper::newString(env, "complete \xF0\x9F\x90\xB1");
  jstring c = JniHelper::newString(env, "20261226");
  info.env->CallStaticVoidMethod(info.classID, info.methodID, a, b, c, 7);
  ASSERT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(a);
  env->DeleteLocalRef(b);
  env->DeleteLocalRef(c);
  env->DeleteLocalRef(info.classID);

  auto calls = testing_support::takeHostCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (desktop::HostCall{"sendTracker", "camera", "complete \xF0\x9F\x90\xB1", "20261226", "7"}));
}

TEST(JniHarness, MissingMethodOrWrongSignatureIsRefused) {
  testing_support::jniEnv();
  JniMethodInfo info;
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, "noSuchMethod", "()V"));
  // A JNI signature includes the return type, so the right name with the wrong result is still no
  // match.
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, "getBannerHeight", "()V"));
  EXPECT_FALSE(JniHelper::getStaticMethodInfo(info, "app/quindle/NoSuchClass", "x", "()V"));
  // A failed lookup leaves no class reference behind, so there is nothing for the caller to
  // delete.
  EXPECT_EQ(info.classID, nullptr);
  EXPECT_FALSE(testing_support::jniEnv()->ExceptionCheck());
}

TEST(JniHarness, NativeRegisteredAtRunTimeIsCalledFromJava) {
  JNIEnv* env = testing_support::jniEnv();
  // Registration has to come before the Java call, which would otherwise raise
  // UnsatisfiedLinkError.
  ASSERT_TRUE(JniHelper::registerNative(env, android_host::kHostActivityClass, "onCloseMessageDialog", "(I)V",
                                        reinterpret_cast<void*>(&onCloseMessageDialog)));
  // Java calls the native as the host would when its dialog closes.
  jclass cls = env->FindClass(android_host::kHostActivityClass);
  ASSERT_NE(cls, nullptr);
  jmethodID native = env->GetStaticMethodID(cls, "onCloseMessageDialog", "(I)V");
  ASSERT_NE(native, nullptr);
  env->CallStaticVoidMethod(cls, native, 42);
  ASSERT_FALSE(env->ExceptionCheck());
  env->DeleteLocalRef(cls);
  EXPECT_EQ(g_closedWith, 42);

  // JNI raises NoSuchMethodError when the class declares no such native; the helper must turn that
  // into false and clear it.
  EXPECT_FALSE(JniHelper::registerNative(env, android_host::kHostActivityClass, "notDeclared", "()V",
                                         reinterpret_cast<void*>(&onCloseMessageDialog)));
  EXPECT_FALSE(env->ExceptionCheck());
}

TEST(JniHarness, ObjectResultsComeBackAsUtf8) {
  JNIEnv* env = testing_support::jniEnv();
  JniMethodInfo info;
  ASSERT_TRUE(JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, "getResourceFilePath",
                                             "()Ljava/lang/String;"));
  auto result = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
  EXPECT_EQ(result, nullptr);  // the host has no path until one is set
  jmethodID set = env->GetStaticMethodID(info.classID, "setResourcePath", "(Ljava/lang/String;)V");
  jstring path = JniHelper::newString(env, "/data/ねこ/res/");
  env->CallStaticVoidMethod(info.classID, set, path);
  result = static_cast<jstring>(info.env->CallStaticObjectMethod(info.classID, info.methodID));
  EXPECT_EQ(JniHelper::toUtf8(env, result), "/data/ねこ/res/");
  // The path is static state in the host, so it goes back to null for whichever test runs next.
  env->CallStaticVoidMethod(info.classID, set, nullptr);
  env->DeleteLocalRef(result);
  env->DeleteLocalRef(path);
  env->DeleteLocalRef(info.classID);
  testing_support::takeHostCalls();
}

}  // namespace
