// The faults mended on the playfield: the visit listener outliving the
// playfield, creatures killed twice, a floor narrower than its unit, a
// creature left frozen by a meal that did not happen, taps on what cannot
// be seen, and a pop-up over another dialog.
#include "game/ui/facility_purchase_dialog.h"
#include "platform/engine/scroll_view.h"
#include "tests/game/scenes/playfield_fixture.h"

namespace playfield_test {
namespace {

class FaultTest : public PlayfieldTest {
 protected:
  // A cat shown in the room (a visit under way) with creatures to eat.
  HomeLayer* playfieldWithCat() {
    user()->setFacilityCount(0, 1);
    user()->setBonusMouse(1000);
    HomeLayer* layer = startPlayfield();
    layer->setPositionY(director()->getVisibleSize().height - layer->getContentSize().height);
    game()->getCatInfo()->setLiveVisit(CatSchedule{now() + 1, 0}, 0);
    seconds(2);
    EXPECT_NE(layer->getCurrentCat(), nullptr);
    return layer;
  }
  static void sendVisitEvent(HomeLayer* layer, int type) {
    CatEvent event;
    event.type = type;
    layer->cbCatEvent(&event);
  }
  void tapCat(HomeLayer* layer) {
    Cat* cat = layer->getCurrentCat();
    engine::Rect box = cat->visibleBox();
    tap(cat->getParent()->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMidY())));
  }
  // Whether a creature stays in place for the next s seconds.
  bool staysStill(Mouse* m, int s) {
    engine::Vec2 start = m->getPosition();
    for (int i = 0; i < s * 60; ++i) {
      frames(1);
      if (m->getPosition() != start) return false;
    }
    return true;
  }
};

TEST_F(FaultTest, AGonePlayfieldNoLongerHearsVisitEvents) {
  CatInfo* cats = game()->getCatInfo();
  {
    HomeLayer* first = startPlayfield();
    EXPECT_EQ(cats->getEventListenerTarget(), first);
    director()->end();
    engine::AutoreleasePool::getInstance()->clear();
  }
  EXPECT_EQ(cats->getEventListenerTarget(), nullptr);
  // A visit during the capture scene or the prologue reaches nobody.
  user()->setFacilityCount(0, 1);
  cats->setLiveVisit(CatSchedule{now(), 0}, 0);
  game()->elapse(kFrame);

  // A newer playfield keeps its registration when an older one goes.
  engine::RefPtr<HomeLayer> older(HomeLayer::create());
  HomeLayer* newer = startPlayfield();
  older.reset();
  EXPECT_EQ(cats->getEventListenerTarget(), newer);
}

TEST_F(FaultTest, ACreatureDiesAtMostOnceAndAMissingOneIsSkipped) {
  ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("character.plist"));
  engine::Node* parent = engine::Node::create();
  MouseManager pool(parent, engine::Rect(0, 0, 100, 100), 2, 1.f, false);
  Mouse* a = pool.boreMouse(engine::Vec2(50, 50));
  Mouse* b = pool.boreMouse(engine::Vec2(60, 50));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(pool.boreMouse(engine::Vec2(50, 50)), nullptr) << "full";
  pool.killMouse(nullptr);
  pool.killMouse(a);
  pool.killMouse(a);  // the cat's "ate" after the automatic birth took it
  EXPECT_EQ(pool.getLivingMouseCount(), 1);
  EXPECT_EQ(pool.getDyingMouseCount(), 1);
  engine::Scene* scene = engine::Scene::create();
  scene->addChild(parent);
  director()->runWithScene(scene);
  frames(40);
  EXPECT_EQ(pool.getFreeMouseCount(), 1);
  Mouse* reborn = pool.boreMouse(engine::Vec2(50, 50));
  EXPECT_EQ(reborn, a);
  EXPECT_EQ(reborn->getTag(), MouseManager::kFirstTag) << "keeps its tag";
  pool.killMouse(a);
  pool.killMouse(a);
  frames(40);
  EXPECT_EQ(pool.getFreeMouseCount(), 1);
  EXPECT_EQ(pool.getLivingMouseCount(), 1);
}

TEST_F(FaultTest, TheMealTargetTakenByAnAutomaticBirthIsNotKilledAgain) {
  HomeLayer* layer = playfieldWithCat();
  MouseManager* room = layer->getRoomManager();
  // One creature left: it is the meal.
  while (room->getLivingMouseCount() > 1) room->killMouse(room->getOldestMouse());
  seconds(1);
  Mouse* meal = room->getOldestMouse();
  ASSERT_NE(meal, nullptr);
  sendVisitEvent(layer, CatEvent::kEat);
  ASSERT_EQ(layer->getCurrentCat()->getState(), Cat::kEat);
  // The room is full at this moment: the automatic birth removes the
  // newest creature, the frozen meal, and others are born.
  room->killMouse(room->getNewestMouse());
  // Born high in the middle of the room, so no walk of the next 2 s takes
  // it to the bottom edge, where creatures fall.
  const engine::Rect& cage = room->getCage();
  Mouse* other = room->boreMouse(engine::Vec2(cage.getMidX(), cage.getMaxY() - 10.f));
  ASSERT_NE(other, nullptr);
  ASSERT_NE(other, meal);
  seconds(2);  // the bite's "ate" event names the meal again
  EXPECT_GE(sounds.catEats(), 1);
  EXPECT_TRUE(room->isLiving(other)) << "only the meal died";
  EXPECT_FALSE(room->isLiving(meal));
  EXPECT_EQ(room->getDyingMouseCount(), 0);
  EXPECT_EQ(room->getLivingMouseCount() + room->getFreeMouseCount(), room->getMadeCount()) << "each creature in one list, once";
}

TEST_F(FaultTest, AUnitWiderThanTheFloorMakesOneRow) {
  user()->setFacilityCount(3, 1);
  HomeLayer* layer = startPlayfield();
  frames(2);
  MouseManager* floor = layer->getFacilityManager(3);
  int max = game()->getFacilityInfo(3)->getMouseMax();
  ASSERT_LT(floor->getLivingMouseCount(), max) << "one unit of a row of several";
  engine::Node* unit = layer->getFacilityArea(3)->getChildByTag(HomeLayer::kUnitTagBase);
  ASSERT_NE(unit, nullptr);
  unit->setContentSize(engine::Size(2000.f, unit->getContentSize().height));
  frames(2);
  EXPECT_EQ(floor->getLivingMouseCount(), max) << "a row of one unit";
}

// Every creature count at the top of its range, with the most units a
// facility sells: the floor fills to the facility's own maximum and no
// further, and the room's pool stays the room's maximum and its extra.
TEST_F(FaultTest, FloorsAndRoomStopAtTheirMaximaAtTheTopOfTheRanges) {
  writeConfig(state_test::editedFixture([](picojson::object& r) {
    r["mouse_max"] = picojson::value(300.0);
    for (auto& f : r["facilities"].get<picojson::array>()) {
      f.get<picojson::object>()["mouse_max"] = picojson::value(100.0);
      f.get<picojson::object>()["init_mouse_view"] = picojson::value(300.0);
      f.get<picojson::object>()["max"] = picojson::value(200.0);
    }
  }));
  ASSERT_FALSE(init()->hasError()) << init()->errorMessage();
  user()->setFacilityCount(3, 200);
  HomeLayer* layer = startPlayfield();
  frames(3);
  EXPECT_EQ(layer->getFacilityManager(3)->getLivingMouseCount(), 100);
  EXPECT_EQ(layer->getFacilityManager(3)->getMadeCount(), 100);
  EXPECT_EQ(layer->getRoomManager()->getMax(), 300 + 10);
}

TEST_F(FaultTest, AMealRefusedWhilePlayingLeavesNoCreatureFrozen) {
  HomeLayer* layer = playfieldWithCat();
  Cat* cat = layer->getCurrentCat();
  cat->play();
  sendVisitEvent(layer, CatEvent::kEat);
  EXPECT_EQ(game()->getNumberOfMouseEatenByCat(), 0u);
  // Every creature of the room walks again within a few seconds.
  std::vector<Mouse*> mice;
  for (engine::Node* child : layer->getRoomNode()->getChildren()) {
    if (auto* m = dynamic_cast<Mouse*>(child); m && layer->getRoomManager()->isLiving(m)) mice.push_back(m);
  }
  ASSERT_FALSE(mice.empty());
  for (Mouse* m : mice) EXPECT_FALSE(staysStill(m, 5)) << "creature " << m->getTag() << " stays frozen";
}

TEST_F(FaultTest, ATapMidMealUnfreezesTheCreature) {
  HomeLayer* layer = playfieldWithCat();
  MouseManager* room = layer->getRoomManager();
  Cat* cat = layer->getCurrentCat();
  std::vector<Mouse*> before;
  for (engine::Node* child : layer->getRoomNode()->getChildren()) {
    if (auto* m = dynamic_cast<Mouse*>(child); m && room->isLiving(m)) before.push_back(m);
  }
  sendVisitEvent(layer, CatEvent::kEat);
  ASSERT_EQ(cat->getState(), Cat::kEat);
  frames(5);  // before the bite at 0.3 s
  tapCat(layer);
  EXPECT_EQ(cat->getState(), Cat::kPlay);
  seconds(3);
  EXPECT_EQ(game()->getNumberOfMouseEatenByCat(), 0u) << "nothing was eaten";
  for (Mouse* m : before) {
    if (room->isLiving(m)) {
      EXPECT_FALSE(staysStill(m, 5)) << "creature " << m->getTag() << " stays frozen";
    }
  }
}

// A touch on the cat that the system cancels (a call comes in, the screen
// turns) stops neither the cat nor its meal for good.
TEST_F(FaultTest, ACancelledTouchOnTheCatLeavesNeitherCatNorMealFrozen) {
  HomeLayer* layer = playfieldWithCat();
  MouseManager* room = layer->getRoomManager();
  Cat* cat = layer->getCurrentCat();
  sendVisitEvent(layer, CatEvent::kEat);
  ASSERT_EQ(cat->getState(), Cat::kEat);
  Mouse* meal = nullptr;
  for (engine::Node* child : layer->getRoomNode()->getChildren()) {
    auto* m = dynamic_cast<Mouse*>(child);
    if (!m || !room->isLiving(m)) continue;
    auto* chain = dynamic_cast<engine::FiniteTimeAction*>(m->getActionByTag(Mouse::kBehaviourTag));
    if (chain && chain->getDuration() > 1000.f) meal = m;  // freeze() waits an hour
  }
  ASSERT_NE(meal, nullptr) << "the meal is frozen";
  frames(5);  // before the bite at 0.3 s
  engine::Rect box = cat->visibleBox();
  engine::Vec2 at = cat->getParent()->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMidY()));
  float height = director()->getVisibleSize().height;
  director()->handleTouch(engine::TouchPhase::Began, 1, at.x, height - at.y);
  frames(2);
  director()->handleTouch(engine::TouchPhase::Cancelled, 1, at.x, height - at.y);
  EXPECT_FLOAT_EQ(cat->getScale(), 1.f);
  EXPECT_EQ(sounds.catPlays(), 0) << "a cancelled touch is no tap";
  engine::Vec2 catAt = cat->getPosition();
  seconds(4);
  EXPECT_NE(cat->getPosition(), catAt) << "the cat walks on";
  EXPECT_EQ(game()->getNumberOfMouseEatenByCat(), 0u) << "the stopped meal was not eaten";
  ASSERT_TRUE(room->isLiving(meal));
  EXPECT_FALSE(staysStill(meal, 5)) << "the meal walks again";
}

TEST_F(FaultTest, GateAndCatTakeOnlyTapsTheyCanBeSeenUnder) {
  HomeLayer* layer = playfieldWithCat();
  engine::Vec2 gate = centreOf(layer->getGate());
  // Hidden behind another tab.
  layer->setVisible(false);
  tap(gate);
  tapCat(layer);
  frames(2);
  EXPECT_EQ(game()->getTapCount(), 0u);
  EXPECT_EQ(sounds.catPlays(), 0);
  layer->setVisible(true);
  // Scrolled under the header: the window of the tab ends below the gate
  // and the cat.
  layer->setVisibleWindow(engine::Rect(0, 0, 640, 100));
  tap(gate);
  tapCat(layer);
  frames(2);
  EXPECT_EQ(game()->getTapCount(), 0u);
  EXPECT_EQ(sounds.catPlays(), 0);
  layer->setVisibleWindow(engine::Rect(0, 0, 640, 960));
  tap(gate);
  frames(2);
  EXPECT_EQ(game()->getTapCount(), 1u);
  tapCat(layer);
  EXPECT_EQ(sounds.catPlays(), 1);
}

TEST_F(FaultTest, InAScrollViewTheGateTakesTapsOnlyInsideItsWindow) {
  engine::Scene* scene = engine::Scene::create();
  engine::ScrollView* view = engine::ScrollView::create(engine::Size(640, 400));
  view->setPosition(0, 100);
  HomeLayer* layer = HomeLayer::create();
  view->addChild(layer);
  view->setContentSize(layer->getContentSize());
  scene->addChild(view);
  director()->runWithScene(scene);
  frames(1);
  view->setContentOffset(engine::Vec2(0, 0), false);
  frames(1);
  const float gateY = centreOf(layer->getGate()).y;
  // Scrolled so that the gate is on the screen above the window (where the
  // header is).
  view->setContentOffset(engine::Vec2(0, 700 - gateY), false);
  frames(1);
  tap(centreOf(layer->getGate()));
  frames(1);
  EXPECT_EQ(game()->getTapCount(), 0u);
  // Scrolled so that it is inside the window.
  view->setContentOffset(engine::Vec2(0, 300 - gateY), false);
  frames(1);
  tap(centreOf(layer->getGate()));
  frames(1);
  EXPECT_EQ(game()->getTapCount(), 1u);
}

TEST_F(FaultTest, ATutorialPopupWaitsForTheOpenDialogToClose) {
  user()->setTutorialStep(2);
  HomeLayer* layer = startPlayfield();
  FacilityPurchaseDialog* dialog = FacilityPurchaseDialog::createWithItemId(0);
  ASSERT_NE(dialog, nullptr);
  dialog->show(layer);
  seconds(4);
  EXPECT_EQ(openPopup(), nullptr);
  EXPECT_NE(layer->getPopupTime(), 0);
  dialog->close();
  frames(2);
  EXPECT_NE(openPopup(), nullptr);
  EXPECT_EQ(layer->getPopupTime(), 0);
  // One back key closes the pop-up alone.
  director()->handleBackKey();
  frames(1);
  EXPECT_EQ(openPopup(), nullptr);
  EXPECT_EQ(tutorialStepNow(), 3);
}

}  // namespace
}  // namespace playfield_test
