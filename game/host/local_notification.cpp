/*
 * Shows and cancels local notifications through static methods of the host activity, turning a
 * null text or sound into an empty Java string.
 */
#include "game/host/local_notification.h"

#include "game/host/host_call.h"

void LocalNotification::show(const std::string* text, int delay, int id, const std::string* sound) {
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "showLocalNotification", "(Ljava/lang/String;IILjava/lang/String;)V")) return;
  // Both strings stay alive past finishCall and delete their own local references when the
  // function ends.
  host_bridge::JavaString message(info.env, text ? text->c_str() : "");
  host_bridge::JavaString soundName(info.env, sound ? sound->c_str() : "");
  info.env->CallStaticVoidMethod(info.classID, info.methodID, message.get(), static_cast<jint>(delay),
                                 static_cast<jint>(id), soundName.get());
  host_bridge::finishCall(info);
}

void LocalNotification::cancel(int id) {
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "cancelLocalNotification", "(I)V", false)) return;
  info.env->CallStaticVoidMethod(info.classID, info.methodID, static_cast<jint>(id));
  host_bridge::finishCall(info);
}
