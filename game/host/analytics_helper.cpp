/*
 * Sends one analytics event to the host activity: the three texts become Java strings whose local
 * references are deleted on leaving the function, after finishCall has cleared any exception.
 */
#include "game/host/analytics_helper.h"

#include "game/host/host_call.h"

void AnalyticsHelper::sendTracker(const char* category, const char* action, const char* label, int value) {
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "sendTracker", "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;I)V")) {
    return;
  }
  host_bridge::JavaString c(info.env, category);
  host_bridge::JavaString a(info.env, action);
  host_bridge::JavaString l(info.env, label);
  info.env->CallStaticVoidMethod(info.classID, info.methodID, c.get(), a.get(), l.get(), static_cast<jint>(value));
  host_bridge::finishCall(info);
}
