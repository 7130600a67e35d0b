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
// Everything else is logged at debug level. Dialogs are drawn in the game
// window (host_dialogs.h) when the runner has one and answering was not
// asked for; they never block the game loop, and what follows an answer
// (the native call, the end) happens when the player answers. Otherwise
// they are logged and answered at once.
#pragma once

#include <jni.h>

#include <functional>
#include <string>

#include "host/desktop/embedded_vm.h"

namespace desktop {

class HostDialogs;

struct DialogAnswers {
  HostDialogs* dialogs = nullptr;  // the window's dialogs; null: answered at once
  bool endDialogAnswer = false;    // what an end dialog answered at once says
  std::string photoPath;
};

class HostServices {
 public:
  explicit HostServices(DialogAnswers answers) : answers_(std::move(answers)) {}

  // Handles the calls recorded since the last time; true once the app is to
  // end (a finish dialog closed, the end dialog answered yes).
  bool process(JNIEnv* env);
  // One call, as process() handles it (for tests); the same result.
  bool handle(JNIEnv* env, const HostCall& call);

  // Delivers a PNG photo through the picture native. False (logged) when
  // the file cannot be read or the native is missing.
  static bool deliverPhoto(JNIEnv* env, const std::string& path, std::string* error);

 private:
  // Shows the dialog, or answers at once; then(yes) runs with the answer
  // (a message answers true).
  void ask(const std::string& title, const std::string& message, bool question, std::function<void(bool)> then);
  std::string pickPhoto();
  DialogAnswers answers_;
  bool endRequested_ = false;
};

}  // namespace desktop
