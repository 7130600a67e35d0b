/*
 * Shows the splash picture while the configuration is fetched, then decides whether the game can
 * start. init() sends the request and returns; the rest happens in onCompleted(), which checks the
 * response, stores the body and falls back to an earlier file when either fails. Only when
 * InitData reports no error does startGame() load the player's state and replace this scene. The
 * failing paths end in a finish dialog and leave the splash on the screen.
 */
#include "game/scenes/splash_scene.h"

#include <string>

#include "game/host/ad_util.h"
#include "game/host/platform_utils.h"
#include "game/scenes/game_application.h"
#include "game/scenes/config_source.h"
#include "game/scenes/hello_world.h"
#include "game/scenes/prologue_scene.h"
#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/storage_notice.h"
#include "game/state/user_data.h"
#include "platform/android/log.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/http_client.h"
#include "platform/engine/http_request.h"
#include "platform/engine/http_response.h"
#include "platform/engine/sprite.h"
#include "platform/engine/transition.h"

namespace {

const char kTag[] = "SplashScene";

}  // namespace

SplashScene* SplashScene::create() {
  auto* scene = new SplashScene();
  return engine::autoreleased(scene, scene->init());
}

bool SplashScene::init() {
  if (!Scene::init()) return false;
  const engine::Size size = getContentSize();
  const char* picture =
      engine::FileUtils::getInstance()->isFileExist(kComposedSplashPicture) ? kComposedSplashPicture : kSplashPicture;
  if (engine::Sprite* splash = engine::Sprite::create(picture)) {
    splash->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.5f));
    addChild(splash);
  } else {
    // A missing picture is only logged, since the download below does not depend on it.
    android_log_print(ANDROID_LOG_ERROR, kTag, "no splash picture %s", picture);
  }
  downloadJson();
  return true;
}

void SplashScene::downloadJson() {
  engine::HttpRequest* request = engine::HttpRequest::create();
  request->setUrl(config_source::documentUrl());
  request->setRequestType(engine::HttpRequest::Type::Get);
  request->setResponseCallback(
      this, [this](engine::HttpClient* client, engine::HttpResponse* response) { onCompleted(client, response); });
  // The request is autoreleased; the client holds it until its call-back ran.
  engine::HttpClient::getInstance()->send(request);
}

bool SplashScene::isUsableResponse(engine::HttpResponse* response) {
  const long code = response->getResponseCode();
  // Both checks are needed: a request can succeed as a transfer and still bring an error page,
  // such as one with status 404.
  if (!response->isSucceed() || code < 200 || code > 299) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "download failed (%ld): %s", code,
                      response->getErrorBuffer().c_str());
    return false;
  }
  std::string why;
  // A status of 200 says nothing about the body, so the document itself is examined before it may
  // replace the stored one.
  if (!config_source::isUsableDocument(*response->getResponseData(), &why)) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "downloaded document refused: %s", why.c_str());
    return false;
  }
  return true;
}

void SplashScene::onCompleted(engine::HttpClient*, engine::HttpResponse* response) {
  if (isUsableResponse(response)) {
    if (!saveJson(response->getResponseData())) {
      // The failed write matters only without an earlier file; with one the game can still start.
      if (!InitData::exists()) {
        PlatformUtils::showFinishDialog("", kStorageError);
        return;
      }
      storage_notice::reportWriteFailure(InitData::kFileName);  // the game goes on on the earlier copy
    }
  } else if (!InitData::exists()) {
    PlatformUtils::showFinishDialog("", kCommunicationError);
    return;
  }
  // Reached with a new file as well as with an earlier one, so a stored copy that cannot be used
  // is caught here, before any game state is touched.
  if (InitData::getInstance()->hasError()) {
    PlatformUtils::showFinishDialog("", kCommunicationError);
    return;
  }
  startGame();
}

bool SplashScene::saveJson(std::vector<char>* body) {
  const std::string path = engine::FileUtils::getInstance()->getWritablePath() + InitData::kFileName;
  // The string is built from the body's two ends, so its length comes from the vector and a zero
  // byte would not cut it short.
  if (!engine::FileUtils::writeFileAtomically(path, std::string(body->begin(), body->end()))) {
    android_log_print(ANDROID_LOG_ERROR, kTag, "cannot write %s", path.c_str());
    return false;
  }
  return true;
}

void SplashScene::startGame() {
  UserData::getInstance();
  GameData* game = GameData::getInstance();
  game->cancelNotification();
  game->elapseBg();
  // Saving comes after the two calls above, so the state they leave is what gets stored.
  game->save();
  GameApplication::setGameStateLoaded(true);

  // The step is read from the loaded state; the prologue moves it off 0 when it ends, so later
  // passes go to the main scene.
  engine::Scene* next =
      game->getTutorialInfo()->getStep() == 0 ? PrologueScene::scene() : HelloWorld::scene();
  engine::Director::getInstance()->replaceScene(engine::TransitionCrossFade::create(kFadeSeconds, next));

  AdUtil::initBannerAds();
  AdUtil::setBannerAdVisibility(false);
  AdUtil::setIconAdVisibility(false);
  AdUtil::initWallAds();
  AdUtil::initInterstitialAds();
}
