/*
 * Carries out the calls the Java host class recorded and replies through that class's static
 * natives. Requests are matched by method name, and dialogs are settled either at once from preset
 * answers or later by the player. A late reply arrives after process() has returned, so callbacks
 * fetch their own JNIEnv and a wish to end is kept in a member that the next process() reports.
 */
#include "host/desktop/host_services.h"

#include <cstdio>
#include <cstring>

#include "host/desktop/host_dialogs.h"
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
    // A native declared in Java but not registered is found by the lookup and throws only when
    // called, so a cleared exception counts as failure too.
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
  // {"a", "b", "c"} becomes "a (b, c)", and {"a"} stays "a".
  for (size_t i = 1; i < call.size(); ++i) text += (i == 1 ? " (" : ", ") + call[i];
  return call.size() > 1 ? text + ")" : text;
}

}  // namespace

bool HostServices::process(JNIEnv* env) {
  // The whole batch is taken first, so calls recorded while handling it wait for the next
  // process().
  for (const HostCall& call : takeHostCalls(env)) handle(env, call);
  return endRequested_;
}

bool HostServices::handle(JNIEnv* env, const HostCall& call) {
  if (call.empty()) return endRequested_;
  const std::string& name = call[0];
  // An argument that was not recorded reads as empty text instead of running past the end.
  auto arg = [&](size_t i) { return i < call.size() ? call[i] : std::string(); };
  if (name == "showMessageDialog") {
    ask(arg(1), arg(2), false, [](bool) {
      jvalue result;
      result.i = 0;
      // The dialog may close many frames later, so the environment is fetched then rather than
      // captured from handle().
      if (JNIEnv* now = android_host::JniHelper::getEnv()) callNative(now, "onCloseMessageDialog", "(I)V", &result);
    });
    return endRequested_;
  }
  if (name == "showShareAppList") {
    // The chooser: in a window the player says whether an app was picked;
    // answered at once, one always is.
    const bool always = answers_.dialogs == nullptr;
    ask("共有", arg(1) + "\n" + arg(2), true, [always](bool yes) {
      // Without dialogs, yes carries endDialogAnswer, which may be false; always keeps that from
      // closing the chooser.
      const bool picked = yes || always;
      android_log_print(ANDROID_LOG_DEBUG, kTag, "share chooser %s", picked ? "picked an app" : "closed");
      JNIEnv* now = android_host::JniHelper::getEnv();
      if (picked && now) callNative(now, "onClickShareApp", "()V", nullptr);
    });
    return endRequested_;
  }
  if (name == "showFinishDialog") {
    // The callback holds this, so the object must outlive an open dialog. With preset answers it
    // runs inside ask(), and the return below already reports the end.
    ask(arg(1), arg(2), false, [this](bool) {
      android_log_print(ANDROID_LOG_INFO, kTag, "finish dialog closed, ending");
      endRequested_ = true;
    });
    return endRequested_;
  }
  if (name == "showEndDialog") {
    // The back key answers button 0, which counts as no and keeps the game running.
    ask("", "終了しますか？", true, [this](bool yes) {
      android_log_print(ANDROID_LOG_DEBUG, kTag, "end dialog answered %s", yes ? "yes" : "no");
      if (yes) endRequested_ = true;
    });
    return endRequested_;
  }
  if (name == "showCameraView") {
    // A preset path wins, and the picker is not opened.
    std::string photo = answers_.photoPath.empty() ? pickPhoto() : answers_.photoPath;
    std::string error;
    // An empty path skips the delivery, so the error is logged only when a chosen photo failed.
    // Both cases go on to the back button native, which tells the game that no picture will come.
    if (photo.empty() || !deliverPhoto(env, photo, &error)) {
      if (!photo.empty()) android_log_print(ANDROID_LOG_ERROR, kTag, "photo: %s", error.c_str());
      android_log_print(ANDROID_LOG_DEBUG, kTag, "no photo, camera closed");
      callNative(env, "onTapCameraSceneBackButton", "()V", nullptr);
    }
    return endRequested_;
  }
  android_log_print(ANDROID_LOG_DEBUG, kTag, "%s", joined(call).c_str());
  return endRequested_;
}

void HostServices::ask(const std::string& title, const std::string& message, bool question,
                       std::function<void(bool)> then) {
  android_log_print(ANDROID_LOG_INFO, kTag, "dialog '%s': %s", title.c_str(), message.c_str());
  if (!answers_.dialogs) {
    // Runs before ask() returns. A plain notice counts as confirmed, while a question takes the
    // preset answer.
    then(question ? answers_.endDialogAnswer : true);
    return;
  }
  HostDialogRequest request;
  request.title = title;
  request.message = message;
  if (question) {
    request.buttons = {"いいえ", "はい"};
    request.cancelButton = 0;
  } else {
    request.buttons = {"OK"};
  }
  // On a question button 0 gives false and button 1 true; on a notice the single button gives
  // true.
  request.answered = [question, then = std::move(then)](int button) { then(!question || button == 1); };
  answers_.dialogs->open(std::move(request));
}

std::string HostServices::pickPhoto() {
  // Without dialogs the run takes preset answers, so no picker may wait for a player.
  if (!answers_.dialogs) return "";
  // A file dialog where the desktop offers one; the runner has none of its own.
  FILE* pipe = popen("command -v zenity >/dev/null 2>&1 && zenity --file-selection --title='写真' "
                     "--file-filter='*.png' 2>/dev/null", "r");
  if (!pipe) return "";
  char buffer[4096] = {0};
  std::string path;
  // Waits until the picker closes, which holds up the calling thread. A cancelled picker or a
  // missing zenity prints nothing and leaves path empty; otherwise the line end fgets keeps is
  // stripped below.
  if (std::fgets(buffer, sizeof buffer, pipe)) path = buffer;
  pclose(pipe);
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  return path;
}

// Reads the PNG, keeps a copy on disk, then fills a Java bitmap's direct buffer and passes it to
// the game. On failure it returns false with the reason in *error, and the caller reports the
// camera as closed.
bool HostServices::deliverPhoto(JNIEnv* env, const std::string& path, std::string* error) {
  engine::Image image;
  if (!engine::readPngFile(path, &image, error)) return false;
  // The camera view leaves its photo as "temp_face.png" in the writable
  // directory, where the capture's pop-ups show it.
  std::string keepError;
  // A failed copy is only a warning, since the game gets its pixels from the bitmap.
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
  // Widened to 64 bits before multiplying, so large dimensions do not overflow int. A 100 by 50
  // image needs 20000 bytes.
  uint64_t needed = static_cast<uint64_t>(image.width) * static_cast<uint64_t>(image.height) * 4;
  // The null checks come first because the capacity query needs a real buffer.
  bool ok = pixels && buffer && static_cast<uint64_t>(env->GetDirectBufferCapacity(buffer)) >= needed;
  if (ok) {
    for (uint64_t i = 0, n = static_cast<uint64_t>(image.width) * image.height; i < n; ++i) {
      // Source and target advance at different widths: with 3 channels, pixel 5 is read at byte 15
      // and written at byte 20.
      const uint8_t* src = &image.pixels[i * static_cast<uint64_t>(image.channels)];
      uint8_t* dst = &pixels[i * 4];
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
      // An image without alpha becomes fully opaque.
      dst[3] = image.channels == 4 ? src[3] : 255;
    }
    jvalue arg;
    // A local reference that is deleted below, so a native that keeps the bitmap needs its own
    // global reference.
    arg.l = bitmap;
    ok = callNative(env, "sendPictureData", "(Ljava/lang/Object;)V", &arg);
    if (!ok && error) *error = "the picture native is not registered";
  } else {
    // A failed constructor leaves an exception pending, which must be gone before the caller's
    // next native call.
    android_host::JniHelper::clearException(env);
    if (error) *error = "cannot make the bitmap";
  }
  if (buffer) env->DeleteLocalRef(buffer);
  if (bitmap) env->DeleteLocalRef(bitmap);
  env->DeleteLocalRef(bitmapClass);
  if (ok) android_log_print(ANDROID_LOG_DEBUG, kTag, "photo %s delivered (%dx%d)", path.c_str(), image.width, image.height);
  return ok;
}

}  // namespace desktop
