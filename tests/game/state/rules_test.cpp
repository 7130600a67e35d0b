/*
 * Checks the smaller game rules one by one: tutorial steps and bonuses, the share bonus, the
 * reward boost, the photo retake, the visit history and the choice of ad network. Each test puts
 * the user data, the configuration, the clock or the random draw into a known state and then asks
 * the rule object obtained from the game. Rules that depend on the local time of day run under a
 * LocalZone, with their instants built in UTC by utc(). Several tests also check the dirty flag,
 * which tells whether a rule saved its change or left that to a later save.
 */
#include <cstdlib>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/engine/notification_center.h"
#include "tests/game/state/state_test_fixture.h"

namespace {

using state_test::editedFixture;

class RulesTest : public state_test::StateTest {};

// Sets the local time zone for one test (POSIX rules, no zone files).
class LocalZone {
 public:
  // In POSIX notation the sign is reversed: "JST-9" is nine hours ahead of UTC.
  explicit LocalZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    // Copied, because the setenv below may invalidate the pointer that getenv returned.
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    // Makes the C library take up the changed TZ for its local time conversions.
    tzset();
  }
  // Also runs when a failed ASSERT leaves the test early, so the zone does not leak into the next
  // one.
  ~LocalZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  // Tells an unset TZ from an empty one, which the C library treats differently.
  bool had_ = false;
  std::string old_;
};

// Takes the month as 1 to 12. timegm ignores the local zone, so the result is the same under any
// LocalZone: utc(2026, 3, 5, 0) is 09:00 in "JST-9".
int64_t utc(int year, int month, int day, int hour, int minute = 0, int second = 0) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<int64_t>(timegm(&tm));
}

TEST_F(RulesTest, TutorialStepsAndBonuses) {
  TutorialInfo* tutorial = game()->getTutorialInfo();
  int cleared = 0;
  engine::NotificationCenter::getInstance()->addObserver(this, "clear_tutorial_step", [&] { ++cleared; });
  user()->setTutorialStep(13);
  tutorial->nextStep();
  EXPECT_EQ(tutorial->getStep(), 14);
  EXPECT_TRUE(tutorial->isDone());
  // The step is already saved, unlike the bonus further down, which leaves the data dirty.
  EXPECT_FALSE(user()->isDirty());
  EXPECT_EQ(cleared, 1);
  // Step 14 is the last: another call neither advances nor posts the notification again.
  tutorial->nextStep();
  EXPECT_EQ(tutorial->getStep(), 14);
  EXPECT_EQ(cleared, 1);
  // The callback holds a reference to the local counter and must be gone before the test ends.
  engine::NotificationCenter::getInstance()->removeAllObservers(this);

  for (int step : {7, 8, 9, 10, 11}) {
    user()->setTutorialStep(step);
    EXPECT_EQ(tutorial->catInRoom(), step >= 8 && step <= 10) << step;
  }
  EXPECT_TRUE(tutorial->existsBonus(0));
  EXPECT_FALSE(tutorial->existsBonus(2));
  EXPECT_FALSE(tutorial->existsBonus(-1));
  tutorial->giveClearBonus(1);
  EXPECT_EQ(user()->getOtherBonus(), 500u);
  EXPECT_EQ(game()->getNumberOfMouse(), 500u);
  EXPECT_TRUE(user()->isDirty());
  // There is no bonus 2, so this pays nothing; the one creature added comes from the initial
  // bonus.
  tutorial->giveClearBonus(2);
  tutorial->giveInitBonus();
  EXPECT_EQ(user()->getOtherBonus(), 501u);
  tutorial->makeFirstCatHistory(now());
  // A history that already has its first entry is left alone, and the visit is not counted twice.
  tutorial->makeFirstCatHistory(now() + 1);
  EXPECT_EQ(user()->getCatHistoryCount(), 1);
  EXPECT_EQ(user()->getCatVisitedCount(), 1u);

  // A bonus exists only with both an amount and a message; each round takes one of them away.
  // Index 0 reads the "tutorial_1" keys.
  for (auto edit : {std::function<void(picojson::object&)>(
                        [](picojson::object& r) { r["tutorial_1_bonus"] = picojson::value(0.0); }),
                    std::function<void(picojson::object&)>(
                        [](picojson::object& r) { r["tutorial_1_bonus_msg"] = picojson::value(std::string()); })}) {
    writeConfig(editedFixture(edit));
    EXPECT_FALSE(tutorial->existsBonus(0));
  }
}

TEST_F(RulesTest, ShareBonusRunsDownAndPaysAgainAfterTheInvalidTime) {
  LocalZone zone("JST-9");
  IncentiveShare* share = game()->getIncentiveShare();
  setNow(utc(2026, 3, 5, 1));  // 10:00:00 local
  EXPECT_TRUE(share->canShare());
  share->completed();
  EXPECT_FALSE(user()->isDirty());
  EXPECT_EQ(user()->getShareTime(), now());
  EXPECT_DOUBLE_EQ(share->getRemainingBonusTime(), 600.0);
  // The bonus runs down by elapse alone, not by the clock: 600 - 599 leaves 1 s, to which the next
  // share adds 600.
  for (int i = 0; i < 599; ++i) share->elapse(1.0f);
  EXPECT_TRUE(share->inBonusTime());
  share->completed();  // adds to what is left
  EXPECT_DOUBLE_EQ(share->getRemainingBonusTime(), 601.0);
  for (int i = 0; i < 601; ++i) share->elapse(1.0f);
  EXPECT_FALSE(share->inBonusTime());
  setNow(utc(2026, 3, 5, 2));  // 11:00:00
  // Exactly one hour after the share is still too early; the wait must be exceeded, hence the
  // extra second below.
  EXPECT_FALSE(share->canShare());
  setNow(utc(2026, 3, 5, 2, 0, 1));
  EXPECT_TRUE(share->canShare());
}

TEST_F(RulesTest, RewardBoostOnlyRunsDownWhatTheStoreHolds) {
  MpsBoost* boost = game()->getMpsBoost();
  // No key is offered for sale, so a purchase fails and a reservation leaves no trace.
  EXPECT_FALSE(boost->hasKey("any"));
  EXPECT_FALSE(boost->purchase("any"));
  boost->reserve("any");
  EXPECT_EQ(user()->getReservedRewardItem(), "");
  user()->setBonusRateByReward(3.0);
  user()->setBonusTimeByReward(5.0);
  // The rate stays whole while time is left: 5 - 2 leaves 3 s at the full 3.0.
  boost->elapse(2.0f);
  EXPECT_DOUBLE_EQ(boost->getRemainingBonusTime(), 3.0);
  EXPECT_DOUBLE_EQ(boost->getBonus(), 3.0);
  boost->elapse(3.0f);
  // Running on past the end must not push the time below zero.
  boost->elapse(1.0f);
  EXPECT_DOUBLE_EQ(boost->getBonus(), 0.0);
  EXPECT_DOUBLE_EQ(boost->getRemainingBonusTime(), 0.0);
}

TEST_F(RulesTest, FreeRetakeIsDueAtTheNextLocalNoonOrAfterTheInvalidTime) {
  // The limit is the shorter of the way to the next local noon and the invalid time. Noon has to
  // be found on the calendar: in the last case a fixed offset would give 21 h instead of 20.
  struct Case {
    const char* zone;
    int64_t retake;       // UTC
    double invalidTime;   // "photo_invalid_time"
    int64_t limit;        // seconds until due, asked at the retake
  } cases[] = {
      {"JST-9", utc(2026, 3, 5, 0), 86400, 3 * 3600},     // 09:00 -> 12:00
      {"JST-9", utc(2026, 3, 5, 6), 86400, 21 * 3600},    // 15:00 -> 12:00 the next day
      {"JST-9", utc(2026, 3, 5, 3), 86400, 24 * 3600},    // 12:00 exactly -> the next day
      {"JST-9", utc(2026, 3, 5, 0), 3600, 3600},          // 09:00 -> 10:00
      // Summer time: noon is 12:00 on the wall clock (10:00 UTC).
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026, 7, 1, 7), 86400, 3 * 3600},
      // 15:00 the day before summer time starts -> 12:00 CEST, 20 h later.
      {"CET-1CEST,M3.5.0,M10.5.0/3", utc(2026, 3, 28, 14), 86400, 20 * 3600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.zone) + " " + std::to_string(c.retake));
    LocalZone zone(c.zone);
    writeConfig(editedFixture([&c](picojson::object& r) { r["photo_invalid_time"] = picojson::value(c.invalidTime); }));
    PhotoRetakeInfo* retake = game()->getPhotoRetakeInfo();
    user()->setPhotoRetakeTime(c.retake);
    // Without an earned retake, canRetake depends on the free one alone.
    user()->setRetakeEnable(false);
    setNow(c.retake);
    EXPECT_EQ(retake->getTimeLimit(), c.limit);
    EXPECT_FALSE(retake->canRetake());
    // The limit is inclusive: the retake is due in the very second it runs out.
    setNow(c.retake + c.limit);
    EXPECT_EQ(retake->getTimeLimit(), 0);
    EXPECT_TRUE(retake->canRetake());
  }
}

TEST_F(RulesTest, EarnedRetakeAndRetakeEnd) {
  LocalZone zone("JST-9");
  PhotoRetakeInfo* retake = game()->getPhotoRetakeInfo();
  const int64_t nine = utc(2026, 3, 5, 0);
  user()->setPhotoRetakeTime(nine);
  setNow(nine + 60);
  EXPECT_FALSE(retake->canRetake());
  retake->completed();  // a photo share
  EXPECT_TRUE(retake->isRetakeEnable());
  EXPECT_TRUE(retake->canRetake());
  retake->retakeEnd();  // uses the earned one: the time stays
  EXPECT_FALSE(retake->canRetake());
  EXPECT_EQ(user()->getPhotoRetakeTime(), nine);
  // 13:00, past the noon limit. With the free retake due as well, retakeEnd restarts its wait from
  // now and also clears the earned one.
  setNow(nine + 4 * 3600);  // the free one is due
  retake->completed();
  retake->retakeEnd();
  EXPECT_EQ(user()->getPhotoRetakeTime(), now());
  EXPECT_FALSE(retake->isRetakeEnable());
  EXPECT_FALSE(user()->isDirty());
}

// The fourth argument is the total eaten when the visit began. A visit's own share is the next
// visit's total less its own, 25 - 10, and for the newest the current total less its own, 40 - 25.
// Index 0 is the newest.
TEST_F(RulesTest, HistoryViewsCountWhatEachVisitAte) {
  EXPECT_EQ(game()->getCatHistory(0), nullptr);
  user()->putCatHistory(100, 2, false, 10, false);
  user()->putCatHistory(200, 4, true, 25, false);
  user()->setMouseEatenByCat(40);
  ASSERT_NE(game()->getCatHistory(1), nullptr);
  EXPECT_EQ(game()->getCatHistory(2), nullptr);
  EXPECT_EQ(game()->getCatHistory(0)->getEaten(), 15u);
  EXPECT_EQ(game()->getCatHistory(1)->getEaten(), 15u);
  EXPECT_EQ(game()->getCatHistory(0)->getLevel(), 4);
  EXPECT_TRUE(game()->getCatHistory(0)->usedNekojarashi());
  EXPECT_EQ(game()->getCatHistory(1)->getVisitTime(), 100);
  // A view built directly on an absent entry answers with defaults, whereas getCatHistory returns
  // null.
  CatHistoryInfo missing(3);
  EXPECT_EQ(missing.getLevel(), -1);
  EXPECT_EQ(missing.getEaten(), 0u);
  EXPECT_FALSE(missing.isNow());
  EXPECT_EQ(game()->getCatDetailInfo(0)->getName(), "こねこREZE");
  EXPECT_EQ(game()->getCatDetailInfo(6), nullptr);
}

TEST_F(RulesTest, AdNetworksAreDrawnByTheConfiguredPercentages) {
  AdTypeInfo* ads = game()->getAdTypeInfo();
  EXPECT_EQ(ads->getWallType(), 0);
  EXPECT_EQ(ads->getInterstitialType(), 1);
  EXPECT_EQ(ads->getBannerType(), 0);
  forceDraw(0);
  EXPECT_EQ(ads->changeWallAdType(), 0);  // roll 0 < 60
  forceDraw(2147483647L);
  EXPECT_EQ(ads->changeWallAdType(), 1);  // roll 99 >= 60
  EXPECT_EQ(ads->changeInterstitialAdType(), 1);
  EXPECT_EQ(ads->changeBannerAdType(), 1);
  // Rolls run 0 to 99, one hundredth each: the draw 0.6 rolls 60, and a
  // 99 % network leaves the top roll to the other.
  const struct {
    // Share of network 0 in percent; it is chosen when the roll is below this.
    int percentage;
    long draw;
    int network;
  } rolls[] = {{60, 1288490189L, 1}, {60, 1288490188L, 0}, {99, 2147483647L, 1}, {99, 2126008811L, 0}};
  for (const auto& r : rolls) {
    SCOPED_TRACE(r.percentage);
    writeConfig(editedFixture([&r](picojson::object& root) {
      root["wall_ad"].get<picojson::object>()["amoad"] = picojson::value(static_cast<double>(r.percentage));
    }));
    forceDraw(r.draw);
    EXPECT_EQ(ads->changeWallAdType(), r.network) << "draw " << r.draw;
  }
  // At the ends the draw must not matter: even roll 99 is below 100, and not even roll 0 is below
  // 0.
  for (double percentage : {100.0, 0.0}) {
    writeConfig(editedFixture([percentage](picojson::object& r) {
      r["wall_ad"].get<picojson::object>()["amoad"] = picojson::value(percentage);
    }));
    for (long draw : {0L, 1L << 30, 2147483647L}) {
      forceDraw(draw);
      EXPECT_EQ(ads->changeWallAdType(), percentage == 100.0 ? 0 : 1);
    }
  }
}

}  // namespace
