#include "host/desktop/host_services.h"

#include <SDL.h>  // message boxes

#include <cstdio>
#include <cstring>

#include "platform/android/host_class.h"
#include "platform/android/jni_helper.h"
#include "platform/android/log.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/image.h"

namespace desktop {

namespace {

const char kTag[] = "Host";
const char kBitmapClass[] = "app/quindle/HostBitmap";
constexpr int kFormatRgba8888 = 1;

// Calls a static native of the host class; false (exception cleared) when
// the library has not registered it.
bool callNative(JNIEnv* env, const char* name, const char* signature, jvalue* args) {
  jclass cls = env->FindClass(android_host::kHostActivityClass);
  if (!cls) {
    android_host::JniHelper::clearException(env);
    return false;
  }
  jmethodID method = env->GetStaticMethodID(cls, name, signature);
  bool ok = false;
  if (method) {
    env->CallStaticVoidMethodA(cls, method, args);
    ok = !android_host::JniHelper::clearException(env);
  } else {
    android_host::JniHelper::clearException(env);
  }
  env->DeleteLocalRef(cls);
  if (!ok) android_log_print(ANDROID_LOG_WARN, kTag, "native %s not available", name);
  return ok;
}

std::string joined(const desktop::HostCall& call) {
  std::string text = call.empty() ? "" : call[0];
  for (size_t i = 1; i < call.size(); ++i) text += (i == 1 ? " (" : ", ") + call[i];
  return call.size() > 1 ? text + ")" : text;
}

}  // namespace

bool HostServices::process(JNIEnv* env) {
  bool end = false;
  for (const HostCall& call : takeHostCalls(env)) end = handle(env, call) || end;
  return end;
}

bool HostServices::handle(JNIEnv* env, const HostCall& call) {
  if (call.empty()) return false;
  const std::string& name = call[0];
  auto arg = [&](size_t i) { return i < call.size() ? call[i] : std::string(); };
  if (name == "showMessageDialog") {
    ask(arg(1), arg(2), false);
    jvalue result;
    result.i = 0;
    callNative(env, "onCloseMessageDialog", "(I)V", &result);
    return false;
  }
  if (name == "showShareAppList") {
    // The chooser: in a window the player says whether an app was picked;
    // headless one always is.
    bool picked = ask("共有", arg(1) + "\n" + arg(2), true) || !answers_.showDialogs;
    std::printf("host: share chooser %s\n", picked ? "picked an app" : "closed");
    if (picked) callNative(env, "onClickShareApp", "()V", nullptr);
    return false;
  }
  if (name == "showFinishDialog") {
    ask(arg(1), arg(2), false);
    std::printf("host: finish dialog closed, ending\n");
    return true;
  }
  if (name == "showEndDialog") {
    bool yes = ask("", "終了しますか？", true);
    std::printf("host: end dialog answered %s\n", yes ? "yes" : "no");
    return yes;
  }
  if (name == "showCameraView") {
    std::string photo = answers_.photoPath.empty() ? pickPhoto() : answers_.photoPath;
    std::string error;
    if (photo.empty() || !deliverPhoto(env, photo, &error)) {
      if (!photo.empty()) android_log_print(ANDROID_LOG_ERROR, kTag, "photo: %s", error.c_str());
      std::printf("host: no photo, camera closed\n");
      callNative(env, "onTapCameraSceneBackButton", "()V", nullptr);
    }
    return false;
  }
  std::printf("host: %s\n", joined(call).c_str());
  return false;
}

bool HostServices::ask(const std::string& title, const std::string& message, bool question) {
  std::printf("host: dialog '%s': %s\n", title.c_str(), message.c_str());
  std::fflush(stdout);
  if (!answers_.showDialogs) return question ? answers_.endDialogAnswer : true;
  const SDL_MessageBoxButtonData yesNo[] = {{SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, 0, "いいえ"},
                                            {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "はい"}};
  const SDL_MessageBoxButtonData ok[] = {{SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, 1, "OK"}};
  SDL_MessageBoxData box{};
  box.flags = SDL_MESSAGEBOX_INFORMATION;
  box.title = title.empty() ? "Quindle" : title.c_str();
  box.message = message.c_str();
  box.numbuttons = question ? 2 : 1;
  box.buttons = question ? yesNo : ok;
  int pressed = 0;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) {
    android_log_print(ANDROID_LOG_WARN, kTag, "message box: %s", SDL_GetError());
    return question ? answers_.endDialogAnswer : true;
  }
  return pressed == 1;
}

std::string HostServices::pickPhoto() {
  if (!answers_.showDialogs) return "";
  // A file dialog where the desktop offers one; the runner has none of its own.
  FILE* pipe = popen("command -v zenity >/dev/null 2>&1 && zenity --file-selection --title='写真' "
                     "--file-filter='*.png' 2>/dev/null", "r");
  if (!pipe) return "";
  char buffer[4096] = {0};
  std::string path;
  if (std::fgets(buffer, sizeof buffer, pipe)) path = buffer;
  pclose(pipe);
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

bool HostServices::deliverPhoto(JNIEnv* env, const std::string& path, std::string* error) {
  engine::Image image;
  if (!engine::readPngFile(path, &image, error)) return false;
  // The camera view leaves its photo as "temp_face.png" in the writable
  // directory, where the capture's pop-ups show it.
  std::string keepError;
  if (!engine::writePngFile(engine::FileUtils::getInstance()->getWritablePath() + "temp_face.png", image, &keepError)) {
    android_log_print(ANDROID_LOG_WARN, kTag, "temp_face.png: %s", keepError.c_str());
  }
  jclass bitmapClass = env->FindClass(kBitmapClass);
  jmethodID constructor = bitmapClass ? env->GetMethodID(bitmapClass, "<init>", "(III)V") : nullptr;
  jfieldID pixelsField = bitmapClass ? env->GetFieldID(bitmapClass, "pixels", "Ljava/nio/ByteBuffer;") : nullptr;
  if (!constructor || !pixelsField) {
    android_host::JniHelper::clearException(env);
    if (bitmapClass) env->DeleteLocalRef(bitmapClass);
    if (error) *error = "no HostBitmap class";
    return false;
  }
  jobject bitmap = env->NewObject(bitmapClass, constructor, image.width, image.height, kFormatRgba8888);
  jobject buffer = bitmap ? env->GetObjectField(bitmap, pixelsField) : nullptr;
  auto* pixels = buffer ? static_cast<uint8_t*>(env->GetDirectBufferAddress(buffer)) : nullptr;
  uint64_t needed = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) * 4;
  bool ok = pixels && buffer && static_cast<uint64_t>(env->GetDirectBufferCapacity(buffer)) >= needed;
  if (ok) {
    for (uint64_t i = 0, n = static_cast<uint64_t>(image.width) * image.height; i < n; ++i) {
      const uint8_t* src = &image.pixels[i * static_cast<uint64_t>(image.channels)];
      uint8_t* dst = &pixels[i * 4];
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      dst[3] = image.channels == 4 ? src[3] : 255;
    }
    jvalue arg;
    arg.l = bitmap;
    ok = callNative(env, "sendPictureData", "(Ljava/lang/Object;)V", &arg);
    if (!ok && error) *error = "the picture native is not registered";
  } else {
    android_host::JniHelper::clearException(env);
    if (error) *error = "cannot make the bitmap";
  }
  if (buffer) env->DeleteLocalRef(buffer);
  if (bitmap) env->DeleteLocalRef(bitmap);
  env->DeleteLocalRef(bitmapClass);
  if (ok) std::printf("host: photo %s delivered (%dx%d)\n", path.c_str(), image.width, image.height);
  return ok;
}

}  // namespace desktop
