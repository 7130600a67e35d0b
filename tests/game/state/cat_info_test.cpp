/*
 * Plays cat visits frame by frame against a clock the tests set, and checks which events a
 * listener gets, when a visit starts and ends, and how the plan of future visits is kept or
 * rebuilt. In the frame tests a first update at the start second draws the next visit, and later
 * updates turn the clock into arrive, bite and leave events. The plan tests call makeSchedule
 * instead and compare the result with the schedule file. The last tests use the file's parser and
 * formatter without any game state.
 */
#include "game/state/cat_info.h"

#include <cstdlib>
#include <utility>

#include <gtest/gtest.h>

#include "game/state/schedule_file.h"
#include "tests/game/state/state_test_fixture.h"

namespace {

using state_test::editedFixture;
using state_test::kStartSeconds;

struct Recorder {
  std::vector<std::pair<int, int64_t>> events;  // type, second
  // The second is the clock's at delivery, not the one the event was due, so a late leave due at t
  // + 40 but delivered at t + 90 is recorded as t + 90.
  void onCatEvent(CatEvent* event) { events.emplace_back(event->type, engine::Clock::nowSeconds()); }
};

class CatInfoTest : public state_test::StateTest {
 protected:
  // Tutorial step 11 and one unit of facility 0 are both preconditions for drawing a visit; a test
  // that wants no cat takes one of them away.
  void SetUp() override {
    StateTest::SetUp();
    user()->setTutorialStep(11);
    user()->setFacilityCount(0, 1);
  }
  CatInfo* cat() { return game()->getCatInfo(); }
  void listen() { cat()->setEventListener(&recorder_, &Recorder::onCatEvent); }
  // Frames at the given seconds (absolute).
  void framesAt(std::initializer_list<int64_t> seconds) {
    // The clock moves before each update, so an update sees its own second. Repeating a second in
    // the list stands for several frames within it.
    for (int64_t s : seconds) {
      setNow(s);
      cat()->update();
    }
  }
  Recorder recorder_;
};

// With every draw 0 the live visit comes "cat_active_min_interval" (120 s)
// after the frame that draws it, at level 0; n = 3, d = 10, so the events
// are due at t, t + 10, t + 20, t + 30 and t + 40.
constexpr int64_t kVisit = kStartSeconds + 120;

TEST_F(CatInfoTest, VisitEventsFromFrameTimeSequences) {
  using Events = std::vector<std::pair<int, int64_t>>;
  const int64_t t = kVisit;
  struct Case {
    const char* name;
    std::vector<int64_t> frames;  // after the drawing frame at the start
    Events events;
    unsigned long long visits;  // arrivals counted
  } cases[] = {
      {"every second, three frames each",
       [] {
         // Runs from two seconds before the arrival to one second after the leave, three frames
         // each, so an event that fired again on the second frame of its second would show up as a
         // duplicate.
         std::vector<int64_t> f;
         for (int64_t s = kVisit - 2; s <= kVisit + 41; ++s) f.insert(f.end(), {s, s, s});
         return f;
       }(),
       {{0, t}, {1, t + 10}, {1, t + 20}, {1, t + 30}, {2, t + 40}},
       1},
      {"late start skips the passed events", {t + 13, t + 14, t + 20, t + 21, t + 40}, {{1, t + 20}, {2, t + 40}}, 0},
      {"sixty frames in one second give one bite",
       [] {
         // The bite due at t + 10 is used up by the first of the sixty frames; the next is due at
         // t + 20, which this sequence never reaches.
         std::vector<int64_t> f{kVisit};
         for (int i = 0; i < 60; ++i) f.push_back(kVisit + 10);
         return f;
       }(),
       {{0, t}, {1, t + 10}},
       1},
      {"leave second passed while current: the leave comes late", {t, t + 25, t + 90}, {{0, t}, {2, t + 90}}, 1},
      {"first frame exactly at the leave second", {t + 40}, {{2, t + 40}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case restarts the state by hand. The pair stays balanced: this TearDown closes the
    // SetUp before it, and the framework's own TearDown closes the last SetUp.
    TearDown();
    SetUp();
    // The recorder belongs to the test object and outlives the restart, so it still holds the
    // previous case's events. The listener is registered again for the restarted state.
    recorder_.events.clear();
    listen();
    framesAt({kStartSeconds});  // draws the visit
    ASSERT_NE(cat()->getNextSchedule(), nullptr);
    ASSERT_EQ(cat()->getNextSchedule()->time, t);
    for (int64_t s : c.frames) framesAt({s});
    EXPECT_EQ(recorder_.events, c.events);
    // A visit counts, and gets its history record, only when the arrival itself is delivered:
    // joining at t + 13 still yields a bite and a leave, but 0 visits.
    EXPECT_EQ(user()->getCatVisitedCount(), c.visits);
    EXPECT_EQ(user()->getCatHistoryCount(), static_cast<int>(c.visits));
    // The sixty-frame case stops after a bite with the visit still in progress, so only sequences
    // that end with the leave must have cleared the current visit.
    if (c.events.back().first == CatEvent::kLeave) {
      EXPECT_EQ(cat()->getCurrentSchedule(), nullptr);
    }
  }
}

TEST_F(CatInfoTest, AWindowThatPassedUnseenIsDroppedAndANewCatIsDrawn) {
  listen();
  framesAt({kStartSeconds});
  // The last event is due at kVisit + 40, so at + 41 nothing of the visit is left to play. The
  // same frame draws the next one, 120 s on, at kVisit + 161.
  framesAt({kVisit + 41});  // the whole window passed between two frames
  EXPECT_TRUE(recorder_.events.empty());
  ASSERT_NE(cat()->getNextSchedule(), nullptr);
  EXPECT_EQ(cat()->getNextSchedule()->time, kVisit + 41 + 120);
  framesAt({kVisit + 161});
  EXPECT_EQ(recorder_.events, (std::vector<std::pair<int, int64_t>>{{0, kVisit + 161}}));
}

TEST_F(CatInfoTest, ZeroEatIntervalStillPlaysTheWholeVisit) {
  // With an interval of 0 the arrival, the three bites and the leave all fall due at kVisit. The
  // edited document is written before listen() first reaches the game objects.
  writeConfig(editedFixture([](picojson::object& r) { r["cat_eat_interval"] = picojson::value(0.0); }));
  listen();
  framesAt({kStartSeconds, kVisit, kVisit, kVisit, kVisit, kVisit, kVisit});
  std::vector<int> types;
  // Only the types are compared, since the events share one second; their order and number are
  // what matters, and the six frames must not add a sixth event.
  for (const auto& e : recorder_.events) types.push_back(e.first);
  EXPECT_EQ(types, (std::vector<int>{0, 1, 1, 1, 2}));
  EXPECT_EQ(cat()->getCurrentSchedule(), nullptr);
}

TEST_F(CatInfoTest, NoCatBeforeAFacilityAndTheEndOfTheTutorialCat) {
  // Each half breaks one condition and keeps the other: first a facility with step 10, then step
  // 11 with no facility.
  user()->setTutorialStep(10);
  framesAt({kStartSeconds});
  EXPECT_EQ(cat()->getNextSchedule(), nullptr);
  user()->setTutorialStep(11);
  user()->setFacilityCount(0, 0);
  framesAt({kStartSeconds});
  EXPECT_EQ(cat()->getNextSchedule(), nullptr);
}

TEST_F(CatInfoTest, CatInRoomDuringAVisitUnlessAToyDroveItOff) {
  framesAt({kStartSeconds});
  EXPECT_FALSE(cat()->catInRoom());
  framesAt({kVisit});
  EXPECT_TRUE(cat()->catInRoom());
  // Record 0 is the newest, and it counts as current while its visit is in progress.
  EXPECT_TRUE(game()->getCatHistory(0)->isNow());
  // The newest history record of this visit says a toy drove it off.
  user()->putCatHistory(kVisit, 0, true, 0, false);
  EXPECT_FALSE(cat()->catInRoom());
  // At step 8 a cat is reported with no facility owned and with the toy record still the newest,
  // so the tutorial step overrides both.
  user()->setFacilityCount(0, 0);
  user()->setTutorialStep(8);
  EXPECT_TRUE(cat()->catInRoom());
  user()->setTutorialStep(9);
  EXPECT_FALSE(cat()->catInRoom());  // step 9 is TutorialInfo's
}

TEST_F(CatInfoTest, ListenerCanEndTheVisitAndBeRemoved) {
  struct Tapper {
    void onCatEvent(CatEvent* event) {
      // The tap runs inside update(), while the arrival is being delivered, so the visit ends
      // under the caller's feet. Code after the callback must not assume that the current visit
      // still exists.
      if (event->type == CatEvent::kArrive) GameData::getInstance()->tapCat();
    }
  } tapper;
  cat()->setEventListener(&tapper, &Tapper::onCatEvent);
  EXPECT_EQ(cat()->getEventListenerTarget(), &tapper);
  framesAt({kStartSeconds, kVisit});
  EXPECT_EQ(cat()->getCurrentSchedule(), nullptr);
  EXPECT_TRUE(user()->getCatHistory(0)->tapExterminate);
  cat()->setEventListener(nullptr, nullptr);
  EXPECT_EQ(cat()->getEventListenerTarget(), nullptr);
  // The frame at kVisit + 1 draws a visit for 120 s later, and the frame at kVisit + 121 lets it
  // arrive. The count reaches 2, so counting does not depend on a listener.
  framesAt({kVisit + 1, kVisit + 121});  // a new visit with no listener
  EXPECT_EQ(user()->getCatVisitedCount(), 2u);
}

TEST_F(CatInfoTest, MaximumLevelFollowsTheHighestFacility) {
  const std::pair<int, int> cases[] = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {7, 3}, {8, 4}, {9, 5}, {10, 5}};
  // Counts are never reset between cases, so the ids must rise for each new one to be the highest.
  // The level does not rise with every id: 2 and 3 both give 1.
  for (const auto& c : cases) {
    user()->setFacilityCount(c.first, 1);
    EXPECT_EQ(cat()->getMaxLevel(), c.second) << c.first;
  }
  for (int i = 0; i < 11; ++i) user()->setFacilityCount(i, 0);
  EXPECT_EQ(cat()->getMaxLevel(), 0);
}

TEST_F(CatInfoTest, StoredPlanKeepsAppendsOrReplans) {
  // With every draw 0 the gaps are 600 s, so a horizon of 3600 s holds six visits. A plan kept
  // from a visit at 100 s goes on at 700 and stops at 3100, because 3700 would pass the horizon.
  writeConfig(editedFixture([](picojson::object& r) { r["inactive_valid_time"] = picojson::value(3600.0); }));
  const int64_t t0 = kStartSeconds;
  struct Case {
    const char* name;
    // The initializers give time first and level second, the reverse of the file's "level,time"
    // lines.
    std::vector<CatSchedule> stored;
    int levelOnSave;
    std::vector<int64_t> offsets;  // of the plan afterwards
  } cases[] = {
      {"empty plan", {}, 0, {600, 1200, 1800, 2400, 3000, 3600}},
      {"last visit 100 s away: appended", {{t0 + 100, 0}}, 0, {100, 700, 1300, 1900, 2500, 3100}},
      {"last visit 4000 s away: replanned", {{t0 + 4000, 0}}, 0, {600, 1200, 1800, 2400, 3000, 3600}},
      {"level changed: replanned", {{t0 + 100, 0}}, 3, {600, 1200, 1800, 2400, 3000, 3600}},
      {"past visits dropped", {{t0 - 50, 0}, {t0, 0}, {t0 + 200, 0}}, 0, {200, 800, 1400, 2000, 2600, 3200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Dropping the game data makes the next cat() start from the file written just below instead
    // of the previous case's plan.
    GameData::destroyInstance();
    ASSERT_TRUE(schedule_file::write(dir() + schedule_file::kFileName, c.stored));
    // Only facility 0 is owned, so the maximum level is 0; a saved level of 3 differs from it and
    // forces a new plan.
    user()->setCatMaxLevelOnSave(c.levelOnSave);
    cat()->makeSchedule();
    std::vector<int64_t> offsets;
    for (const CatSchedule& v : cat()->getSchedules()) offsets.push_back(v.time - t0);
    // A visit exactly at the current second counts as past: of t0 - 50, t0 and t0 + 200 only the
    // last stays, and the plan grows from 200.
    EXPECT_EQ(offsets, c.offsets);
    EXPECT_EQ(user()->getCatMaxLevelOnSave(), 0);
    // The file holds the same plan.
    const auto reread = schedule_file::read(dir() + schedule_file::kFileName);
    const auto& plan = cat()->getSchedules();
    ASSERT_EQ(reread.size(), plan.size());
    for (size_t i = 0; i < plan.size(); ++i) {
      EXPECT_EQ(reread[i].time, plan[i].time) << "visit " << i;
      EXPECT_EQ(reread[i].level, plan[i].level) << "visit " << i;
    }
  }
}

TEST_F(CatInfoTest, PlannedGapsAndLevelsStayInsideTheirRanges) {
  writeConfig(editedFixture([](picojson::object& r) { r["inactive_valid_time"] = picojson::value(3600.0); }));
  user()->setFacilityCount(5, 1);  // maximum level 2
  user()->setCatMaxLevelOnSave(2);
  Rand::getInstance();  // seeded from the clock once, before the seeds below
  // Removes the forced draw, so the plan comes from the real generator that srand48 seeds in each
  // round.
  Rand::setSource(nullptr);
  for (long seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE(seed);
    srand48(seed);
    cat()->clearSchedule();
    cat()->makeSchedule();
    const auto& plan = cat()->getSchedules();
    // Each gap is under 1200 s, so three always fit into 3600 s; each is at least 600 s, so no
    // more than six do.
    EXPECT_GE(plan.size(), 3u);
    EXPECT_LE(plan.size(), 6u);
    int64_t previous = kStartSeconds;
    for (const CatSchedule& v : plan) {
      EXPECT_GE(v.time - previous, 600);
      EXPECT_LT(v.time - previous, 1200);
      EXPECT_GE(v.level, 0);
      EXPECT_LE(v.level, 2);
      previous = v.time;
    }
    EXPECT_LE(plan.back().time - kStartSeconds, 3600);
  }
  // The largest draw of all keeps every level a real cat level.
  forceDraw(2147483647L);
  cat()->clearSchedule();
  cat()->makeSchedule();
  ASSERT_FALSE(cat()->getSchedules().empty());
  for (const CatSchedule& v : cat()->getSchedules()) {
    EXPECT_EQ(v.level, 2);
    EXPECT_NE(game()->getCatDetailInfo(v.level), nullptr);
  }
}

// The longest horizon with the shortest gaps: the plan stops at its most
// visits (it grew by 600,000 visits before), and a visit in progress at
// the return is replayed bite by bite within the visit's own count.
TEST_F(CatInfoTest, PlanAndReplayStayBoundedAtTheEndsOfTheRanges) {
  writeConfig(editedFixture([](picojson::object& r) {
    r["inactive_valid_time"] = picojson::value(604800.0);
    r["cat_min_interval"] = picojson::value(1.0);
    r["cat_max_interval"] = picojson::value(1.0);
    r["cat_eat_count"] = picojson::value(100.0);
    r["cat_eat_interval"] = picojson::value(0.0);
  }));
  ASSERT_FALSE(init()->hasError()) << init()->errorMessage();
  cat()->makeSchedule();
  ASSERT_EQ(cat()->getSchedules().size(), schedule_file::kMaxPlannedVisits);
  // Visits one second apart end 900 s after the start, so the cap, not the seven-day horizon,
  // ended the plan.
  EXPECT_EQ(cat()->getSchedules().back().time, kStartSeconds + 900);
  EXPECT_EQ(schedule_file::read(dir() + schedule_file::kFileName).size(), schedule_file::kMaxPlannedVisits);

  // The cats need creatures to eat, or the check on eaten creatures below could not tell a
  // replayed bite from a skipped one.
  user()->setOtherBonus(1000000);
  user()->save();
  setNow(kStartSeconds + 604800);
  game()->elapseBg();
  EXPECT_EQ(user()->getCatVisitedCount(), schedule_file::kMaxPlannedVisits);
  EXPECT_GT(user()->getMouseEatenByCat(), 0u);
}

// A stored plan is read up to its most visits, and only with times that
// stay inside 64-bit milliseconds.
TEST(ScheduleFileTest, ReadsAtMostThePlansVisitsWithTimesInRange) {
  std::string text;
  // Fifty lines more than the cap, with times counting up from 1000, so the last time kept shows
  // that the first lines were read and the surplus at the end was left out.
  for (size_t k = 0; k < schedule_file::kMaxPlannedVisits + 50; ++k) text += "1," + std::to_string(1000 + k) + "\n";
  const auto plan = schedule_file::parse(text);
  ASSERT_EQ(plan.size(), schedule_file::kMaxPlannedVisits);
  EXPECT_EQ(plan.back().time, static_cast<int64_t>(1000 + schedule_file::kMaxPlannedVisits - 1));
  // A negative time, the largest 64-bit value and 2^40 + 1 are dropped; 1099511627776, which is
  // 2^40, is the last time accepted.
  const auto times = schedule_file::parse("1,-5\n2,9223372036854775807\n3,1099511627776\n4,1099511627777\n");
  ASSERT_EQ(times.size(), 1u);
  EXPECT_EQ(times[0].time, schedule_file::kMaxVisitTime);
}

TEST(ScheduleFileTest, ReadsEveryFieldFormAndRoundTrips) {
  const std::vector<CatSchedule> parsed =
      schedule_file::parse("3,1772668800\n0x2,0x10\n04,010\n,123\n2\n9,100\nx,1\n5,4102444800");
  // Numbers follow C prefixes: 0x10 is 16 and 010 is octal 8. An empty level and a missing time
  // read as 0, while the lines with level 9 and level x are dropped without ending the read.
  const std::vector<std::pair<int, int64_t>> expected = {{3, 1772668800}, {2, 16}, {4, 8}, {0, 123}, {2, 0},
                                                         {5, 4102444800}};
  ASSERT_EQ(parsed.size(), expected.size());
  for (size_t i = 0; i < parsed.size(); ++i) {
    EXPECT_EQ(parsed[i].level, expected[i].first) << i;
    EXPECT_EQ(parsed[i].time, expected[i].second) << i;
  }
  EXPECT_EQ(schedule_file::format({{1772668800, 3}, {4102444800, 0}}), "3,1772668800\n0,4102444800\n");
  // The text changes once, as "0x2,0x10" becomes "2,16", so the round trip is compared from the
  // formatted text onward.
  const std::string again = schedule_file::format(parsed);
  EXPECT_EQ(schedule_file::format(schedule_file::parse(again)), again);

  testing_support::TempDir dir;
  const std::string path = dir.path() + schedule_file::kFileName;
  // Nothing has been written yet: a missing file reads as an empty plan, not as an error.
  EXPECT_TRUE(schedule_file::read(path).empty());
  ASSERT_TRUE(schedule_file::write(path, parsed));
  EXPECT_EQ(schedule_file::format(schedule_file::read(path)), again);
}

}  // namespace
