// One frame of the playfield with every pool full: 50 gate creatures, the
// room at its pool's size, all eleven facilities owned with their floors
// topped up, and a cat walking in the room. A frame is the game state's
// step and the director's tick (the playfield's logic, every creature's
// actions); nothing is drawn.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "game/scenes/home_layer.h"
#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/user_data.h"
#include "platform/android/log.h"
#include "platform/engine/autorelease_pool.h"
#include "platform/engine/clock.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/scene.h"
#include "platform/engine/user_default.h"

namespace {

constexpr float kFrame = 1.f / 60.f;

// Builds a throwaway writable directory holding the fixture configuration as init.json and points
// the engine at it. Both QD_SOURCE_DIR and QD_BINARY_DIR must be set, because a std::string cannot
// be built from a null pointer. The returned path ends in a slash, and file names are appended to
// it directly.
std::string makeStateDir() {
  char pattern[] = "/tmp/qd-bench-XXXXXX";
  const char* made = mkdtemp(pattern);
  std::string dir = std::string(made ? made : "/tmp") + "/";
  engine::FileUtils* files = engine::FileUtils::getInstance();
  std::string config;
  files->readFile(std::string(std::getenv("QD_SOURCE_DIR")) + "/tests/fixtures/config/init.json", &config);
  engine::FileUtils::writeFileAtomically(dir + "init.json", config);
  files->setWritablePath(dir);
  files->setAssetRoot(std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/");
  files->setSearchPaths({dir});
  engine::UserDefault::setDatabasePath(dir + "UserDefault.sqlite");
  return dir;
}

// The saved state is filled in before HomeLayer::create, so the layer is built with five units of
// every facility already owned. The scene holds the returned layer, so the pointer is good only
// until the director ends.
HomeLayer* fullPlayfield() {
  engine::Director* director = engine::Director::getInstance();
  director->setFrameSize(engine::Size(640, 960));
  director->setDesignResolutionSize(engine::Size(640, 960));
  UserData* user = UserData::getInstance();
  user->setTutorialStep(14);
  user->setBonusMouse(1000000);
  for (int i = 0; i < GameData::kFacilities; ++i) user->setFacilityCount(i, 5);
  engine::Scene* scene = engine::Scene::create();
  HomeLayer* layer = HomeLayer::create();
  scene->addChild(layer);
  director->runWithScene(scene);
  director->mainLoop(0.f);
  MouseManager* gate = layer->getGateManager();
  // The empty body is intended: the call in the condition does the work, and its false result ends
  // the loop once no further creature can be placed.
  while (gate->boreMouseSomewhere()) {
  }
  MouseManager* room = layer->getRoomManager();
  while (room->boreMouseSomewhere()) {
  }
  // The visit is due at the current second, which stands still because the caller has fixed the
  // clock.
  GameData::getInstance()->getCatInfo()->setLiveVisit(CatSchedule{engine::Clock::nowSeconds(), 2}, 0);
  // Sixty frames of 1/60 s give one second of warm-up, so the cat's arrival and the topping up of
  // the floors stay out of the measurement.
  for (int i = 0; i < 60; ++i) {
    GameData::getInstance()->elapse(kFrame);
    director->mainLoop(kFrame);
  }
  return layer;
}

// The library may call this function several times with different iteration counts, so each call
// builds the whole game and tears it down again. Only the range loop over state is timed.
void BM_PlayfieldTickWithFullPools(benchmark::State& state) {
  android_log_set_quiet(1);
  engine::Clock::setFixedMilliseconds(1772668800000LL);
  std::string dir = makeStateDir();
  HomeLayer* layer = fullPlayfield();
  engine::Director* director = engine::Director::getInstance();
  GameData* game = GameData::getInstance();
  for (auto _ : state) {
    game->elapse(kFrame);
    director->mainLoop(kFrame);
  }
  // Counted before the director ends, while the layer still exists. The counters show how much
  // load the timed frames carried at their end.
  int creatures = layer->getGateManager()->getLivingMouseCount() + layer->getRoomManager()->getLivingMouseCount();
  for (int i = 0; i < GameData::kFacilities; ++i) creatures += layer->getFacilityManager(i)->getLivingMouseCount();
  state.counters["creatures"] = creatures;
  state.counters["cat"] = layer->getCurrentCat() ? 1 : 0;
  // The scene goes first and the singletons after it. The directory is deleted last because the
  // UserDefault database lies inside it.
  director->end();
  engine::AutoreleasePool::getInstance()->clear();
  GameData::destroyInstance();
  UserData::destroyInstance();
  InitData::destroyInstance();
  engine::UserDefault::destroyInstance();
  std::system(("rm -rf '" + dir + "'").c_str());
}
BENCHMARK(BM_PlayfieldTickWithFullPools)->Unit(benchmark::kMicrosecond);

}  // namespace
