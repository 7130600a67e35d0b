#include <gtest/gtest.h>

#include "game/state/schedule_file.h"
#include "tests/game/state/state_test_fixture.h"

namespace {

using state_test::editedFixture;
using state_test::kStartSeconds;

constexpr int64_t t0 = kStartSeconds;

struct Recorder {
  std::vector<std::pair<int, int64_t>> events;
  void onCatEvent(CatEvent* event) { events.emplace_back(event->type, engine::Clock::nowSeconds()); }
};

// Production 2 per second (20 units of facility 0), offline rate 0.5, so
// the time away yields one creature per second. Visits: n = 2 bites,
// d = 10 s, D = 30 s; horizon one hour.
class OfflineProgressTest : public state_test::StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    writeConfig(editedFixture([](picojson::object& r) {
      r["cat_eat_count"] = picojson::value(2.0);
      r["inactive_valid_time"] = picojson::value(3600.0);
    }));
    user()->setTutorialStep(11);
    user()->setFacilityCount(0, 20);
    user()->setOtherBonus(10000);  // creatures for the cats to eat
  }
  void plan(const std::vector<CatSchedule>& visits) {
    GameData::destroyInstance();
    ASSERT_TRUE(schedule_file::write(dir() + schedule_file::kFileName, visits));
  }
  unsigned long long produced() const { return UserData::getInstance()->getMouseCountByFacility(); }
  unsigned long long eaten() const { return UserData::getInstance()->getMouseEatenByCat(); }
  void awayUntil(int64_t seconds) {
    setNow(seconds);
    game()->elapseBg();
  }
};

TEST_F(OfflineProgressTest, ProductionOfTheTimeAwayUpToTheHorizon) {
  awayUntil(t0 + 10);
  EXPECT_EQ(produced(), 10u);
  awayUntil(t0 + 10 + 5 * 3600);  // five hours: one hour's worth
  EXPECT_EQ(produced(), 10u + 3600u);
}

TEST_F(OfflineProgressTest, NothingHappensWhenTheClockWentBackOrNothingProduces) {
  plan({{t0 + 5, 0}});
  awayUntil(t0 - 100);
  EXPECT_EQ(produced(), 0u);
  EXPECT_EQ(user()->getCatVisitedCount(), 0u);
  user()->setFacilityCount(0, 0);
  awayUntil(t0 + 100);
  EXPECT_EQ(produced(), 0u);
  EXPECT_EQ(user()->getCatVisitedCount(), 0u);
}

TEST_F(OfflineProgressTest, StoredVisitsAfterTheHorizonAreNotReplayed) {
  plan({{t0 + 1800, 0}, {t0 + 5000, 1}});
  awayUntil(t0 + 5 * 3600);
  EXPECT_EQ(user()->getCatVisitedCount(), 1u);
  EXPECT_EQ(user()->getCatHistory(0)->visitTime, t0 + 1800);
  EXPECT_GT(eaten(), 0u);
}

TEST_F(OfflineProgressTest, HeldToysDriveOffTheFirstVisits) {
  user()->setNekojarashiCount(2);
  plan({{t0 + 100, 0}, {t0 + 200, 0}, {t0 + 300, 0}});
  awayUntil(t0 + 1000);
  EXPECT_EQ(user()->getNekojarashiCount(), 0);
  EXPECT_EQ(user()->getJarashiConsumedCount(), 2u);
  EXPECT_EQ(user()->getCatVisitedCount(), 3u);
  EXPECT_FALSE(user()->getCatHistory(0)->userNekojarashi);
  EXPECT_TRUE(user()->getCatHistory(1)->userNekojarashi);
  EXPECT_TRUE(user()->getCatHistory(2)->userNekojarashi);
  EXPECT_EQ(user()->getCatHistory(1)->eatenOnVisitTime, 0u);
  // Two bites of 1 % of what is there: 10310 then 10320 - 103.
  EXPECT_EQ(eaten(), 103u + 102u);
  EXPECT_EQ(user()->getLastEatenTime(), t0 + 320);
}

TEST_F(OfflineProgressTest, AVisitGoingOnAtTheEndBecomesLiveAndEachEventHappensOnce) {
  Recorder recorder;
  plan({{t0 + 100, 0}});
  game()->getCatInfo()->setEventListener(&recorder, &Recorder::onCatEvent);
  awayUntil(t0 + 115);  // bite at t + 10 replayed, the one at t + 20 not yet
  EXPECT_EQ(produced(), 115u);
  const unsigned long long afterFirstBite = eaten();
  EXPECT_GT(afterFirstBite, 0u);
  ASSERT_NE(game()->getCatInfo()->getNextSchedule(), nullptr);
  EXPECT_EQ(game()->getCatInfo()->getCurrentSchedule(), nullptr);
  for (int64_t s : {t0 + 115, t0 + 120, t0 + 121, t0 + 130}) {
    setNow(s);
    game()->getCatInfo()->update();
  }
  EXPECT_EQ(recorder.events, (std::vector<std::pair<int, int64_t>>{{1, t0 + 120}, {2, t0 + 130}}));
  EXPECT_EQ(user()->getCatVisitedCount(), 1u);  // the arrival is not counted again
  EXPECT_EQ(user()->getCatHistoryCount(), 1);
}

TEST_F(OfflineProgressTest, ABiteReplayedInTheLastSecondIsNotFiredAgain) {
  Recorder recorder;
  plan({{t0 + 100, 0}});
  game()->getCatInfo()->setEventListener(&recorder, &Recorder::onCatEvent);
  awayUntil(t0 + 110);  // the bite due at t + 10 is replayed: its second is now
  game()->getCatInfo()->update();
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(user()->getCatVisitedCount(), 1u);
  setNow(t0 + 120);
  game()->getCatInfo()->update();
  EXPECT_EQ(recorder.events, (std::vector<std::pair<int, int64_t>>{{1, t0 + 120}}));
}

TEST_F(OfflineProgressTest, TheVisitInProgressReplaysItsRemainingBitesAndEnds) {
  writeConfig(editedFixture([](picojson::object& r) { r["cat_eat_count"] = picojson::value(3.0); }));
  Recorder recorder;
  CatInfo* cat = game()->getCatInfo();
  cat->setEventListener(&recorder, &Recorder::onCatEvent);
  // Every draw 0: the live visit is due 120 s after the first frame.
  const int64_t t = t0 + 120;
  for (int64_t s : {t0, t, t + 10}) {
    setNow(s);
    cat->update();
  }
  ASSERT_EQ(cat->getPassedEvents(), 2);  // arrival and first bite
  const unsigned long long before = eaten();
  user()->saveIfChanged();  // the app goes away at t + 10
  awayUntil(t + 100);
  EXPECT_EQ(cat->getCurrentSchedule(), nullptr);  // it left at t + 40
  EXPECT_EQ(cat->getNextSchedule(), nullptr);
  EXPECT_GT(eaten(), before + 1);  // bites 2 and 3
  EXPECT_EQ(user()->getLastEatenTime(), t + 30);
  EXPECT_EQ(produced(), 90u);
}

TEST_F(OfflineProgressTest, ReturningFromTheCaptureSceneCountsEachSecondOnce) {
  user()->saveIfChanged();  // stamp at t0
  setNow(t0 + 500);         // 500 s played online: the frames produced them
  game()->setExitFlag(true);
  awayUntil(t0 + 600);
  game()->setExitFlag(false);
  EXPECT_EQ(produced(), 100u);
  setNow(t0 + 900);
  game()->setExitFlag(true);
  awayUntil(t0 + 950);
  EXPECT_EQ(produced(), 150u);

  // Left for the capture scene, then to the background and back, then back
  // to the main scene: the time from leaving to returning counts once.
  setNow(t0 + 1000);
  game()->setExitFlag(true);
  setNow(t0 + 1100);
  user()->saveIfChanged();  // the background entry saves
  awayUntil(t0 + 1300);     // the foreground applies the time away
  awayUntil(t0 + 1400);     // the main scene is built again
  EXPECT_EQ(produced(), 150u + 400u);
}

TEST_F(OfflineProgressTest, StoredVisitsAreReplayedOnceAcrossAnExitWithoutBackground) {
  plan({{t0 + 100, 0}, {t0 + 200, 0}});
  awayUntil(t0 + 1000);
  EXPECT_EQ(user()->getCatVisitedCount(), 2u);
  game()->save();
  restart();  // the app ends without a background entry; the plan file stays
  setNow(t0 + 2000);
  user()->setTutorialStep(11);
  game()->elapseBg();
  EXPECT_EQ(user()->getCatVisitedCount(), 2u);
  EXPECT_EQ(user()->getCatHistoryCount(), 2);
}

}  // namespace
