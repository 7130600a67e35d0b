// The stored player state: any values under the keys the game stores (of
// any of the store's four types) load, and every rule that reads them
// (counts, rates, offline progress, visit replay, retake and share times,
// notification planning, purchases) runs on them without undefined
// behaviour. The configuration is the test fixture; the clock is fixed.
//
// Input: a sequence of entries, each one byte choosing a key (and its
// index), one byte choosing the value's type, then the value's bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "game/state/cat_history_info.h"
#include "game/state/facility_info.h"
#include "game/state/game_data.h"
#include "game/state/gate_info.h"
#include "game/state/incentive_share.h"
#include "game/state/init_data.h"
#include "game/state/notification_plan.h"
#include "game/state/photo_retake_info.h"
#include "game/state/rand.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/user_default.h"
#include "tests/fuzz/fuzz_input.h"

namespace {

const char* const kKeys[] = {
    "lastSaveTime", "facility%d", "holeLv%d", "item%dLv%d", "caseLv%d", "tapCount", "catTapCount",
    "mouseCountByTap", "mouseCountByFacility", "paidMouse", "mouseEatenByCat", "catVisitedCount", "bonusMouse",
    "catMaxLevelOnSave", "dayMouseBornFirst", "nekojarashiCount", "jarashiConsumedCount", "numberOfRecord",
    "catHist%d_visitTime", "catHist%d_catLevel", "catHist%d_userNekojarashi", "catHist%d_eatenOnVisitTime",
    "catHist%d_tapExterminate", "notificationEnable", "lastEatenTime", "tutorialStep", "otherBonus", "shareTime",
    "bonusTimeByShare", "bonusRateByReward", "bonusTimeByReward", "reservedRewardItem", "retakeCount",
    "photoRetakeTime", "voiceEnable"};
constexpr int kKeyCount = sizeof kKeys / sizeof kKeys[0];
constexpr int64_t kNowMs = 1772668800000;  // 2026-03-05

// Bytes in order; past the end everything reads as 0.
struct Bytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;
  bool more() const { return at < size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  template <typename T>
  T value() {
    unsigned char raw[sizeof(T)] = {};
    for (unsigned char& b : raw) b = byte();
    T v;
    std::memcpy(&v, raw, sizeof v);
    return v;
  }
};

void storeEntry(Bytes& in, engine::UserDefault* store) {
  const uint8_t pick = in.byte();
  const uint8_t index = in.byte();
  char key[64];
  std::snprintf(key, sizeof key, kKeys[pick % kKeyCount], index % 12, (index / 12) % 4);
  switch (in.byte() % 4) {
    case 0: store->setIntegerForKey(key, in.value<int32_t>()); break;
    case 1: store->setBoolForKey(key, in.byte() & 1); break;
    case 2: store->setDoubleForKey(key, in.value<double>()); break;
    default: {
      std::string text;
      for (int n = in.byte() % 24; n > 0; --n) text.push_back(static_cast<char>(in.byte()));
      store->setStringForKey(key, text);
    }
  }
}

void playOn(GameData* game) {
  game->getNumberOfMouse();
  game->getTotalMps();
  game->getCatInfo()->getElapsedFromLastEaten();
  game->getCatInfo()->catInRoom();
  game->getPhotoRetakeInfo()->getTimeLimit();
  game->getPhotoRetakeInfo()->canRetake();
  game->getIncentiveShare()->getTimeLimit();
  game->getIncentiveShare()->canShare();
  for (int k = 0; k < 4; ++k) {
    if (CatHistoryInfo* visit = game->getCatHistory(k)) {
      visit->getEaten();
      visit->isNow();
    }
  }
  game->elapseBg();
  game->elapse(1.f / 60.f);
  game->countTap();
  game->tapCat();
  notification_plan::makeRequests();
  notification_plan::cancelIds();
  for (int i = 0; i < 11; ++i) game->getFacilityInfo(i)->getPrice();
  game->getFacilityInfo(0)->purchase();
  game->getNekojarashiInfo()->getPrice();
  game->getNekojarashiInfo()->purchase();
  game->getGateInfo(1)->purchase();
  game->getPurchasedItemCount();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    const std::string dir = fuzz_input::path() + ".d/";
    engine::FileUtils::createDirectories(dir);
    engine::FileUtils::getInstance()->setWritablePath(dir);
    const char* root = std::getenv("QD_SOURCE_DIR");
    std::string config;
    engine::FileUtils::getInstance()->readFile(std::string(root ? root : ".") + "/tests/fixtures/config/init.json",
                                                &config);
    engine::FileUtils::writeFileAtomically(dir + InitData::kFileName, config);
    engine::Clock::setFixedMilliseconds(kNowMs);
    Rand::setSource([] { return 12345L; });
    engine::UserDefault::setDatabasePath(":memory:");
    return !InitData::getInstance()->hasError();
  }();
  if (!ready) std::abort();  // the fixture must load

  GameData::destroyInstance();
  UserData::destroyInstance();
  engine::UserDefault::destroyInstance();
  engine::FileUtils::removeFile(engine::FileUtils::getInstance()->getWritablePath() + "schedule.txt");
  Bytes in{data, size};
  engine::UserDefault* store = engine::UserDefault::getInstance();
  while (in.more()) storeEntry(in, store);
  playOn(GameData::getInstance());
  return 0;
}
