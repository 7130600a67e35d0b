// The creatures, the cat and the gate on their own: the random walk, the
// pool rules, the cat's meal and taps, and the gate's levels and taps.
#include "game/scenes/cat_sprite.h"
#include "game/scenes/gate_sprite.h"
#include "game/scenes/mouse_manager.h"
#include "game/state/text_util.h"
#include "platform/engine/notification_center.h"
#include "tests/game/scenes/playfield_fixture.h"

namespace playfield_test {
namespace {

// Exercises creatures, cat and gate first as separate objects in an empty running scene, then
// through taps on a whole home layer. The fixture loads the character sprite frames before it
// makes the scene and runs one frame of zero length, so the scene is current when a test adds
// nodes. Behaviour that takes time is advanced by counted frames, and randomness is either checked
// as a range over many steps or pinned with a forced draw. The last tests start the playfield
// itself and scroll its layer before tapping the gate.
class CreaturesTest : public PlayfieldTest {
 protected:
  void SetUp() override {
    PlayfieldTest::SetUp();
    ASSERT_TRUE(engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("character.plist"));
    scene_ = engine::Scene::create();
    director()->runWithScene(scene_);
    director()->mainLoop(0.f);
  }
  engine::Scene* scene_ = nullptr;
};

TEST_F(CreaturesTest, RandomStepsStayInTheCageAndLeanByTheWeight) {
  struct Case {
    float weight;
    RandomMoveObject::Direction direction;
    int wantLeft;  // -1 any, 1 every step left, 0 every step right
  };
  // A weight of 1 sends each step left and 0 sends each step right, but only while both directions
  // are allowed: the third case keeps weight 1 and still goes right, because kRight overrides the
  // weight.
  const Case cases[] = {{1.f, RandomMoveObject::kBoth, 1},
                        {0.f, RandomMoveObject::kBoth, 0},
                        {1.f, RandomMoveObject::kRight, 0},
                        {0.5f, RandomMoveObject::kBoth, -1}};
  engine::Rect cage(0, 0, 200, 100);
  for (const Case& c : cases) {
    RandomMoveObject walker;
    walker.setCage(&cage);
    walker.setMoveLeftWeight(c.weight);
    walker.setDirection(c.direction);
    engine::Vec2 from(100, 50);
    // Many steps from the same start make a rare step out of the cage likely to show; the walker
    // does not advance, so the bounds checked stay those around (100, 50).
    for (int i = 0; i < 500; ++i) {
      engine::Vec2 to = walker.getNextPoint(from, 80.f);
      EXPECT_TRUE(cage.containsPoint(to)) << to.x << ", " << to.y;
      if (c.wantLeft == 1) {
        EXPECT_LE(to.x, from.x);
      } else if (c.wantLeft == 0) {
        EXPECT_GE(to.x, from.x);
      }
    }
  }
}

// The creatures' random values come from the game's random source: a test
// that fixes the draw fixes a wait's length and the walk's side.
TEST_F(CreaturesTest, AFixedDrawFixesWaitsAndWalks) {
  MouseManager pool(scene_, engine::Rect(0, 0, 640, 210), 3, 1.f, false);
  Mouse* m = pool.boreMouse(engine::Vec2(320, 100));
  ASSERT_NE(m, nullptr);
  // A wait is 1 s plus a fraction of the draw. The draw 1L << 30 is half of 2^31, which matches
  // the extra 0.5 s expected, and a draw of 0 adds nothing.
  const struct {
    long draw;
    float waitSeconds;
  } cases[] = {{0, 1.f}, {1L << 30, 1.5f}};
  for (const auto& c : cases) {
    srand48(99);  // the C generator's state must not matter
    forceDraw(c.draw);
    m->wait();
    // The wait's length is read from the tagged action itself, so no frames need to pass.
    auto* chain = dynamic_cast<engine::FiniteTimeAction*>(m->getActionByTag(Mouse::kBehaviourTag));
    ASSERT_NE(chain, nullptr);
    EXPECT_FLOAT_EQ(chain->getDuration(), c.waitSeconds) << "draw " << c.draw;
  }
  forceDraw(0);  // step 40 at angle 0, turned left by r = 0 < weight 0.5, in 0.8 s
  m->setPosition(320, 100);
  m->walk();
  frames(60);  // the walk and part of the 1 s wait after it
  // The step of 40 to the left gives 320 - 40 = 280, and angle 0 leaves y at 100.
  EXPECT_FLOAT_EQ(m->getPositionX(), 280.f);
  EXPECT_FLOAT_EQ(m->getPositionY(), 100.f);
}

TEST_F(CreaturesTest, FullPoolRefusesAndReusesWithTheOldTag) {
  MouseManager pool(scene_, engine::Rect(0, 0, 640, 210), 3, 1.f, false);
  std::vector<Mouse*> born;
  // Three births fill the capacity of 3 and take the tags kFirstTag to kFirstTag + 2 in order.
  for (int i = 0; i < 3; ++i) born.push_back(pool.boreMouse(engine::Vec2(100.f * i, 50)));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(born[i]->getTag(), MouseManager::kFirstTag + i);
  pool.killMouse(born[1]);
  EXPECT_EQ(pool.boreMouse(engine::Vec2(10, 10)), nullptr) << "dying creatures still count";
  // The place comes free only when the death has run its course, so frames must pass before the
  // next birth can succeed.
  frames(40);
  Mouse* again = pool.boreMouse(engine::Vec2(10, 10));
  // The pool hands back the same object with its old tag, so a pointer to a dead creature may
  // later refer to a living one.
  EXPECT_EQ(again, born[1]);
  EXPECT_EQ(again->getTag(), MouseManager::kFirstTag + 1);
  EXPECT_TRUE(again->isVisible());
}

TEST_F(CreaturesTest, CreaturesAtTheBottomFallExceptEveryFourthTag) {
  MouseManager pool(scene_, engine::Rect(0, 0, 640, 210), 8, 1.f, false);
  // All stand at y 0, where the fall applies, and x grows by 50: tag 10000 is at x 0 and tag 10004
  // at x 200.
  for (int i = 0; i < 8; ++i) pool.boreMouse(engine::Vec2(50.f * i, 0.f));
  pool.fallLowerMouse();
  EXPECT_EQ(pool.getLivingMouseCount(), 2);  // tags 10000 and 10004
  EXPECT_EQ(pool.getOldestMouse()->getTag(), MouseManager::kFirstTag);
  // This rectangle spans x 100 to 500, so of the two left over it keeps the one at 200 and drops
  // the one at 0.
  engine::Rect inner(100, 0, 400, 210);
  pool.killMouseOutsideRect(&inner);
  EXPECT_EQ(pool.getLivingMouseCount(), 1) << "10000 stood at x 0";
}

TEST_F(CreaturesTest, UndisturbedCreaturesWalkAndWaitInsideTheirCage) {
  engine::Rect cage(0, 0, 300, 100);
  MouseManager pool(scene_, cage, 4, 1.f, false);
  for (int i = 0; i < 4; ++i) pool.boreMouseSomewhere()->appear(Mouse::kAppearStand);
  bool walked = false;
  // The position is checked after each single frame, since a creature could leave the cage and be
  // back by the end of a longer run.
  for (int f = 0; f < 600; ++f) {
    frames(1);
    for (engine::Node* child : scene_->getChildren()) {
      // The cast is unchecked and relies on the scene holding nothing but creatures from this
      // pool.
      auto* m = static_cast<Mouse*>(child);
      walked |= m->getState() == Mouse::kWalk;
      EXPECT_TRUE(cage.containsPoint(m->getPosition()));
    }
  }
  EXPECT_TRUE(walked);
}

TEST_F(CreaturesTest, CatEatsAtLeastOneAndNothingWithoutCreatures) {
  struct Case {
    unsigned long long creatures;
    int level;
    unsigned long long eaten;
  };
  // Eat rates of the fixture: 0.01, 0.02, 0.04, 0.06, 0.08, 0.1.
  const Case cases[] = {{0, 0, 0}, {10, 0, 1}, {99, 0, 1}, {1000, 3, 60}, {999, 5, 99}};
  for (const Case& c : cases) {
    user()->setBonusMouse(c.creatures);
    Cat* cat = Cat::createWithLevel(c.level);
    ASSERT_NE(cat, nullptr);
    EXPECT_EQ(cat->eat(nullptr), c.eaten) << c.creatures << " creatures, level " << c.level;
  }
  // Levels run from 0 to 5, one for each eat rate; outside that range no cat is made, so callers
  // must check for null.
  EXPECT_EQ(Cat::createWithLevel(6), nullptr);
  EXPECT_EQ(Cat::createWithLevel(-1), nullptr);
}

TEST_F(CreaturesTest, CatTapsAreRefusedWhileGoingOutPlayingOrInTheScriptedMeal) {
  engine::Rect cage(-40, 0, 720, 210);
  // The test holds its own reference because the cat leaves the scene at the end, and its parent
  // is still read after that.
  engine::RefPtr<Cat> cat(Cat::createWithLevel(0));
  cat->setCage(&cage);
  int taps = 0;
  // The comparison adds 1 for a tap and 0 for other cat events, so only taps are counted.
  cat->setCatEventListener([&taps](CatActionEvent* e) { taps += e->getEventType() == CatActionEvent::kTapped; });
  cat->setPosition(320, 0);
  cat->appear(scene_);
  frames(1);
  ASSERT_EQ(cat->getParent(), scene_);
  auto tapCat = [&] {
    // The box is taken afresh at each tap, since the cat's picture may have moved or changed size
    // since the last one.
    engine::Rect box = cat->visibleBox();
    tap(engine::Vec2(box.getMidX(), box.getMidY()));
  };
  // Steps 8 and 9 are the scripted meal, during which taps are ignored; step 10 is the first after
  // it that lets them through.
  for (int step : {8, 9}) {
    user()->setTutorialStep(step);
    tapCat();
  }
  EXPECT_EQ(taps, 0);
  user()->setTutorialStep(10);
  tapCat();
  EXPECT_EQ(taps, 1);
  cat->play();
  tapCat();
  EXPECT_EQ(taps, 1) << "playing";
  cat->goOut();
  tapCat();
  EXPECT_EQ(taps, 1) << "going out";
  // Going out is a timed action, and the cat is detached from the scene only when it has ended.
  frames(70);
  EXPECT_EQ(cat->getParent(), nullptr) << "gone after its fade";
}

TEST_F(CreaturesTest, GateLevelsPlaceTheGateAndItsBirthPoint) {
  Gate* gate = Gate::create();
  ASSERT_NE(gate, nullptr);
  // The room starts at y 1000, so the expected gate stands 300 above its bottom at most levels,
  // 330 at level 3 and 320 at level 4. Its x of 320 is the middle of the 640 wide room.
  gate->setRoomRect(engine::Rect(0, 1000, 640, 500));
  gate->setHorizon(370);
  struct Case {
    int level;
    engine::Vec2 birth;
    float gateY;
    float scale;
  };
  const Case cases[] = {{0, {320, 270}, 1300, 0.7f}, {1, {320, 340}, 1300, 0.7f}, {2, {325, 250}, 1300, 0.7f},
                        {3, {320, 280}, 1330, 0.8f}, {4, {320, 270}, 1320, 0.85f}, {5, {320, 265}, 1300, 0.7f}};
  for (const Case& c : cases) {
    gate->setLevel(c.level);
    ASSERT_NE(gate->getMainSprite(), nullptr) << c.level;
    EXPECT_EQ(gate->getBirthPoint(), c.birth) << c.level;
    EXPECT_EQ(gate->getPosition(), engine::Vec2(320, c.gateY)) << c.level;
    EXPECT_FLOAT_EQ(gate->getScale(), c.scale) << c.level;
  }
  // Comparing the pointer shows that setting the current level again does not even rebuild the
  // sprite.
  engine::Sprite* shown = gate->getMainSprite();
  gate->setLevel(5);
  EXPECT_EQ(gate->getMainSprite(), shown) << "the same level changes nothing";
  // A level past the last one is ignored and the gate stays at 5.
  gate->setLevel(6);
  EXPECT_EQ(gate->getLevel(), 5);
}

TEST_F(CreaturesTest, AComposedGateSheetReplacesThePackagedOne) {
  // The composed pair for level 3, written as the picture composition does.
  std::string packaged = std::string(std::getenv("QD_BINARY_DIR")) + "/packaged/";
  std::string plist, png;
  ASSERT_TRUE(engine::FileUtils::getInstance()->readFile(packaged + "gate3.plist", &plist));
  ASSERT_TRUE(engine::FileUtils::getInstance()->readFile(packaged + "gate3.png", &png));
  // The sheet names its own texture file, so the copied plist must point to the composed picture
  // or it would still load the packaged one.
  TextUtil::replace(plist, "<string>gate3.png</string>", "<string>compose_gate3.png</string>");
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(dir() + "compose_gate3.plist", plist));
  ASSERT_TRUE(engine::FileUtils::writeFileAtomically(dir() + "compose_gate3.png", png));
  Gate* gate = Gate::create();
  gate->setLevel(3);
  ASSERT_NE(gate->getTexture(), nullptr);
  // The texture cache returns one object per path, so equal pointers prove that the gate took the
  // picture from the writable directory.
  EXPECT_EQ(gate->getTexture(), engine::TextureCache::getInstance()->addImage(dir() + "compose_gate3.png"));
}

TEST_F(CreaturesTest, AFullGatePoolGivesNoBirthNoCountNoSound) {
  HomeLayer* layer = startPlayfield();
  // This lines the layer's top edge up with the top of the view, which puts the gate where a tap
  // can reach it. A layer 1500 high in a view of 1137 would go to y -363.
  layer->setPositionY(director()->getVisibleSize().height - layer->getContentSize().height);
  MouseManager* gatePool = layer->getGateManager();
  // Births go on until the pool returns null, so the tap that follows finds no free place.
  while (gatePool->boreMouseSomewhere()) {
  }
  int tapsBefore = sounds.taps();
  tap(centreOf(layer->getGate()));
  frames(1);
  EXPECT_EQ(game()->getTapCount(), 0u);
  EXPECT_EQ(sounds.taps(), tapsBefore);
  EXPECT_EQ(layer->getGate()->getMainSprite()->getNumberOfRunningActions() > 0, true) << "still bounces";
}

}  // namespace
}  // namespace playfield_test

namespace playfield_test {
namespace {

TEST_F(CreaturesTest, TheNextGateUnlocksOnTheTapThatReachesItsCount) {
  int unlocked = 0;
  engine::NotificationCenter::getInstance()->addObserver(this, "item_unlocked", [&unlocked] { ++unlocked; });
  HomeLayer* layer = startPlayfield();
  layer->setPositionY(director()->getVisibleSize().height - layer->getContentSize().height);
  // Four taps from 48 give 49, 50, 51 and 52. The second one reaches 50 and posts the notice, and
  // the two after it must not post it again.
  user()->setTapCount(48);  // level 1 unlocks at 50
  for (int i = 0; i < 4; ++i) {
    tap(centreOf(layer->getGate()));
    frames(1);
  }
  EXPECT_EQ(game()->getTapCount(), 52u);
  EXPECT_EQ(unlocked, 1);
  // With gate 5 bought there is no further level to unlock, so going from 1249 to 1251 posts
  // nothing.
  user()->setGatePurchased(5, true);
  user()->setTapCount(1249);
  for (int i = 0; i < 2; ++i) {
    tap(centreOf(layer->getGate()));
    frames(1);
  }
  EXPECT_EQ(unlocked, 1) << "nothing after the last level";
  // The observer refers to a local counter, so it must be gone before the test returns.
  engine::NotificationCenter::getInstance()->removeAllObservers(this);
}

}  // namespace
}  // namespace playfield_test
