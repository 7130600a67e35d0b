// The host activity's side of the calls the library makes, answered on
// this machine: dialogs, the camera view and finishing.
//
// Every call the host class recorded is taken once per frame and handled:
// - "showMessageDialog": shown (or logged), then the native
//   "onCloseMessageDialog" is called with 0;
// - "showFinishDialog": shown (or logged), then the app ends;
// - "showEndDialog": a yes/no question (or logged and answered by the
//   runner's flag); yes ends the app;
// - "showCameraView": the camera stand-in. The photo (the runner's photo
//   file, else one picked in a file dialog where one can be shown) is left
//   as "temp_face.png" in the writable directory and goes to the native
//   "sendPictureData" as a HostBitmap (RGBA_8888, rows from the top);
//   without a photo the camera's back button is reported through
//   "onTapCameraSceneBackButton".
// Everything else is logged. Dialogs are real message boxes when the
// runner has a window and answering was not asked for.
#pragma once

#include <jni.h>

#include <functional>
#include <string>

#include "host/desktop/embedded_vm.h"

namespace desktop {

struct DialogAnswers {
  bool showDialogs = false;    // real message boxes
  bool endDialogAnswer = false;
  std::string photoPath;
};

class HostServices {
 public:
  explicit HostServices(DialogAnswers answers) : answers_(std::move(answers)) {}

  // Handles the calls recorded since the last time; true when the app is to end.
  bool process(JNIEnv* env);
  // One call, as process() handles it (for tests).
  bool handle(JNIEnv* env, const HostCall& call);

  // Delivers a PNG photo through the picture native. False (logged) when
  // the file cannot be read or the native is missing.
  static bool deliverPhoto(JNIEnv* env, const std::string& path, std::string* error);

 private:
  bool ask(const std::string& title, const std::string& message, bool question);
  std::string pickPhoto();
  DialogAnswers answers_;
};

}  // namespace desktop
