// The Java VM embedded in the desktop runner and in the JNI tests, started
// with the invocation API over the host class jar. One per process.
#pragma once

#include <jni.h>
#include <string>
#include <vector>

namespace desktop {

struct VmOptions {
  std::string classPath;         // empty: the built host jar
  bool checkJni = false;         // -Xcheck:jni
  std::vector<std::string> extra;  // further -X/-D options
};

// Starts the VM (once) and hands it to the JNI utility. Returns null with a
// message in *error when the VM cannot start.
JavaVM* startVm(const VmOptions& options, std::string* error);
JavaVM* runningVm();

// The built host jar (QD_HOST_JAR in the environment overrides it).
std::string hostJarPath();

// One call the host class recorded: {method name, argument texts...}.
using HostCall = std::vector<std::string>;
// Takes every call recorded so far, oldest first.
std::vector<HostCall> takeHostCalls(JNIEnv* env);

}  // namespace desktop
