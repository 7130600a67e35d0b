// The JNI utility: the process's Java VM, the current thread's environment,
// static method look-up and text conversion in both directions.
#pragma once

#include <jni.h>
#include <string>

namespace android_host {

struct JniMethodInfo {
  JNIEnv* env = nullptr;
  jclass classID = nullptr;  // local reference; the caller deletes it
  jmethodID methodID = nullptr;
};

class JniHelper {
 public:
  static void setJavaVM(JavaVM* vm);
  static JavaVM* getJavaVM();
  // The environment of the calling thread, attaching it when needed; null
  // when no VM is set.
  static JNIEnv* getEnv();

  // Looks up a static method; on failure clears the pending exception and
  // returns false with info untouched.
  static bool getStaticMethodInfo(JniMethodInfo& info, const char* className,
                                  const char* methodName, const char* signature);

  // A Java string from UTF-8 text. Goes through UTF-16, so characters beyond
  // the basic plane (emoji) survive; invalid bytes become U+FFFD. Null text
  // gives "".
  static jstring newString(JNIEnv* env, const char* utf8);
  // UTF-8 text of a Java string ("" for null).
  static std::string toUtf8(JNIEnv* env, jstring text);

  // Registers one native on a class; false (exception cleared) on failure.
  static bool registerNative(JNIEnv* env, const char* className, const char* name,
                             const char* signature, void* function);

  // Clears and reports a pending exception (true when there was one).
  static bool clearException(JNIEnv* env);
};

// Converters behind newString/toUtf8, usable without a VM.
std::u16string utf8ToUtf16(const std::string& utf8);
std::string utf16ToUtf8(const std::u16string& utf16);

}  // namespace android_host
