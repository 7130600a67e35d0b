/*
 * Starts a Java VM through the invocation API, once for the process, and drains the calls its host
 * class has recorded. Starting and looking up share one pointer under a mutex, so a thread that
 * asks during a start waits and then sees the result. Draining works on the JNIEnv it is given,
 * which must belong to the calling thread.
 */
#include "host/desktop/embedded_vm.h"

#include <cstdlib>
#include <mutex>

#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"

namespace desktop {

namespace {
std::mutex g_mutex;
JavaVM* g_vm = nullptr;
}  // namespace

std::string hostJarPath() {
  if (const char* env = std::getenv("QD_HOST_JAR")) return env;
  return QD_HOST_JAR;
}

JavaVM* runningVm() {
  std::lock_guard<std::mutex> lock(g_mutex);
  return g_vm;
}

JavaVM* startVm(const VmOptions& options, std::string* error) {
  std::lock_guard<std::mutex> lock(g_mutex);
  // A later start gets the running VM and its own options are ignored.
  if (g_vm) return g_vm;
  std::vector<std::string> texts;
  texts.push_back("-Djava.class.path=" + (options.classPath.empty() ? hostJarPath() : options.classPath));
  if (options.checkJni) texts.push_back("-Xcheck:jni");
  texts.push_back("-Xrs");  // leave SIGINT/SIGTERM to the runner
  for (const auto& extra : options.extra) texts.push_back(extra);
  // The options point into the strings of texts, so that list must be complete here and outlive
  // JNI_CreateJavaVM.
  std::vector<JavaVMOption> vmOptions(texts.size());
  for (size_t i = 0; i < texts.size(); ++i) {
    vmOptions[i].optionString = const_cast<char*>(texts[i].c_str());
    vmOptions[i].extraInfo = nullptr;
  }
  JavaVMInitArgs args{};
  args.version = JNI_VERSION_1_8;
  args.nOptions = static_cast<jint>(vmOptions.size());
  args.options = vmOptions.data();
  // An unknown entry in extra makes the start fail instead of being skipped.
  args.ignoreUnrecognized = JNI_FALSE;
  JavaVM* vm = nullptr;
  JNIEnv* env = nullptr;
  jint rc = JNI_CreateJavaVM(&vm, reinterpret_cast<void**>(&env), &args);
  if (rc != JNI_OK) {
    if (error) *error = "JNI_CreateJavaVM failed with " + std::to_string(rc);
    return nullptr;
  }
  // Stored only on success, so after a failure runningVm() still returns null.
  g_vm = vm;
  android_host::JniHelper::setJavaVM(vm);
  return vm;
}

std::vector<HostCall> takeHostCalls(JNIEnv* env) {
  std::vector<HostCall> calls;
  jclass cls = env->FindClass(android_host::kHostActivityClass);
  if (!cls) {
    env->ExceptionClear();
    return calls;
  }
  jmethodID next = env->GetStaticMethodID(cls, "nextCall", "()[Ljava/lang/String;");
  if (!next) {
    env->ExceptionClear();
    env->DeleteLocalRef(cls);
    return calls;
  }
  // Null from nextCall ends the loop; an exception ends it too, keeping the calls already taken.
  for (;;) {
    auto entry = static_cast<jobjectArray>(env->CallStaticObjectMethod(cls, next));
    if (env->ExceptionCheck()) {
      env->ExceptionClear();
      break;
    }
    if (!entry) break;
    HostCall call;
    jsize n = env->GetArrayLength(entry);
    for (jsize i = 0; i < n; ++i) {
      auto text = static_cast<jstring>(env->GetObjectArrayElement(entry, i));
      call.push_back(android_host::JniHelper::toUtf8(env, text));
      if (text) env->DeleteLocalRef(text);
    }
    env->DeleteLocalRef(entry);
    calls.push_back(std::move(call));
  }
  env->DeleteLocalRef(cls);
  return calls;
}

}  // namespace desktop
