// Scripted sessions on the playfield, checked against the game state: gate
// taps, automatic births, a cat visit and the tutorial from step 1.
#include "game/state/text_util.h"
#include "game/ui/facility_purchase_dialog.h"
#include "tests/game/scenes/playfield_fixture.h"

namespace playfield_test {
namespace {

// The configuration with the room's automatic births every 2 s for
// facility 0 and every 1 s for facility 1.
std::string quickBirthConfig() {
  return state_test::editedFixture([](picojson::object& root) {
    picojson::array& facilities = root["facilities"].get<picojson::array>();
    facilities[0].get<picojson::object>()["auto_mouse_time"] = picojson::value(2000.0);
    facilities[1].get<picojson::object>()["auto_mouse_time"] = picojson::value(1000.0);
  });
}

class SessionTest : public PlayfieldTest {
 protected:
  // Puts the room on the screen (the layer is taller than the screen).
  void scrollToRoom(HomeLayer* layer) {
    layer->setPositionY(director()->getVisibleSize().height - layer->getContentSize().height);
  }
  // Buys a unit of facility id as its purchase dialog would, and closes it.
  void buyFacility(HomeLayer* layer, int id) {
    user()->setBonusMouse(user()->getBonusMouse() + 1000000);
    ASSERT_TRUE(game()->getFacilityInfo(id)->purchase());
    FacilityPurchaseDialog* dialog = FacilityPurchaseDialog::createWithItemId(id);
    ASSERT_NE(dialog, nullptr);
    dialog->setTag(id);
    dialog->cancelled = 0;
    layer->onCloseDialog(dialog);
  }
  // Room births during s seconds: each birth takes the interval off the
  // accumulator.
  int roomBirthsDuring(HomeLayer* layer, int s) {
    int births = 0;
    for (int i = 0; i < s * 60; ++i) {
      float before = layer->getBirthAccumulator();
      frames(1);
      if (layer->getBirthAccumulator() < before) ++births;
    }
    return births;
  }
  void tapCat(HomeLayer* layer) {
    Cat* cat = layer->getCurrentCat();
    ASSERT_NE(cat, nullptr);
    engine::Rect box = cat->visibleBox();
    tap(cat->getParent()->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMidY())));
  }
};

TEST_F(SessionTest, GateTapsBreedCreaturesAndCountTaps) {
  HomeLayer* layer = startPlayfield();
  scrollToRoom(layer);
  unsigned long long before = game()->getNumberOfMouse();
  for (int i = 0; i < 5; ++i) {
    tap(centreOf(layer->getGate()));
    frames(2);
  }
  EXPECT_EQ(game()->getTapCount(), 5u);
  EXPECT_EQ(game()->getNumberOfMouse() - before, 5u * game()->getGateInfo(0)->getIncreasePerTap());
  EXPECT_EQ(layer->getGateManager()->getLivingMouseCount(), 5);
  EXPECT_EQ(sounds.taps(), 5);
}

// A gate creature appears, walks out of the room and only then goes back to
// the pool: where each was last seen alive lies beyond the cage's sides.
TEST_F(SessionTest, GateCreaturesLeaveTheCageBeforeTheyAreRemoved) {
  HomeLayer* layer = startPlayfield();
  scrollToRoom(layer);
  MouseManager* gate = layer->getGateManager();
  std::vector<Mouse*> born;
  for (int i = 0; i < 5; ++i) {
    tap(centreOf(layer->getGate()));
    frames(2);
    born.push_back(gate->getNewestMouse());
    ASSERT_NE(born.back(), nullptr);
  }
  std::vector<float> lastAliveX(born.size());
  for (int f = 0; f < 600 && gate->getFreeMouseCount() < 5; ++f) {
    for (size_t i = 0; i < born.size(); ++i) {
      if (born[i]->isLiving()) lastAliveX[i] = born[i]->getPositionX();
    }
    frames(1);
  }
  EXPECT_EQ(gate->getLivingMouseCount(), 0);
  ASSERT_EQ(gate->getFreeMouseCount(), 5);
  const engine::Rect& cage = gate->getCage();
  for (size_t i = 0; i < born.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(lastAliveX[i] < cage.getMinX() || lastAliveX[i] > cage.getMaxX())
        << "last seen at x = " << lastAliveX[i] << ", cage " << cage.getMinX() << " to " << cage.getMaxX();
  }
}

// Taps on the hole count from step 2 on, while its pop-up waits: a player
// past 15 taps by then clears step 3 with the next tap.
TEST_F(SessionTest, StepThreeClearsWhenStepTwoAlreadyCountedMoreThanFifteenTaps) {
  user()->setTutorialStep(2);
  HomeLayer* layer = startPlayfield();
  scrollToRoom(layer);
  frames(1);
  for (int i = 0; i < 20; ++i) {
    tap(centreOf(layer->getGate()));
    frames(1);
  }
  ASSERT_EQ(game()->getTapCount(), 20u);
  seconds(3);
  ASSERT_EQ(closePopup(), 2);
  ASSERT_EQ(tutorialStepNow(), 3);
  frames(1);
  tap(centreOf(layer->getGate()));
  EXPECT_EQ(tutorialStepNow(), 4);
  EXPECT_EQ(layer->getTutorialArrow(), nullptr);
}

TEST_F(SessionTest, BoughtFacilitiesRaiseTheAutomaticBirths) {
  writeConfig(quickBirthConfig());
  HomeLayer* layer = startPlayfield();
  EXPECT_EQ(roomBirthsDuring(layer, 6), 0) << "no facility, no births";
  buyFacility(layer, 0);
  EXPECT_EQ(layer->getFacilityArea(0)->getChildByTag(HomeLayer::kUnitTagBase) != nullptr, true);
  int slow = roomBirthsDuring(layer, 10);
  buyFacility(layer, 1);
  int fast = roomBirthsDuring(layer, 10);
  EXPECT_GE(slow, 4);
  EXPECT_LE(slow, 5);
  EXPECT_GE(fast, 9);
  EXPECT_LE(fast, 12);  // with what was left of the 2 s interval
  // The floor's labels: name and count, rate per second.
  FacilityInfo* second = game()->getFacilityInfo(1);
  std::string rate;
  TextUtil::seperateByCommaF(rate, second->getTotalMps(), 1);
  EXPECT_EQ(layer->getRateLabel(1)->getString(), rate + " /秒");
  EXPECT_EQ(layer->getNameLabel(1)->getString(), second->getName() + " : 1");
  // The first unit lifts the mist of its floor.
  seconds(5);
  EXPECT_EQ(layer->getNoiseBatch()->getChildByTag(0), nullptr);
  EXPECT_NE(layer->getNoiseBatch()->getChildByTag(2), nullptr);
}

TEST_F(SessionTest, CatVisitEatsAndATapDrivesItAwayWithTheBonus) {
  user()->setFacilityCount(0, 1);
  user()->setBonusMouse(1000);
  HomeLayer* layer = startPlayfield();
  scrollToRoom(layer);
  ASSERT_GT(layer->getRoomManager()->getLivingMouseCount(), 0);
  game()->getCatInfo()->setLiveVisit(CatSchedule{now() + 1, 0}, 0);
  seconds(2);
  ASSERT_NE(layer->getCurrentCat(), nullptr) << "the cat arrived";
  seconds(10);  // the first eat event comes 10 s after the arrival
  seconds(2);   // the meal
  EXPECT_GE(game()->getNumberOfMouseEatenByCat(), 1u);
  EXPECT_GE(sounds.catEats(), 1);
  unsigned long long beforeTap = game()->getNumberOfMouse();
  tapCat(layer);
  EXPECT_EQ(sounds.catPlays(), 1);
  seconds(3);  // plays for 2 s, then goes with the bonus
  EXPECT_EQ(layer->getCurrentCat(), nullptr);
  EXPECT_EQ(user()->getCatTapCount(), 1u);
  EXPECT_GT(game()->getNumberOfMouse(), beforeTap);
}

TEST_F(SessionTest, TutorialAdvancesFromStepOne) {
  writeConfig(quickBirthConfig());
  user()->setTutorialStep(1);
  HomeLayer* layer = startPlayfield();
  scrollToRoom(layer);
  frames(1);
  ASSERT_NE(layer->getStepOneTarget(), nullptr);
  EXPECT_FALSE(layer->getGate()->getEnable());
  tap(centreOf(layer->getGate()) + engine::Vec2(250.f, -150.f));  // beside the picture
  frames(90);
  EXPECT_EQ(cameraTransitions, 0);
  tap(centreOf(layer->getStepOneTarget()));
  frames(50);
  EXPECT_EQ(cameraTransitions, 0) << "shake and fade take 1 s";
  frames(20);
  EXPECT_EQ(cameraTransitions, 1);

  // The capture scene ends step 1; the next main scene builds a new playfield.
  game()->getTutorialInfo()->nextStep();
  director()->end();
  layer = startPlayfield();
  scrollToRoom(layer);
  seconds(1);
  EXPECT_EQ(openPopup(), nullptr) << "the step-2 pop-up waits 2 s";
  seconds(2);
  ASSERT_EQ(closePopup(), 2);
  EXPECT_EQ(tutorialStepNow(), 3);
  for (int i = 0; i < 15; ++i) {
    EXPECT_EQ(tutorialStepNow(), 3) << "step 3 ends at 15 taps";
    frames(1);
    tap(centreOf(layer->getGate()));
  }
  EXPECT_EQ(tutorialStepNow(), 4);
  frames(1);
  ASSERT_EQ(closePopup(), 4) << "at once";
  EXPECT_EQ(tutorialStepNow(), 5);
  buyFacility(layer, 0);
  EXPECT_EQ(tutorialStepNow(), 6);
  seconds(3);  // an automatic birth clears step 6
  EXPECT_EQ(tutorialStepNow(), 7);
  seconds(3);
  ASSERT_EQ(closePopup(), 7);
  EXPECT_EQ(tutorialStepNow(), 8);
  ASSERT_NE(layer->getCurrentCat(), nullptr) << "the scripted cat comes in at once";
  unsigned long long eatenBefore = game()->getNumberOfMouseEatenByCat();
  seconds(7);
  EXPECT_EQ(tutorialStepNow(), 9);
  EXPECT_GT(game()->getNumberOfMouseEatenByCat(), eatenBefore);
  seconds(3);
  ASSERT_EQ(closePopup(), 9);
  frames(1);
  EXPECT_EQ(tutorialStepNow(), 10);
  ASSERT_NE(layer->getTutorialArrow(), nullptr);
  tapCat(layer);
  EXPECT_EQ(tutorialStepNow(), 11);
}

// Without a capture scene to go to, the step-1 tap leaves the tutorial on
// step 1 and the playfield on the stage: the registration is not done.
TEST_F(SessionTest, StepOneWithoutACaptureSceneKeepsTheStep) {
  HomeLayer::setCameraSceneFactory(nullptr);
  user()->setTutorialStep(1);
  HomeLayer* layer = startPlayfield();
  scrollToRoom(layer);
  frames(1);
  ASSERT_NE(layer->getStepOneTarget(), nullptr);
  engine::Scene* before = director()->getRunningScene();
  tap(centreOf(layer->getStepOneTarget()));
  frames(75);
  EXPECT_EQ(tutorialStepNow(), 1);
  EXPECT_EQ(director()->getRunningScene(), before);
}

}  // namespace
}  // namespace playfield_test
