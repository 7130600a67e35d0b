// The first scene: the splash picture (the composed one when it exists),
// the configuration download, then either a host finish dialog or the game
// state loaded and a cross-fade to the prologue (tutorial not started) or
// the main scene.
//
// A downloaded document replaces "init.json" only when it is usable and
// was written whole (beside the old file, then renamed over it), so a bad
// or half-written download never costs the earlier copy:
//   fetch failed, refused status or unusable body: the earlier copy, or
//     the communication-error dialog without one;
//   usable body whose write failed: the earlier copy, or the storage-error
//     dialog without one;
//   "init.json" unusable all the same: the communication-error dialog.
#pragma once

#include <vector>

#include "platform/engine/scene.h"

namespace engine {
class HttpClient;
class HttpResponse;
}  // namespace engine

class SplashScene : public engine::Scene {
 public:
  static constexpr const char* kSplashPicture = "splash.png";
  static constexpr const char* kComposedSplashPicture = "compose_splash.png";
  static constexpr const char* kCommunicationError =
      "通信エラーが発生しました。\n電波状態を確認して\n再度起動してください。";
  static constexpr const char* kStorageError =
      "必要なデータの保存に失敗しました。\n保存領域を確保した上で\n再度起動してください。";
  static constexpr float kFadeSeconds = 0.3f;

  static SplashScene* create();
  bool init() override;

  void downloadJson();
  void onCompleted(engine::HttpClient* client, engine::HttpResponse* response);
  // Writes body as the writable directory's "init.json" (atomically); true
  // when the whole body is there.
  bool saveJson(std::vector<char>* body);

 private:
  SplashScene() = default;
  // Whether the response carries a document worth storing.
  static bool isUsableResponse(engine::HttpResponse* response);
  void startGame();
};
