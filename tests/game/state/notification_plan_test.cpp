/*
 * Exercises how the pending local notifications are computed from the stored cat visits, the toys
 * held, the production rate and the clock. A test writes a visit plan to disk and sets the user's
 * counters, then compares the ids, delays and texts of makeRequests with worked values, and
 * cancelIds with the ids those requests can take. Ids are split into ranges: toy visits from 100,
 * other visits from 300, forecasts from 1000, and 0 for the reminder at the horizon. The last test
 * checks that GameData passes both lists on to the installed sink.
 */
#include "game/state/notification_plan.h"

#include <climits>

#include <gtest/gtest.h>

#include "game/state/game_data.h"
#include "game/state/notification_sink.h"
#include "game/state/schedule_file.h"
#include "tests/game/state/state_test_fixture.h"

namespace {

using state_test::editedFixture;
using state_test::kStartSeconds;

constexpr int64_t t0 = kStartSeconds;
const char* const kToyText = "往復ビンタマシーン起動！REZEを追い払いました！";
const char* const kPlainText = "REZE襲来！あなたの種（MUB）を守らねば！！";

class NotificationPlanTest : public state_test::StateTest {
 protected:
  void plan(const std::vector<CatSchedule>& visits) {
    // The instance goes first so that the next use of GameData builds its state from the file
    // written below.
    GameData::destroyInstance();
    ASSERT_TRUE(schedule_file::write(dir() + schedule_file::kFileName, visits));
  }
  void setCurrent(unsigned long long n) {
    // The balance is what was gained less what was paid and eaten, so adding both back leaves
    // exactly n.
    user()->setOtherBonus(n + user()->getPaidMouse() + user()->getMouseEatenByCat());
  }
  // Keeps the order of the requests, since the tests check that toy visits precede the others.
  static std::vector<int> ids(const std::vector<NotificationRequest>& requests) {
    std::vector<int> out;
    for (const auto& r : requests) out.push_back(r.id);
    return out;
  }
  // The result points into the vector passed in and is valid only while that vector is unchanged;
  // null means no request has the id.
  static const NotificationRequest* find(const std::vector<NotificationRequest>& requests, int id) {
    for (const auto& r : requests) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }
};

TEST_F(NotificationPlanTest, NothingWhenSwitchedOff) {
  user()->setNotificationEnable(false);
  // With a visit due and a facility producing, only the switch can account for the empty list.
  plan({{t0 + 100, 0}});
  user()->setFacilityCount(0, 10);
  EXPECT_TRUE(notification_plan::makeRequests().empty());
}

TEST_F(NotificationPlanTest, ToyVisitsComeFirstAndPastVisitsUseNoId) {
  user()->setNekojarashiCount(2);
  // The visit at t0 - 5 is over and takes neither a toy nor an id. The two toys go to the next two
  // visits (100, 101), and the last two get 300 and 301.
  plan({{t0 - 5, 0}, {t0 + 100, 0}, {t0 + 200, 1}, {t0 + 300, 0}, {t0 + 400, 2}});
  const auto requests = notification_plan::makeRequests();  // no production: visits only
  ASSERT_EQ(ids(requests), (std::vector<int>{100, 101, 300, 301}));
  EXPECT_EQ(requests[0].text, kToyText);
  EXPECT_EQ(requests[0].sound, "cat_play");
  EXPECT_EQ(requests[0].delay, 100);
  EXPECT_EQ(requests[2].text, kPlainText);
  EXPECT_EQ(requests[2].sound, "pimroy_help");
  EXPECT_EQ(requests[3].delay, 400);
}

TEST_F(NotificationPlanTest, ForecastsOnlyWithinTheHorizon) {
  // From 12000 at 1 per second, 100000 is 88000 s away: inside a horizon of 90000 s, beyond one of
  // 28800 s.
  struct Case {
    double horizon;
    bool powerOfTen;
  } cases[] = {{90000, true}, {28800, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.horizon);
    writeConfig(editedFixture([&c](picojson::object& r) { r["inactive_valid_time"] = picojson::value(c.horizon); }));
    restart();
    user()->setFacilityCount(0, 20);  // 2 per second, offline 1 per second
    setCurrent(12000);                // the next facility and gate cost less
    const auto requests = notification_plan::makeRequests();
    const NotificationRequest* power = find(requests, notification_plan::kPowerOfTenId);
    ASSERT_EQ(power != nullptr, c.powerOfTen);
    if (power) {
      EXPECT_EQ(power->delay, 88000);  // to 100000
      EXPECT_EQ(power->text, "遂にMUBが100000匹に達しそうです！さすがMUB主！");
      EXPECT_EQ(power->sound, "");
    }
    // What the balance already covers needs no forecast.
    EXPECT_EQ(find(requests, notification_plan::kNextFacilityId), nullptr);
    EXPECT_EQ(find(requests, notification_plan::kNextGateId), nullptr);
    EXPECT_EQ(find(requests, notification_plan::kRecordId), nullptr);
    ASSERT_NE(find(requests, 0), nullptr);
    EXPECT_EQ(find(requests, 0)->delay, static_cast<int>(c.horizon));
    EXPECT_EQ(find(requests, 0)->text, "MUB達が顔をそろえて、お待ちしてます！");
  }
}

TEST_F(NotificationPlanTest, NextFacilityGateAndRecordForecasts) {
  writeConfig(editedFixture([](picojson::object& r) {
    // Facility 1 now costs 500, so from 200 at 0.5 per second it is (500 - 200) / 0.5 = 600 s
    // away.
    r["facilities"].get<picojson::array>()[1].get<picojson::object>()["price"] = picojson::value(500.0);
  }));
  user()->setFacilityCount(0, 10);  // 1 per second, offline 0.5
  user()->setNumberOfRecord(350);
  setCurrent(200);
  auto requests = notification_plan::makeRequests();
  ASSERT_NE(find(requests, 1000), nullptr);
  EXPECT_EQ(find(requests, 1000)->delay, 600);
  EXPECT_EQ(find(requests, 1000)->text, "次のMUB施設が購入可能になりそうです！");
  ASSERT_NE(find(requests, 1001), nullptr);  // gate level 1 costs 500 as well
  EXPECT_EQ(find(requests, 1001)->delay, 600);
  ASSERT_NE(find(requests, 1002), nullptr);
  // The record of 350 is 150 away, at 0.5 per second 300 s.
  EXPECT_EQ(find(requests, 1002)->delay, 300);

  // With every facility owned and every gate bought there is no next one to forecast.
  for (int i = 0; i < 11; ++i) user()->setFacilityCount(i, 1);
  for (int l = 0; l < 6; ++l) user()->setGatePurchased(l, true);
  requests = notification_plan::makeRequests();
  EXPECT_EQ(find(requests, 1000), nullptr);
  EXPECT_EQ(find(requests, 1001), nullptr);

  setCurrent(ULLONG_MAX - 5);  // no power of ten above it fits 64 bits
  requests = notification_plan::makeRequests();
  EXPECT_EQ(find(requests, 1003), nullptr);
  // The reminder does not depend on the balance and stays.
  EXPECT_NE(find(requests, 0), nullptr);
}

TEST_F(NotificationPlanTest, IdRangesNeverMeetHoweverManyVisits) {
  std::vector<CatSchedule> visits;
  for (int k = 0; k < 1200; ++k) visits.push_back({t0 + 10 + k, 0});
  plan(visits);
  // More toys than the 200 ids of the toy range: the 50 visits beyond it are announced under
  // neither text.
  user()->setNekojarashiCount(250);
  user()->setFacilityCount(0, 1);
  // A stored plan holds at most as many visits as the ids can announce.
  ASSERT_EQ(game()->getCatInfo()->getSchedules().size(), schedule_file::kMaxPlannedVisits);
  const auto requests = notification_plan::makeRequests();
  int toy = 0;
  int plain = 0;
  for (const auto& r : requests) {
    if (r.text == kToyText) {
      EXPECT_GE(r.id, 100);
      EXPECT_LT(r.id, 300);
      ++toy;
    } else if (r.text == kPlainText) {
      EXPECT_GE(r.id, 300);
      EXPECT_LT(r.id, 1000);
      ++plain;
    }
  }
  EXPECT_EQ(toy, 200);
  // All 250 toys are taken off the 900 planned visits, not just the 200 announced, so the ids end
  // at 300 + 650 - 1 = 949.
  EXPECT_EQ(plain, 900 - 250);
  const auto cancelled = notification_plan::cancelIds();
  // The 5 are the four forecasts and the reminder, which follow the visit ids.
  EXPECT_EQ(cancelled.size(), 200u + 650u + 5u);
  EXPECT_EQ(cancelled[199], 299);
  EXPECT_EQ(cancelled[849], 949);
}

TEST_F(NotificationPlanTest, CancelCoversToysVisitsForecastsAndReminder) {
  user()->setNekojarashiCount(1);
  plan({{t0 + 100, 0}, {t0 + 200, 0}, {t0 + 300, 0}});
  EXPECT_EQ(notification_plan::cancelIds(), (std::vector<int>{100, 300, 301, 1000, 1001, 1002, 1003, 0}));
  // Toy ids are cancelled by the number of toys held, even past the three planned visits; no visit
  // is left for the range from 300.
  user()->setNekojarashiCount(5);
  EXPECT_EQ(notification_plan::cancelIds(), (std::vector<int>{100, 101, 102, 103, 104, 1000, 1001, 1002, 1003, 0}));
}

// The state hands its plan to whatever sink is installed, with no host in
// the build: here one that records.
TEST_F(NotificationPlanTest, GameDataHandsThePlanToItsSink) {
  struct RecordingSink : NotificationSink {
    std::vector<int> shown, cancelled;
    void show(const NotificationRequest& request) override { shown.push_back(request.id); }
    void cancel(int id) override { cancelled.push_back(id); }
  } sink;
  user()->setNekojarashiCount(1);
  plan({{t0 + 100, 0}, {t0 + 200, 1}});
  game()->scheduleNotification();  // no sink yet: nothing, and no crash
  GameData::setNotificationSink(&sink);
  game()->scheduleNotification();
  game()->cancelNotification();
  // The sink lives on this test's stack, so the static pointer must be cleared before the test
  // returns.
  GameData::setNotificationSink(nullptr);
  std::vector<int> planned;
  // The clock has not moved since the sink was called, so a second computation gives the same
  // list.
  for (const NotificationRequest& request : notification_plan::makeRequests()) planned.push_back(request.id);
  EXPECT_EQ(sink.shown, planned);
  EXPECT_FALSE(sink.shown.empty());
  EXPECT_EQ(sink.cancelled, notification_plan::cancelIds());
}

}  // namespace
