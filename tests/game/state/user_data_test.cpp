/*
 * Checks the player's saved state: defaults, the round trip through the store, when a save
 * happens, and how the visit history and the gate level are derived. Setters change memory and
 * mark the object dirty; saveIfChanged writes and stamps the time only when it is dirty, and a
 * failed flush leaves it dirty. The tests call restart to drop the singletons, so the next user()
 * call has to load from the store. Pointers taken before a restart are dead and must be fetched
 * again.
 */
#include "game/state/user_data.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "game/state/storage_notice.h"
#include "tests/game/state/state_test_fixture.h"

namespace {

class UserDataTest : public state_test::StateTest {};

// A double has 53 bits of precision, so kMax, kMax - 1, kMax - 2 and kMax - 3 would all turn into
// 2^64 in one. Using them shows that counts are stored exactly.
constexpr unsigned long long kMax = ULLONG_MAX;

TEST_F(UserDataTest, EmptyStoreGivesTheDefaults) {
  UserData* u = user();
  // With nothing stored, the last save time is the current clock, in milliseconds while the clock
  // is set in seconds.
  EXPECT_EQ(u->getLastSaveTime(), static_cast<uint64_t>(state_test::kStartSeconds) * 1000);
  EXPECT_TRUE(u->getNotificationEnable());
  EXPECT_TRUE(u->getVoiceEnable());
  EXPECT_TRUE(u->getGatePurchased(0));
  EXPECT_FALSE(u->getGatePurchased(1));
  EXPECT_EQ(u->getGateLevel(), 0);
  EXPECT_EQ(u->getTapCount(), 0u);
  EXPECT_EQ(u->getMouseCountByFacility(), 0u);
  EXPECT_EQ(u->getCatHistory(0), nullptr);
  EXPECT_EQ(u->getReservedRewardItem(), "");
  EXPECT_FALSE(u->isDirty());  // gate level 0 is not a change
}

// The values differ from the defaults and mostly from each other, so a key that is not saved, or
// is mixed up with another, shows after the restart.
TEST_F(UserDataTest, EveryKeyRoundTripsThroughAFreshInstance) {
  UserData* u = user();
  u->setNekojarashiCount(INT_MAX);
  u->setTapCount(kMax);
  u->setCatTapCount(kMax - 1);
  u->setMouseCountByTap(1);
  u->setMouseCountByFacility(kMax - 2);
  u->setPaidMouse(1ull << 63);
  u->setMouseEatenByCat(123456789012345ull);
  u->setCatVisitedCount(77);
  u->setBonusMouse(kMax - 3);
  u->setCatMaxLevelOnSave(5);
  u->setDayMouseBornFirst(4102444800);  // 2100: beyond 32-bit seconds
  u->setJarashiConsumedCount(9);
  u->setNumberOfRecord(kMax);
  u->setNotificationEnable(false);
  u->setLastEatenTime(4102444801);
  u->setTutorialStep(14);
  u->setOtherBonus(600);
  u->setShareTime(4102444802);
  u->setBonusTimeByShare(12.25);
  u->setBonusRateByReward(3.5);
  u->setBonusTimeByReward(-0.75);
  u->setReservedRewardItem("reward.key");
  u->setRetakeEnable(true);
  u->setPhotoRetakeTime(4102444803);
  u->setVoiceEnable(false);
  for (int i = 0; i < UserData::kFacilities; ++i) u->setFacilityCount(i, i * 7 + 1);
  for (int l = 1; l < UserData::kGateLevels; l += 2) u->setGatePurchased(l, true);
  u->setItemPurchased(10, 2, true);
  u->setItemPurchased(3, 1, true);
  u->setJarashiCasePurchased(4, true);
  // Each of the three visits has its own mix of flags, so a field read from the wrong slot is
  // noticed.
  for (int k = 0; k < 3; ++k) u->putCatHistory(4102444800 + k, k, k == 1, kMax - k, k == 2);
  ASSERT_TRUE(u->isDirty());
  setNow(4102444900);
  u->saveIfChanged();
  EXPECT_FALSE(u->isDirty());
  // From here on u points to a destroyed object until it is fetched again.
  restart();

  u = user();
  EXPECT_EQ(u->getLastSaveTime(), 4102444900000ull);
  EXPECT_EQ(u->getNekojarashiCount(), INT_MAX);
  EXPECT_EQ(u->getTapCount(), kMax);
  EXPECT_EQ(u->getCatTapCount(), kMax - 1);
  EXPECT_EQ(u->getMouseCountByTap(), 1u);
  EXPECT_EQ(u->getMouseCountByFacility(), kMax - 2);
  EXPECT_EQ(u->getPaidMouse(), 1ull << 63);
  EXPECT_EQ(u->getMouseEatenByCat(), 123456789012345ull);
  EXPECT_EQ(u->getCatVisitedCount(), 77u);
  EXPECT_EQ(u->getBonusMouse(), kMax - 3);
  EXPECT_EQ(u->getCatMaxLevelOnSave(), 5);
  EXPECT_EQ(u->getDayMouseBornFirst(), 4102444800);
  EXPECT_EQ(u->getJarashiConsumedCount(), 9u);
  EXPECT_EQ(u->getNumberOfRecord(), kMax);
  EXPECT_FALSE(u->getNotificationEnable());
  EXPECT_EQ(u->getLastEatenTime(), 4102444801);
  EXPECT_EQ(u->getTutorialStep(), 14);
  EXPECT_EQ(u->getOtherBonus(), 600u);
  EXPECT_EQ(u->getShareTime(), 4102444802);
  EXPECT_DOUBLE_EQ(u->getBonusTimeByShare(), 12.25);
  EXPECT_DOUBLE_EQ(u->getBonusRateByReward(), 3.5);
  EXPECT_DOUBLE_EQ(u->getBonusTimeByReward(), -0.75);
  EXPECT_EQ(u->getReservedRewardItem(), "reward.key");
  EXPECT_TRUE(u->getRetakeEnable());
  EXPECT_EQ(u->getPhotoRetakeTime(), 4102444803);
  EXPECT_FALSE(u->getVoiceEnable());
  for (int i = 0; i < UserData::kFacilities; ++i) EXPECT_EQ(u->getFacilityCount(i), i * 7 + 1);
  for (int l = 0; l < UserData::kGateLevels; ++l) EXPECT_EQ(u->getGatePurchased(l), l == 0 || l % 2 == 1) << l;
  for (int f = 0; f < UserData::kFacilities; ++f) {
    for (int p = 0; p < UserData::kItemsPerFacility; ++p) {
      EXPECT_EQ(u->getItemPurchased(f, p), (f == 10 && p == 2) || (f == 3 && p == 1));
    }
  }
  for (int l = 0; l < UserData::kCaseLevels; ++l) EXPECT_EQ(u->getJarashiCasePurchased(l), l == 4);
  ASSERT_EQ(u->getCatHistoryCount(), 3);
  // Index 0 is the newest, so visit k, put in as number k of three, is read at 2 - k.
  for (int k = 0; k < 3; ++k) {
    const CatHistory* h = u->getCatHistory(2 - k);  // newest first
    EXPECT_EQ(h->visitTime, 4102444800 + k);
    EXPECT_EQ(h->catLevel, k);
    EXPECT_EQ(h->userNekojarashi, k == 1);
    EXPECT_EQ(h->eatenOnVisitTime, kMax - k);
    EXPECT_EQ(h->tapExterminate, k == 2);
  }
  EXPECT_TRUE(u->isDirty());  // a loaded history goes through putCatHistory
}

TEST_F(UserDataTest, OnlyRealChangesAreSavedExceptTheRewardKey) {
  UserData* u = user();
  // These equal the defaults, and a setter given the value it already holds must not mark the
  // state dirty.
  u->setTapCount(0);
  u->setVoiceEnable(true);
  u->setFacilityCount(3, 0);
  u->setFacilityCount(11, 5);  // outside the range: nothing
  EXPECT_EQ(u->getFacilityCount(11), 0);
  EXPECT_FALSE(u->isDirty());
  // The clock moves on so that a needless save would show as a new stamp.
  setNow(state_test::kStartSeconds + 60);
  u->saveIfChanged();
  EXPECT_EQ(u->getLastSaveTime(), static_cast<uint64_t>(state_test::kStartSeconds) * 1000);  // stamp stays
  // Unlike the setters above, this one marks the state dirty even when the key stays the same.
  u->setReservedRewardItem("");
  EXPECT_TRUE(u->isDirty());
  u->saveIfChanged();
  EXPECT_EQ(u->getLastSaveTime(), static_cast<uint64_t>(state_test::kStartSeconds + 60) * 1000);
  EXPECT_FALSE(u->isDirty());
}

TEST_F(UserDataTest, ARefusedFlushKeepsTheChangesDirty) {
  storage_notice::reset();
  int told = 0;
  storage_notice::setListener([&told] { ++told; });
  // A database path below a plain file cannot be opened: nothing persists.
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(dir() + "plain", "x"));
  // The open store is dropped before the path changes, so the next use opens the new one.
  restart();
  engine::UserDefault::setDatabasePath(dir() + "plain/UserDefault.sqlite");
  user()->setTapCount(5);
  user()->saveIfChanged();
  EXPECT_TRUE(user()->isDirty());  // the next save tries again
  EXPECT_EQ(told, 1) << "the player hears of it";
  // Nor can the visit plan be written: the player was told already.
  ASSERT_EQ(::mkdir((dir() + "schedule.txt.tmp" + std::to_string(::getpid())).c_str(), 0755), 0);
  user()->setTutorialStep(11);
  user()->setFacilityCount(0, 1);
  game()->getCatInfo()->makeSchedule();
  user()->saveIfChanged();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(user()->getTapCount(), 5u) << "play goes on in memory";
  // The listener holds a reference to the local told, so it has to go before the test returns.
  storage_notice::setListener(nullptr);
  storage_notice::reset();
}

TEST_F(UserDataTest, HistoryKeepsTheFiveNewest) {
  UserData* u = user();
  // Six visits go into five places: the one at 1000 drops out, leaving 6000 at index 0 and 2000 at
  // index 4. k % 6 keeps the level within 0 .. 5.
  for (int k = 1; k <= 6; ++k) u->putCatHistory(1000 * k, k % 6, false, 0, false);
  EXPECT_EQ(u->getCatHistoryCount(), 5);
  EXPECT_EQ(u->getCatHistory(0)->visitTime, 6000);
  EXPECT_EQ(u->getCatHistory(4)->visitTime, 2000);
  EXPECT_EQ(u->getCatHistory(5), nullptr);
  EXPECT_EQ(u->getCatHistory(-1), nullptr);
  // The mark goes on the newest visit alone.
  u->setTapExterminate();
  EXPECT_TRUE(u->getCatHistory(0)->tapExterminate);
  EXPECT_FALSE(u->getCatHistory(1)->tapExterminate);
}

// A visit time of 0 marks an empty slot. Slots 0 and 1 hold 5000 and 5001, slot 2 is empty, so
// loading stops with two visits and the higher slot is the newer one.
TEST_F(UserDataTest, HistoryEndsAtTheFirstGapAndLeftoversBehindItStayGone) {
  auto* s = engine::UserDefault::getInstance();
  for (int i = 0; i < 5; ++i) {
    const std::string key = "catHist" + std::to_string(i) + "_visitTime";
    s->setDoubleForKey(key.c_str(), i == 2 ? 0.0 : 5000.0 + i);
  }
  // Counts are kept as text: decimal and hexadecimal both load, while "-5" must not wrap round to
  // a huge number.
  s->setStringForKey("tapCount", "18446744073709551615");
  s->setStringForKey("catTapCount", "0x10");
  s->setStringForKey("bonusMouse", "-5");  // not a count: the default
  // The keys were written straight to the store, so they must be flushed before the restart throws
  // the instance away.
  ASSERT_TRUE(s->flush());
  restart();
  UserData* u = user();
  EXPECT_EQ(u->getCatHistoryCount(), 2);
  EXPECT_EQ(u->getCatHistory(0)->visitTime, 5001);
  EXPECT_EQ(u->getTapCount(), kMax);
  EXPECT_EQ(u->getCatTapCount(), 16u);
  EXPECT_EQ(u->getBonusMouse(), 0u);

  // One more visit fills slot 2; the old records in slots 3 and 4 must not
  // come back with it.
  u->putCatHistory(6000, 1, false, 0, false);
  // The save has to clear slots 3 and 4 as well, or the next load would run on through them and
  // count five visits.
  u->saveIfChanged();
  restart();
  ASSERT_EQ(user()->getCatHistoryCount(), 3);
  EXPECT_EQ(user()->getCatHistory(0)->visitTime, 6000);
}

// Gate 0 is owned from the start. With 1 and 3 bought, the run 0, 1 ends at the missing 2, so the
// level is 1 and gate 3 does not count yet.
TEST_F(UserDataTest, GateLevelIsTheTopOfTheFirstPurchasedRun) {
  UserData* u = user();
  u->setGatePurchased(1, true);
  u->setGatePurchased(3, true);
  EXPECT_EQ(u->getGateLevel(), 1);
  for (int l = 0; l < UserData::kGateLevels; ++l) u->setGatePurchased(l, true);
  EXPECT_EQ(u->getGateLevel(), 5);
}

}  // namespace
