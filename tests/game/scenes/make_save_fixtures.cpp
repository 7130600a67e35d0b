// Writes the saves of tests/fixtures/saves with the game's own save code:
//   make_save_fixtures <dir>
// gives <dir>/late_game.sqlite (tutorial done, every gate, facility unit,
// item and machine case bought, a long play history) and
// <dir>/tutorial.sqlite (a new player at tutorial step 1). Both are
// stamped before the rig's fixed "now", so loading them runs no long
// offline catch-up.
#include <cstdio>
#include <string>

#include "game/state/tutorial_info.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"
#include "platform/engine/user_default.h"

namespace {

// Ten seconds before the rig's "now" (2026-03-05 00:00:00 UTC).
constexpr int64_t kSavedAtMilliseconds = 1772668790000LL;
constexpr int64_t kSavedAtSeconds = kSavedAtMilliseconds / 1000;

void fillLateGame(UserData* user) {
  user->setTutorialStep(TutorialInfo::kDoneStep);
  for (int level = 0; level < UserData::kGateLevels; ++level) user->setGatePurchased(level, true);
  for (int f = 0; f < UserData::kFacilities; ++f) {
    user->setFacilityCount(f, 50 - 3 * f);
    for (int p = 0; p < UserData::kItemsPerFacility; ++p) user->setItemPurchased(f, p, true);
  }
  for (int level = 0; level < UserData::kCaseLevels; ++level) user->setJarashiCasePurchased(level, true);
  user->setNekojarashiCount(3);
  user->setTapCount(48211);
  user->setCatTapCount(913);
  user->setMouseCountByTap(1204377);
  user->setMouseCountByFacility(98234110022ULL);
  user->setPaidMouse(61230009875ULL);
  user->setMouseEatenByCat(2300451);
  user->setCatVisitedCount(212);
  user->setBonusMouse(1234567890123ULL);
  user->setCatMaxLevelOnSave(5);
  user->setDayMouseBornFirst(kSavedAtSeconds - 40LL * 86400);
  user->setJarashiConsumedCount(57);
  user->setNumberOfRecord(98235314399ULL);
  user->setLastEatenTime(kSavedAtSeconds - 3600);
  for (int k = 0; k < UserData::kHistorySize; ++k) {
    user->putCatHistory(kSavedAtSeconds - (k + 1) * 5400LL, k % 6, k == 2, 1000ULL * (k + 3), k == 1);
  }
}

bool write(const std::string& path, bool lateGame) {
  std::remove(path.c_str());
  engine::UserDefault::setDatabasePath(path);
  UserData* user = UserData::getInstance();
  if (lateGame) {
    fillLateGame(user);
  } else {
    user->setTutorialStep(1);
  }
  user->saveIfChanged();
  const bool ok = engine::UserDefault::getInstance()->isPersistent();
  UserData::destroyInstance();
  engine::UserDefault::destroyInstance();
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <dir>\n", argv[0]);
    return 2;
  }
  engine::Clock::setFixedMilliseconds(kSavedAtMilliseconds);
  const std::string dir = std::string(argv[1]) + "/";
  if (!write(dir + "late_game.sqlite", true) || !write(dir + "tutorial.sqlite", false)) {
    std::fprintf(stderr, "cannot write the saves in %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
