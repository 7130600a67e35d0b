/*
 * Checks the game's arithmetic with creatures: prices, saturating conversions, production per
 * second, the current count, and what purchases, taps and cats do to it. The current count is
 * never set directly; it follows from several stored counters, which the fixture's helpers adjust.
 * Production feeds those counters through elapse, and purchases draw on them by raising the paid
 * total. The expected numbers rest on the fixture document, so a change to its prices, rates or
 * bonuses moves them.
 */
#include <climits>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "game/state/price.h"
#include "game/state/saturate.h"
#include "game/state/text_util.h"
#include "platform/engine/notification_center.h"
#include "tests/game/state/state_test_fixture.h"

namespace {

class EconomyTest : public state_test::StateTest {
 protected:
  // Adds to one of the earned counters and leaves the others alone, so the current count rises by
  // n unless what was paid and eaten still exceeds what was earned.
  void giveCreatures(unsigned long long n) { user()->setOtherBonus(user()->getOtherBonus() + n); }
  // Makes the current count exactly n.
  void setCurrent(unsigned long long n) {
    // The count is everything earned minus what was paid and eaten. With three earned counters at
    // 0, the fourth must cover both: after paying 15, a count of 499 needs 514 here.
    user()->setMouseCountByFacility(0);
    user()->setMouseCountByTap(0);
    user()->setBonusMouse(0);
    user()->setOtherBonus(n + user()->getPaidMouse() + user()->getMouseEatenByCat());
  }
};

// The price is base times coefficient to the power of units, cut to a whole number: 15 * 1.15 =
// 17.25 gives 17, and 100 * 0.125 = 12.5 gives 12. Results past 64 bits stop at ULLONG_MAX.
TEST(PriceTest, GrowsPerOwnedUnitAndSaturates) {
  struct Case {
    uint64_t base;
    double coefficient;
    int units;
    uint64_t price;
  } cases[] = {
      {100, 1.15, 3, 152},  // 100 * 1.520875
      {100, 1.15, 0, 100},
      {15, 1.15, 1, 17},
      {200, 1.5, 2, 450},
      {100, 0.5, 3, 12},
      {1000000000000000000ull, 100.0, 2, ULLONG_MAX},  // 1e22
      {15, 1.15, 100000, ULLONG_MAX},                  // the factor overflows to infinity
      {ULLONG_MAX, 1.0, 0, ULLONG_MAX},                // 2^64 as a double
      {100, 0.0, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(grownPrice(c.base, c.coefficient, c.units), c.price) << c.base << " " << c.coefficient << " " << c.units;
  }
}

TEST(SaturateTest, ConversionsStayDefinedAtEveryEdge) {
  // 2^64 is one more than ULLONG_MAX, yet ULLONG_MAX itself rounds up to it as a double, so a
  // range check written as "greater than the maximum" would let this value through.
  EXPECT_EQ(saturatingCast<uint64_t>(18446744073709551616.0), ULLONG_MAX);
  EXPECT_EQ(saturatingCast<uint64_t>(1e300), ULLONG_MAX);
  EXPECT_EQ(saturatingCast<uint64_t>(-1.0), 0u);
  // 0.0 / 0.0 is NaN, which fails every ordered comparison and so needs its own way to 0.
  EXPECT_EQ(saturatingCast<uint64_t>(0.0 / 0.0), 0u);
  EXPECT_EQ(saturatingCast<uint64_t>(12.9), 12u);
  EXPECT_EQ(saturatingCast<int>(-3.7), -3);
  EXPECT_EQ(saturatingCast<int>(3e9), INT_MAX);
  EXPECT_EQ(saturatingCast<int>(-3e9), INT_MIN);
  EXPECT_EQ(saturatingCast<int64_t>(9.3e18), INT64_MAX);
  EXPECT_TRUE(fitsIntegral<uint64_t>(18446744073709549568.0));  // largest double below 2^64
  EXPECT_FALSE(fitsIntegral<uint64_t>(18446744073709551616.0));
  // The fraction is cut before the range counts: -0.5 becomes 0, which an unsigned type can hold.
  EXPECT_TRUE(fitsIntegral<uint32_t>(-0.5));
  EXPECT_FALSE(fitsIntegral<int>(2147483648.0));
}

TEST_F(EconomyTest, FacilityPriceCountsOwnedUnits) {
  FacilityInfo* f = game()->getFacilityInfo(0);
  EXPECT_EQ(f->getPrice(), 15u);
  f->setCount(3);
  EXPECT_EQ(f->getPrice(), 22u);  // 15 * 1.520875
  EXPECT_EQ(game()->getNekojarashiInfo()->getPrice(), 200u);
  // Two toys owned make the next one cost 200 * 1.5 * 1.5 = 450.
  user()->setNekojarashiCount(2);
  EXPECT_EQ(game()->getNekojarashiInfo()->getPrice(), 450u);
}

TEST_F(EconomyTest, ProductionTakesTheBestPurchasedItemAndTheCurrentGate) {
  FacilityInfo* f = game()->getFacilityInfo(1);  // mps 0.6; items 1.5, 2.0, 3.0
  f->setCount(2);
  user()->setGatePurchased(2, true);  // bonus 1.5
  EXPECT_DOUBLE_EQ(f->getTotalMps(), 0.6 * 2 * 1.5);
  user()->setItemPurchased(1, 0, true);
  EXPECT_DOUBLE_EQ(f->getTotalMps(), 0.6 * 2 * 1.5 * 1.5);
  // The better item replaces the first instead of multiplying with it: the factor goes from 1.5 to
  // 2.0, not to 3.0. The gate's 1.5 applies on top in both cases.
  user()->setItemPurchased(1, 1, true);
  EXPECT_DOUBLE_EQ(f->getTotalMps(), 0.6 * 2 * 2.0 * 1.5);
  game()->getFacilityInfo(0)->setCount(10);  // 0.1 each
  EXPECT_DOUBLE_EQ(game()->getTotalMpsWithoutBoost(), 0.1 * 10 * 1.5 + 0.6 * 2 * 2.0 * 1.5);
  user()->setBonusTimeByShare(5);  // share bonus 2.0
  EXPECT_DOUBLE_EQ(game()->getTotalMps(), 2.0 * game()->getTotalMpsWithoutBoost());
  // The reward boost needs a rate as well as time left, and it multiplies with the share boost:
  // 2.0 * 3.0 = 6.0.
  user()->setBonusRateByReward(3.0);
  user()->setBonusTimeByReward(5);
  EXPECT_DOUBLE_EQ(game()->getTotalMps(), 6.0 * game()->getTotalMpsWithoutBoost());
}

// Every rate at the top of its range, times every bonus and boost: the
// total saturates at the largest rate the header shows, and a boost rate
// the store holds as NaN or below 0 gives no production rather than "nan".
TEST_F(EconomyTest, DerivedRatesSaturateAtTheShownBound) {
  writeConfig(state_test::editedFixture([](picojson::object& r) {
    for (auto& f : r["facilities"].get<picojson::array>()) f.get<picojson::object>()["mps"] = picojson::value(1e12);
    for (auto& i : r["items"].get<picojson::array>()) i.get<picojson::object>()["bonus"] = picojson::value(1000.0);
    for (auto& g : r["gate"].get<picojson::array>()) g.get<picojson::object>()["bonus"] = picojson::value(1000.0);
    r["incentive_share_bonus"] = picojson::value(1000.0);
  }));
  ASSERT_FALSE(init()->hasError()) << init()->errorMessage();
  for (int i = 0; i < 11; ++i) {
    // One facility alone would reach 1e12 * 200 * 1000 * 1000 = 2e20 per second, so the bound must
    // already hold for a single facility as well as for the sum.
    game()->getFacilityInfo(i)->setCount(200);
    user()->setItemPurchased(i, 2, true);
  }
  user()->setGatePurchased(5, true);
  EXPECT_EQ(game()->getFacilityInfo(10)->getTotalMps(), kMaxMps);
  EXPECT_EQ(game()->getTotalMpsWithoutBoost(), kMaxMps);
  user()->setBonusTimeByShare(60);
  user()->setBonusRateByReward(1e300);
  user()->setBonusTimeByReward(60);
  EXPECT_EQ(game()->getTotalMps(), kMaxMps);
  std::string shown;
  TextUtil::seperateByCommaF(shown, game()->getTotalMps(), 1);
  EXPECT_EQ(shown, "1,000,000,000,000.0");
  // One second at the bound adds exactly 1e12 whole creatures.
  game()->elapse(1.0f);
  EXPECT_EQ(user()->getMouseCountByFacility(), 1000000000000ull);
  for (double rate : {std::nan(""), -2.0}) {
    user()->setBonusRateByReward(rate);
    // NaN compares unequal to everything, so a NaN that leaked into the total would fail here too.
    EXPECT_EQ(game()->getTotalMps(), 0.0) << rate;
  }
}

TEST_F(EconomyTest, FramesAddWholeCreaturesAndCarryTheFraction) {
  game()->getFacilityInfo(0)->setCount(100);  // 10 per second
  ASSERT_DOUBLE_EQ(game()->getTotalMps(), 10.0);
  // Each frame makes 10 * 0.016 = 0.16 creatures. Six frames reach 0.96 and add nothing, the
  // seventh reaches 1.12 and adds one, and after ten the carry is 0.6.
  const unsigned long long expected[] = {0, 0, 0, 0, 0, 0, 1, 1, 1, 1};
  for (int frame = 0; frame < 10; ++frame) {
    game()->elapse(0.016f);
    EXPECT_EQ(user()->getMouseCountByFacility(), expected[frame]) << "frame " << frame + 1;
  }
  EXPECT_NEAR(game()->getCarry(), 0.6, 1e-5);

  user()->setBonusTimeByShare(1.0);
  const unsigned long long before = user()->getMouseCountByFacility();
  // A frame of no or negative length must neither produce creatures nor change the time left on
  // the boost.
  for (float dt : {0.0f, -1.0f}) game()->elapse(dt);
  EXPECT_EQ(user()->getMouseCountByFacility(), before);
  EXPECT_DOUBLE_EQ(user()->getBonusTimeByShare(), 1.0);
  // The doubled rate is taken before the timer runs out in the same frame.
  game()->elapse(1.0f);
  // 10 per second doubled for one second gives 20; the 0.6 carried from before is too little for
  // another whole creature.
  EXPECT_EQ(user()->getMouseCountByFacility(), before + 20);
  EXPECT_FALSE(game()->getIncentiveShare()->inBonusTime());
}

TEST_F(EconomyTest, CountsNeverGoBelowZeroAndRaiseTheRecord) {
  user()->setOtherBonus(10);
  user()->setPaidMouse(7);
  user()->setMouseEatenByCat(5);
  // 10 earned minus 7 paid and 5 eaten would be -2, which in an unsigned type would wrap to a huge
  // count.
  EXPECT_EQ(game()->getNumberOfMouse(), 0u);
  EXPECT_EQ(user()->getNumberOfRecord(), 0u);
  user()->setMouseEatenByCat(1);
  EXPECT_EQ(game()->getNumberOfMouse(), 2u);
  EXPECT_EQ(user()->getNumberOfRecord(), 2u);
  // A meal larger than the current count is refused whole; the 2 creatures that are there are not
  // eaten in part.
  game()->getCatInfo()->catEatMouse(5, now());  // only 2 there
  EXPECT_EQ(user()->getMouseEatenByCat(), 1u);
  game()->getCatInfo()->catEatMouse(2, now());
  EXPECT_EQ(user()->getMouseEatenByCat(), 3u);
  EXPECT_EQ(user()->getLastEatenTime(), now());
}

TEST_F(EconomyTest, PurchasesPayAndSaveOrAreRefused) {
  int unlocked = 0;
  engine::NotificationCenter::getInstance()->addObserver(this, "item_unlocked", [&] { ++unlocked; });
  FacilityInfo* f = game()->getFacilityInfo(0);
  giveCreatures(14);
  EXPECT_FALSE(f->purchase());  // 15 needed
  giveCreatures(1);
  EXPECT_TRUE(f->purchase());
  EXPECT_EQ(f->getCount(), 1);
  EXPECT_EQ(user()->getPaidMouse(), 15u);
  EXPECT_FALSE(user()->isDirty());  // saved at once
  EXPECT_EQ(unlocked, 1);           // the item at unlock level 1
  // The item unlock levels are 1, 10 and 25, so the notification belongs to reaching exactly the
  // 10th unit. The count is set directly to 9, which posts nothing.
  f->setCount(9);
  giveCreatures(f->getPrice());
  EXPECT_TRUE(f->purchase());  // the 10th unit
  EXPECT_EQ(unlocked, 2);
  giveCreatures(f->getPrice());
  EXPECT_TRUE(f->purchase());  // the 11th
  EXPECT_EQ(unlocked, 2);
  // The observer writes to a local variable by reference, so it must be gone before this test
  // returns.
  engine::NotificationCenter::getInstance()->removeAllObservers(this);

  struct Buy {
    const char* name;
    std::function<bool()> purchase;
    unsigned long long price;
    std::function<bool()> owned;
  } buys[] = {
      {"gate 1", [] { return GameData::getInstance()->getGateInfo(1)->purchase(); }, 500,
       [] { return UserData::getInstance()->getGatePurchased(1); }},
      {"item 2/1", [] { return GameData::getInstance()->getItemInfo(2, 1)->purchase(); }, 960 * 20,
       [] { return UserData::getInstance()->getItemPurchased(2, 1); }},
      {"case 3", [] { return GameData::getInstance()->getNekojarashiCaseInfo(3)->purchase(); }, 1500000,
       [] { return UserData::getInstance()->getJarashiCasePurchased(3); }},
  };
  for (const Buy& b : buys) {
    SCOPED_TRACE(b.name);
    const unsigned long long paid = user()->getPaidMouse();
    // One creature short is refused and one more is enough, so the price is compared inclusively
    // and nothing remains after paying.
    setCurrent(b.price - 1);
    EXPECT_FALSE(b.purchase());
    giveCreatures(1);
    EXPECT_TRUE(b.purchase());
    EXPECT_FALSE(user()->isDirty());
    EXPECT_TRUE(b.owned());
    EXPECT_EQ(game()->getNumberOfMouse(), 0u);
    // The price is there again, so this refusal can only come from already owning the thing; the
    // paid total must stay as it was.
    giveCreatures(b.price);
    EXPECT_FALSE(b.purchase());  // already owned
    EXPECT_EQ(user()->getPaidMouse(), paid + b.price);
    setCurrent(0);
  }
  // The three buys above and gate 0 make 4. The facility units bought earlier are not part of this
  // count.
  EXPECT_EQ(game()->getPurchasedItemCount(), 1 + 1 + 1 + 1);  // gate 0 counts too

  NekojarashiInfo* toy = game()->getNekojarashiInfo();
  giveCreatures(toy->getPrice());
  EXPECT_TRUE(toy->purchase());
  EXPECT_EQ(toy->getCount(), 1);
  EXPECT_EQ(toy->getPrice(), 300u);
}

TEST_F(EconomyTest, GateTapsAddTheCurrentLevelsCreaturesAndTheFirstIsSaved) {
  user()->setGatePurchased(1, true);
  user()->setGatePurchased(2, true);  // tap_add 5
  // Clears the dirty mark left by the gate purchases, so the checks below show what each tap did
  // to it.
  user()->saveIfChanged();
  game()->countTap();
  EXPECT_EQ(user()->getTapCount(), 1u);
  EXPECT_EQ(user()->getMouseCountByTap(), 5u);
  EXPECT_EQ(user()->getDayMouseBornFirst(), now());
  EXPECT_FALSE(user()->isDirty());
  setNow(now() + 5);
  game()->countTap();
  // The second tap keeps the time of the first and only marks the data as changed; saving at once
  // is reserved for the first tap.
  EXPECT_EQ(user()->getDayMouseBornFirst(), now() - 5);
  EXPECT_TRUE(user()->isDirty());
}

TEST_F(EconomyTest, TappingACatAwayPaysAtLeastOneAndEndsTheVisit) {
  EXPECT_EQ(game()->tapCat(), 1u);  // no production
  EXPECT_EQ(user()->getBonusMouse(), 1u);
  EXPECT_EQ(user()->getCatTapCount(), 1u);
  // 0.5 per second times the bonus of 30 pays 15. Without production the product is 0, and the
  // payment is raised to 1.
  game()->getFacilityInfo(0)->setCount(5);  // 0.5 per second, cat_bonus 30
  user()->putCatHistory(now(), 0, false, 0, false);
  EXPECT_EQ(game()->tapCat(), 15u);
  EXPECT_TRUE(user()->getCatHistory(0)->tapExterminate);
}

TEST_F(EconomyTest, CatToyCapacityAndUse) {
  NekojarashiInfo* toy = game()->getNekojarashiInfo();
  EXPECT_EQ(toy->getMax(), 0);
  user()->setJarashiCasePurchased(0, true);
  user()->setJarashiCasePurchased(2, true);
  EXPECT_EQ(toy->getMax(), 4);
  // Despite its name, consumed() acts: it uses up one toy and says whether there was one. With
  // none left it returns false and leaves the used count alone.
  EXPECT_FALSE(toy->consumed());
  EXPECT_EQ(toy->getConsumedCount(), 0u);
  user()->setNekojarashiCount(1);
  EXPECT_TRUE(toy->consumed());
  EXPECT_EQ(toy->getCount(), 0);
  EXPECT_EQ(toy->getConsumedCount(), 1u);
}

TEST_F(EconomyTest, RoomFollowsTheHighestOwnedFacility) {
  RoomInfo* room = game()->getRoomInfo();
  // The room's limit comes from the document and holds with no facility owned, while the starting
  // count and the timer are 0 until there is a highest facility to take them from.
  EXPECT_EQ(room->getMouseMax(), 120);
  EXPECT_EQ(room->getInitMouseCount(), 0);
  EXPECT_DOUBLE_EQ(room->getAutoMouseTime(), 0.0);
  EXPECT_EQ(game()->getHighestFacilityInfo(), nullptr);
  user()->setFacilityCount(0, 1);
  user()->setFacilityCount(4, 1);
  EXPECT_EQ(game()->getHighestFacilityInfo()->getId(), 4);
  EXPECT_EQ(room->getInitMouseCount(), 7);
  EXPECT_DOUBLE_EQ(room->getAutoMouseTime(), 2.2);
}

}  // namespace
