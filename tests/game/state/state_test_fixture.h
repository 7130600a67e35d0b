// A fresh game state per test: a temporary writable directory with the
// configuration fixture as "init.json", an empty store, a fixed clock and
// forced random draws.
#pragma once

#include <picojson.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/rand.h"
#include "game/state/user_data.h"
#include "platform/android/log.h"
#include "platform/engine/clock.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/user_default.h"
#include "tests/support/temp_dir.h"

namespace state_test {

// 2026-03-05 00:00:00 UTC.
constexpr int64_t kStartSeconds = 1772668800;

inline std::string fixtureText() {
  const char* root = std::getenv("QD_SOURCE_DIR");
  std::string text;
  EXPECT_TRUE(engine::FileUtils::getInstance()->readFile(
      std::string(root ? root : ".") + "/tests/fixtures/config/init.json", &text));
  return text;
}

// The fixture with edit applied to its root object.
inline std::string editedFixture(const std::function<void(picojson::object&)>& edit) {
  picojson::value root;
  EXPECT_EQ(picojson::parse(root, fixtureText()), "");
  edit(root.get<picojson::object>());
  return root.serialize();
}

class StateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    android_log_set_quiet(1);
    resetSingletons();
    engine::FileUtils::getInstance()->setWritablePath(dir_.path());
    engine::UserDefault::setDatabasePath(dir_.path() + "UserDefault.sqlite");
    engine::Clock::setFixedMilliseconds(kStartSeconds * 1000);
    Rand::setSource([] { return 0L; });
    writeConfig(fixtureText());
  }

  void TearDown() override {
    resetSingletons();
    engine::Clock::clearFixed();
    Rand::setSource(nullptr);
    android_log_set_quiet(0);
  }

  static void resetSingletons() {
    GameData::destroyInstance();
    UserData::destroyInstance();
    InitData::destroyInstance();
    engine::UserDefault::destroyInstance();
  }

  void writeConfig(const std::string& text) {
    ASSERT_TRUE(engine::FileUtils::writeFileAtomically(dir_.path() + "init.json", text));
    InitData::destroyInstance();
  }

  // A new process on the same files: what was not saved is gone.
  void restart() { resetSingletons(); }

  static GameData* game() { return GameData::getInstance(); }
  static UserData* user() { return UserData::getInstance(); }
  static InitData* init() { return InitData::getInstance(); }

  static void setNow(int64_t seconds) { engine::Clock::setFixedMilliseconds(seconds * 1000); }
  static int64_t now() { return engine::Clock::nowSeconds(); }

  // Forces every draw to the given value (0 .. 2^31 - 1).
  static void forceDraw(long value) {
    Rand::setSource([value] { return value; });
  }

  const std::string& dir() const { return dir_.path(); }

 private:
  testing_support::TempDir dir_;
};

}  // namespace state_test
