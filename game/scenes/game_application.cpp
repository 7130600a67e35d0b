/*
 * Holds the one application object and takes the game through launch, background and foreground.
 * Launch works out the design size from the frame size, which must therefore be set beforehand,
 * then registers the tabs and routes and starts the splash scene. The background step saves the
 * state and stops the frame loop; the foreground step applies the time away and starts the loop
 * again. Both touch GameData only while gameStateLoaded is set.
 */
#include "game/scenes/game_application.h"

#include "game/scenes/hello_world.h"
#include "game/scenes/gate_sprite.h"
#include "game/scenes/home_layer.h"
#include "game/scenes/main_tabs.h"
#include "game/scenes/prologue_scene.h"
#include "game/ui/modal_layer.h"
#include "game/ui/scene_routes.h"
#include "game/ui/shop_layer.h"
#include "game/ui/status_layer.h"
#include "game/scenes/splash_scene.h"
#include "game/host/platform_utils.h"
#include "game/state/game_data.h"
#include "game/state/storage_notice.h"
#include "platform/engine/audio_engine.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/scene.h"

namespace {

GameApplication* instance = nullptr;
// Kept outside the object, so it can be set and read without an instance; destroyInstance clears
// it together with the pointer.
bool gameStateLoaded = false;

constexpr double kFrameInterval = 1.0 / 60.0;

}  // namespace

GameApplication* GameApplication::getInstance() { return instance; }

GameApplication* GameApplication::create() {
  if (!instance) instance = new GameApplication();
  return instance;
}

void GameApplication::destroyInstance() {
  delete instance;
  instance = nullptr;
  gameStateLoaded = false;
}

void GameApplication::setGameStateLoaded(bool loaded) { gameStateLoaded = loaded; }

bool GameApplication::isGameStateLoaded() { return gameStateLoaded; }

// The picture of "shop.plist", which the shop and status tabs load.
const char* const kShopPicture = "shop.png";

// The tabs (the home playfield, and those that live in game/ui) with the
// pictures they load, and the routes, registered once at launch; a
// stand-in registered earlier (tests) is kept.
void GameApplication::registerTabsAndRoutes() {
  if (!main_tabs::hasTabFactory(GameData::TAB_HOME)) {
    main_tabs::setTabFactory(
        GameData::TAB_HOME, [] { return static_cast<engine::Layer*>(HomeLayer::create()); },
        [] {
          // Built each time the list is asked for, so it names the picture of the gate level
          // current at that moment, not the one at launch.
          std::vector<std::string> pictures = HomeLayer::sheetPictures();
          pictures.push_back(Gate::sheetPicture(GameData::getInstance()->getCurrentGateLevel()));
          return pictures;
        });
  }
  if (!main_tabs::hasTabFactory(GameData::TAB_SHOP)) {
    main_tabs::setTabFactory(
        GameData::TAB_SHOP, [] { return static_cast<engine::Layer*>(ShopLayer::create()); },
        [] { return std::vector<std::string>{kShopPicture}; });
  }
  if (!main_tabs::hasTabFactory(GameData::TAB_STATUS)) {
    main_tabs::setTabFactory(
        GameData::TAB_STATUS, [] { return static_cast<engine::Layer*>(StatusLayer::create()); },
        [] { return std::vector<std::string>{kShopPicture}; });
  }
  main_tabs::setDialogShownQuery([] { return ModalLayer::isVisibled(); });
  SceneRoutes::setPrologueScene([] { return PrologueScene::scene(); });
}

void GameApplication::run() { applicationDidFinishLaunching(); }

bool GameApplication::applicationDidFinishLaunching() {
  engine::Director* director = engine::Director::getInstance();
  // The director draws into the frame the surface initialisation gave it;
  // the design height follows the frame's aspect, so nothing is cut off.
  director->setDesignResolutionSize(engine::Director::designSizeForFrame(director->getFrameSize()));
  director->setDisplayStats(false);
  director->setAnimationInterval(kFrameInterval);
  engine::FileUtils* files = engine::FileUtils::getInstance();
  // This sets the whole search list to the writable directory, where a file saved by the game is
  // looked up by its bare name.
  files->setSearchPaths({files->getWritablePath()});
  // Writes killed between writing and renaming left their temporary files.
  engine::FileUtils::removeInterruptedWrites(files->getWritablePath());
  storage_notice::setListener([] { PlatformUtils::showDialog("", kStorageNotice, nullptr, nullptr); });
  // The factories and routes must be in place before the first scene runs, since later scenes are
  // made through them.
  registerTabsAndRoutes();
  director->runWithScene(SplashScene::create());
  return true;
}

void GameApplication::applicationDidEnterBackground() {
  engine::AudioEngine::getInstance()->pauseBackgroundMusic();
  engine::NotificationCenter::getInstance()->postNotification(kAppSuspend);
  if (gameStateLoaded) {
    GameData* game = GameData::getInstance();
    // The visit plan is made before save, so that the saved state includes it. Notifications are
    // scheduled last, from the state just saved.
    game->getCatInfo()->makeSchedule();
    game->save();
    game->scheduleNotification();
  }
  // Stopped after the save, and also when no state is loaded, for example when the app is left
  // during the splash.
  engine::Director::getInstance()->stopAnimation();
}

void GameApplication::applicationWillEnterForeground() {
  if (gameStateLoaded) {
    GameData* game = GameData::getInstance();
    // Pending notifications are withdrawn first, then the time away is applied, so the refresh of
    // the main scene further down shows the updated state.
    game->cancelNotification();
    game->elapseBg();
  }
  engine::Director* director = engine::Director::getInstance();
  if (engine::Scene* scene = director->getRunningScene()) {
    const auto& children = scene->getChildren();
    // Calling back() on an empty list is undefined, hence this check. The cast gives null when the
    // last child is not the main layer, as with another scene on screen, and the refresh is then
    // skipped.
    if (!children.empty()) {
      if (auto* main = dynamic_cast<HelloWorld*>(children.back())) main->update();
    }
  }
  engine::AudioEngine::getInstance()->resumeBackgroundMusic();
  director->startAnimation();
}
