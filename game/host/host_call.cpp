/*
 * Carries calls from the game to static methods of the host activity class. A caller fills a
 * JniMethodInfo through findMethod, calls through its env and IDs, and ends with finishCall, which
 * needs a successful look-up because it uses info.env. The callVoid helpers wrap these steps for
 * fixed argument shapes, and callVoidStrings does so for a list of texts.
 */
#include "game/host/host_call.h"

#include <memory>
#include <vector>

#include "platform/android/host_class.h"
#include "platform/android/log.h"

namespace host_bridge {

namespace {
const char* const kLogTag = "HostBridge";
}  // namespace

bool findMethod(android_host::JniMethodInfo& info, const char* name, const char* signature, bool logMissing) {
  if (android_host::JniHelper::getStaticMethodInfo(info, android_host::kHostActivityClass, name, signature)) {
    return true;
  }
  if (logMissing) android_log_write(ANDROID_LOG_ERROR, kLogTag, "ERROR");
  return false;
}

void finishCall(android_host::JniMethodInfo& info) {
  // JNI forbids most functions while an exception is pending, so one left here would spoil the
  // next bridge call.
  if (android_host::JniHelper::clearException(info.env)) {
    android_log_write(ANDROID_LOG_WARN, kLogTag, "the host method threw");
  }
  if (info.classID) info.env->DeleteLocalRef(info.classID);
  // Keeps a second finishCall on the same info from deleting the reference twice.
  info.classID = nullptr;
}

bool registerNative(JNIEnv* env, const char* name, const char* signature, void* function) {
  if (android_host::JniHelper::registerNative(env, android_host::kHostActivityClass, name, signature, function)) {
    return true;
  }
  android_log_write(ANDROID_LOG_ERROR, kLogTag, "ERROR");
  return false;
}

void callVoid(const char* name) {
  android_host::JniMethodInfo info;
  if (!findMethod(info, name, "()V")) return;
  info.env->CallStaticVoidMethod(info.classID, info.methodID);
  finishCall(info);
}

void callVoidBool(const char* name, bool value) {
  android_host::JniMethodInfo info;
  if (!findMethod(info, name, "(Z)V")) return;
  info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jboolean>(value ? JNI_TRUE : JNI_FALSE));
  finishCall(info);
}

void callVoidInt(const char* name, int value) {
  android_host::JniMethodInfo info;
  if (!findMethod(info, name, "(I)V")) return;
  info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(value));
  finishCall(info);
}

void callVoidIntInt(const char* name, int a, int b) {
  android_host::JniMethodInfo info;
  if (!findMethod(info, name, "(II)V")) return;
  info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(a), static_cast<jint>(b));
  finishCall(info);
}

bool callVoidStrings(const char* name, const char* signature, std::initializer_list<const char*> texts,
                     const std::function<void(JNIEnv*)>& beforeCall) {
  android_host::JniMethodInfo info;
  if (!findMethod(info, name, signature)) return false;
  // Runs only after the look-up, so state prepared for a callback stays untouched when the method
  // is missing.
  if (beforeCall) beforeCall(info.env);
  // Owns the local references until the call is over, since args holds bare jstring values;
  // unique_ptr is needed because JavaString can't be copied.
  std::vector<std::unique_ptr<JavaString>> strings;
  std::vector<jvalue> args;
  for (const char* text : texts) {
    strings.push_back(std::make_unique<JavaString>(info.env, text));
    jvalue arg;
    arg.l = strings.back()->get();
    args.push_back(arg);
  }
  // The A form takes a jvalue array, so the number of texts can vary; it has to match signature.
  info.env->CallStaticVoidMethodA(info.classID, info.methodID, args.data());
  finishCall(info);
  return true;
}

}  // namespace host_bridge
