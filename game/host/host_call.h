// The steps every host bridge shares: find a static method of the host
// activity class, hand it Java strings, and clean up after the call.
#pragma once

#include <jni.h>

#include <functional>
#include <initializer_list>

#include "platform/android/jni_helper.h"

namespace host_bridge {

// Looks up name with signature on the host class. When it is missing, logs
// "ERROR" (unless logMissing is false) and returns false.
bool findMethod(android_host::JniMethodInfo& info, const char* name, const char* signature, bool logMissing = true);

// After the call: clears (and logs) a pending exception and deletes the
// class reference the look-up made.
void finishCall(android_host::JniMethodInfo& info);

// A Java string made from UTF-8 text through UTF-16 (so characters beyond
// the basic plane survive), deleted when it goes out of scope.
class JavaString {
 public:
  JavaString(JNIEnv* env, const char* utf8) : env_(env), text_(android_host::JniHelper::newString(env, utf8)) {}
  ~JavaString() {
    if (text_) env_->DeleteLocalRef(text_);
  }
  JavaString(const JavaString&) = delete;
  JavaString& operator=(const JavaString&) = delete;
  jstring get() const { return text_; }

 private:
  JNIEnv* env_;
  jstring text_;
};

// Registers one native of the host class; logs "ERROR" when it cannot.
bool registerNative(JNIEnv* env, const char* name, const char* signature, void* function);

// The static void host calls of the bridges, by argument shape.
void callVoid(const char* name);
void callVoidBool(const char* name, bool value);
void callVoidInt(const char* name, int value);
void callVoidIntInt(const char* name, int a, int b);
// A static void method whose arguments are all texts. beforeCall runs once
// the method is found, right before it is called. False when it is missing.
bool callVoidStrings(const char* name, const char* signature, std::initializer_list<const char*> texts,
                     const std::function<void(JNIEnv*)>& beforeCall = nullptr);

}  // namespace host_bridge
