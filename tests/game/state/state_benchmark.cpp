// One frame of the state layer, and one return after the longest time away.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/rand.h"
#include "game/state/schedule_file.h"
#include "game/state/user_data.h"
#include "platform/android/log.h"
#include "platform/engine/clock.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/user_default.h"

namespace {

// Seconds since the Unix epoch; the clock takes milliseconds, hence the factor of 1000 wherever it
// is set.
constexpr int64_t kStart = 1772668800;

// A writable directory with the configuration fixture and a player who owns
// every facility, past the tutorial.
struct World {
  World() {
    android_log_set_quiet(1);
    char pattern[] = "/tmp/qd-bench-XXXXXX";
    dir = std::string(mkdtemp(pattern)) + "/";
    engine::FileUtils::getInstance()->setWritablePath(dir);
    engine::UserDefault::setDatabasePath(dir + "UserDefault.sqlite");
    std::string config;
    const char* root = std::getenv("QD_SOURCE_DIR");
    engine::FileUtils::getInstance()->readFile(std::string(root ? root : ".") + "/tests/fixtures/config/init.json",
                                               &config);
    engine::FileUtils::writeFileAtomically(dir + "init.json", config);
    engine::Clock::setFixedMilliseconds(kStart * 1000);
    for (int i = 0; i < 11; ++i) UserData::getInstance()->setFacilityCount(i, 10);
    UserData::getInstance()->setTutorialStep(14);
    UserData::getInstance()->setOtherBonus(1000000000);
  }
  // The singletons go before the directory they were pointed at, so the next World starts from new
  // instances and a new directory.
  ~World() {
    GameData::destroyInstance();
    UserData::destroyInstance();
    InitData::destroyInstance();
    engine::UserDefault::destroyInstance();
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  std::string dir;
};

void BM_Frame(benchmark::State& state) {
  World world;
  GameData* game = GameData::getInstance();
  int64_t ms = kStart * 1000;
  for (auto _ : state) {
    // The clock is moved by hand, so a frame sees the same 16 ms step however fast the loop runs.
    ms += 16;
    engine::Clock::setFixedMilliseconds(ms);
    game->elapse(1.0f / 60.0f);
  }
  benchmark::DoNotOptimize(UserData::getInstance()->getMouseCountByFacility());
}
BENCHMARK(BM_Frame);

// Eight hours away (the fixture's horizon) with a visit every 600 s.
void BM_ElapseBgFullHorizon(benchmark::State& state) {
  World world;
  std::vector<CatSchedule> plan;
  // 28800 / 600 gives 48 visits, the first at kStart + 600 and the last exactly at kStart + 28800.
  for (int64_t t = 600; t <= 28800; t += 600) plan.push_back({kStart + t, 3});
  for (auto _ : state) {
    state.PauseTiming();
    // The old GameData goes first, then the plan and the save are written with the clock back at
    // kStart, and after that getInstance makes a new one. In another order an iteration could
    // begin with what the last one left.
    GameData::destroyInstance();
    schedule_file::write(world.dir + schedule_file::kFileName, plan);
    engine::Clock::setFixedMilliseconds(kStart * 1000);
    UserData::getInstance()->save();
    GameData* game = GameData::getInstance();
    // 30000 s is 1200 s past the last visit, so the timed call finds the whole plan behind it.
    engine::Clock::setFixedMilliseconds((kStart + 30000) * 1000);
    state.ResumeTiming();
    game->elapseBg();
  }
}
BENCHMARK(BM_ElapseBgFullHorizon);

}  // namespace
