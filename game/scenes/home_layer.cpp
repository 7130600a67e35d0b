/*
 * Builds the home tab from its sprite sheets and then runs it frame by frame. init() stacks the
 * floors and the room, places the first creatures, adds the gate and registers for cat visits;
 * between onEnter() and onExit() gameLogic() keeps it all moving. Gate taps bear creatures in
 * gateManager_, while timed births go to roomManager_. The visiting cat is held in currentCat_,
 * which visit events, the cat's own events, suspension and the frame logic set or clear, so it can
 * be null between any two of them. A creature chosen as a meal stays frozen until it is eaten or
 * released.
 */
#include "game/scenes/home_layer.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "game/state/game_data.h"
#include "game/state/tutorial_info.h"
#include "game/ui/sound_manager.h"
#include "game/scenes/scene_random.h"
#include "platform/android/log.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/notification_center.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"

namespace {

const char* const kGameSheet = "game.plist";
const char* const kGamePicture = "game.png";
const char* const kNoiseSheet = "noise.plist";
const char* const kNoisePicture = "noise.png";
const char* const kPopupSheet = "popup.plist";
const char* const kCharacterSheet = "character.plist";
const char* const kCharacterPicture = "character.png";
const char* const kComposedCharacterSheet = "compose_character.plist";
const char* const kComposedCharacterPicture = "compose_character.png";
const char* const kTransparent = "trans.png";
const char* const kSuspendNotification = "app_suspend";
const char* const kLogicKey = "gameLogic";

constexpr float kRoomCageHeight = 210.f;
constexpr float kRoomCageMargin = 40.f;
constexpr float kRoomRectMargin = 20.f;
constexpr int kRoomPoolExtra = 10;
constexpr float kVoiceDelay = 0.3f;
constexpr float kCatLabelLift = 100.f;

}  // namespace

HomeLayer* HomeLayer::create() {
  HomeLayer* layer = new HomeLayer();
  return engine::autoreleased(layer, layer->init());
}

HomeLayer::~HomeLayer() {
  // A visit event must never reach a playfield that is gone; a newer
  // playfield's registration is left alone.
  CatInfo* cats = GameData::getInstance()->getCatInfo();
  if (listeningToVisits_ && cats->getEventListenerTarget() == this) cats->setEventListener(nullptr, nullptr);
  engine::NotificationCenter::getInstance()->removeAllObservers(this);
  if (currentCat_) currentCat_->setCatEventListener(nullptr);
}

int HomeLayer::tutorialStep() { return GameData::getInstance()->getTutorialInfo()->getStep(); }

// The order matters: loadSheets() creates the batches that buildFloors() fills, buildFloors()
// makes the roomNode_ that buildRoom() attaches, and buildRoom() makes the roomManager_ that
// placeInitialMice() and boreCat() use.
bool HomeLayer::init() {
  if (!engine::Layer::init()) return false;
  float w = getContentSize().width;
  if (!loadSheets()) return false;
  roomCage_ = engine::Rect(-kRoomCageMargin, 0.f, w + 2.f * kRoomCageMargin, kRoomCageHeight);
  floorCage_ = engine::Rect(0.f, 0.f, w, 64.f);
  float top = buildFloors(w);
  setContentSize(engine::Size(w, top));
  for (int i = 0; i < kFacilities; ++i) buildFacility(i, w);
  buildRoom();
  placeInitialMice();
  buildGate();

  GameData* game = GameData::getInstance();
  game->getCatInfo()->setEventListener(this, &HomeLayer::cbCatEvent);
  listeningToVisits_ = true;
  if (game->getCatInfo()->catInRoom() || game->getTutorialInfo()->catInRoom()) {
    // A cat already in the room when the tab is built waits there at once; cbCatEvent() uses
    // appear() for one that arrives later.
    currentCat_ = boreCat();
    if (currentCat_) {
      currentCat_->wait();
      roomNode_->addChild(currentCat_.get());
    }
  }

  addChild(gameBatch_, 0);
  addChild(gate_, 0);
  addChild(characterBatch_, 0);
  addChild(labelNode_, 0);
  addChild(noiseBatch_, 1);
  addChild(buyMenu_, 2);

  engine::NotificationCenter::getInstance()->addObserver(this, kSuspendNotification, [this] { onSuspend(); });
  tutorialActive_ = false;
  tutorialArrow_.reset();
  popupTime_ = 0;
  return true;
}

// The composed sheet is used after step 1 if its picture exists, otherwise the packaged one.
// sheetPictures() and loadSheets() both ask here, so the picture loaded ahead matches the one
// drawn.
bool HomeLayer::usesComposedCharacters() {
  return tutorialStep() > 1 && engine::FileUtils::getInstance()->isFileExist(kComposedCharacterPicture);
}

std::vector<std::string> HomeLayer::sheetPictures() {
  return {usesComposedCharacters() ? kComposedCharacterPicture : kCharacterPicture, kGamePicture, kNoisePicture};
}

bool HomeLayer::loadSheets() {
  engine::SpriteFrameCache* frames = engine::SpriteFrameCache::getInstance();
  bool composed = usesComposedCharacters();
  const char* sheet = composed ? kComposedCharacterSheet : kCharacterSheet;
  const char* picture = composed ? kComposedCharacterPicture : kCharacterPicture;
  if (!frames->addSpriteFramesWithFile(sheet, picture)) return false;
  characterBatch_ = engine::SpriteBatchNode::create(picture);
  if (!frames->addSpriteFramesWithFile(kGameSheet) || !frames->addSpriteFramesWithFile(kPopupSheet) ||
      !frames->addSpriteFramesWithFile(kNoiseSheet)) {
    return false;
  }
  gameBatch_ = engine::SpriteBatchNode::create(kGamePicture);
  noiseBatch_ = engine::SpriteBatchNode::create(kNoisePicture);
  labelNode_ = engine::Node::create();
  buyMenu_ = ScrollMenu::create();
  if (!characterBatch_ || !gameBatch_ || !noiseBatch_ || !labelNode_ || !buyMenu_) return false;
  buyMenu_->setPosition(0.f, 0.f);
  return true;
}

// Stacks the pictures from y = 0 upwards and returns the total height. y is the top of what is
// placed so far, and floors are placed by their centres: with y = 100 and a floor 200 high, the
// floor sits at 200 and y becomes 300. A picture that can't be created adds no height.
float HomeLayer::buildFloors(float w) {
  float y = 0.f;
  if (engine::Sprite* under = engine::Sprite::createWithSpriteFrameName("bg_undertab.png")) {
    under->setAnchorPoint(engine::Vec2(0.f, 0.f));
    under->setPosition(0.f, 0.f);
    gameBatch_->addChild(under);
    y = under->getContentSize().height;
  }
  // Counts down so that floor 1 ends up directly under the room; floorSprites_ is indexed from 0.
  for (int k = kFacilities; k >= 1; --k) {
    char name[16];
    std::snprintf(name, sizeof name, "bg%02d.png", k);
    if (engine::Sprite* floor = engine::Sprite::createWithSpriteFrameName(name)) {
      float h = floor->getContentSize().height;
      floor->setPosition(w / 2.f, y + h / 2.f);
      gameBatch_->addChild(floor);
      floorSprites_[k - 1] = floor;
      y += h;
    }
    if (engine::Sprite* bar = engine::Sprite::createWithSpriteFrameName("bar.png")) {
      float h = bar->getContentSize().height;
      bar->setPosition(w / 2.f, y + h / 2.f);
      gameBatch_->addChild(bar);
      y += h;
    }
  }
  if (engine::Sprite* room = engine::Sprite::createWithSpriteFrameName("room_bg.png")) {
    float h = room->getContentSize().height;
    room->setPosition(w / 2.f, y + h / 2.f);
    gameBatch_->addChild(room);
    // The room picture is in gameBatch_, but creatures and the cat belong to characterBatch_. A
    // transparent sprite of the same size and position serves as their parent there; buildRoom()
    // attaches it.
    roomNode_ = engine::Sprite::createWithSpriteFrameName(kTransparent);
    if (roomNode_) {
      roomNode_->setContentSize(room->getContentSize());
      roomNode_->setPosition(room->getPosition());
    }
    y += h;
  }
  return y;
}

void HomeLayer::buildRoom() {
  if (!roomNode_) {
    roomNode_ = engine::Sprite::createWithSpriteFrameName(kTransparent);
    if (!roomNode_) roomNode_ = engine::Sprite::create();
  }
  characterBatch_->addChild(roomNode_);
  const engine::Size& room = roomNode_->getContentSize();
  roomRect_ = engine::Rect(-kRoomRectMargin, 0.f, room.width + kRoomRectMargin, room.height);
  birthAccumulator_ = 0.f;
  gateManager_ = std::make_unique<MouseManager>(roomNode_, roomCage_, kGatePoolSize, 1.f, true);
  // Added in 64 bits and then cut to INT_MAX, so a very large maximum can't overflow int.
  const int64_t roomMax = int64_t(GameData::getInstance()->getRoomInfo()->getMouseMax()) + kRoomPoolExtra;
  roomManager_ = std::make_unique<MouseManager>(roomNode_, roomCage_, static_cast<int>(std::min<int64_t>(roomMax, INT_MAX)),
                                                1.f, true);
}

void HomeLayer::placeInitialMice() {
  int step = tutorialStep();
  // Tutorial steps 2 to 4 start with a single creature, whatever the room's own count says. Even
  // places walk and odd ones wait, so a count of 3 gives two walkers and one waiting.
  int n = (step >= 2 && step <= 4) ? 1 : GameData::getInstance()->getRoomInfo()->getInitMouseCount();
  for (int j = 0; j < n; ++j) {
    Mouse* m = roomManager_->boreMouseSomewhere();
    if (!m) break;
    if (j % 2 == 1) {
      m->wait();
    } else {
      m->walk();
    }
  }
}

void HomeLayer::buildGate() {
  gate_ = Gate::create();
  if (!gate_) return;
  gate_->setHorizon(kHorizon);
  gate_->setRoomRect(roomNode_->boundingBox());
  gate_->setTouchListener([this](Gate* gate) { onGateClick(gate); });
  gate_->setTouchWindow(visibleWindow_);
}

// The window is kept as well as passed on, because boreCat() hands the stored one to a cat made
// later.
void HomeLayer::setVisibleWindow(const engine::Rect& window) {
  visibleWindow_ = window;
  if (gate_) gate_->setTouchWindow(window);
  if (currentCat_) currentCat_->setTouchWindow(window);
}

void HomeLayer::onEnter() {
  engine::Layer::onEnter();
  schedule([this](float dt) { gameLogic(dt); }, kLogicKey);
}

void HomeLayer::onExit() {
  unschedule(kLogicKey);
  engine::Layer::onExit();
}

void HomeLayer::setVisible(bool visible) {
  engine::Layer::setVisible(visible);
  if (!visible || !gate_) return;
  gate_->setLevel(GameData::getInstance()->getCurrentGateLevel());
  for (int i = 0; i < kFacilities; ++i) updateLabels(i);
}

// ---- per frame ----

void HomeLayer::gameLogic(float dt) {
  // Step 8 clears by the passing of time, with no event to announce it, so it is checked each
  // frame. setupTutorial() runs before delayPopup(), so a pop-up due at once can open in the same
  // frame.
  if (tutorialStep() == 8) checkTutorial();
  setupTutorial();
  delayPopup();
  gateManager_->reorderMouse();
  roomManager_->reorderMouse();
  showDueCat();
  if (currentCat_) {
    // Lower in the room means further in front: with a height of 400, y = 100 gives z = 300 and y
    // = 50 gives 350. reorderChild() is for a node's own children, hence the parent test.
    int z = static_cast<int>(roomNode_->getContentSize().height - currentCat_->getPositionY());
    if (currentCat_->getParent() == roomNode_ && currentCat_->getZOrder() != z) roomNode_->reorderChild(currentCat_.get(), z);
  }
  autoBirth(dt, moveLeftWeight());
  roomManager_->killMouseOutsideRect(&roomRect_);
  roomManager_->fallLowerMouse();
  stackFloors();
  topUpFloors();
}

// Brings back a cat that is due but has no sprite, for instance after onSuspend() dropped it. It
// waits in place, without an entrance.
void HomeLayer::showDueCat() {
  GameData* game = GameData::getInstance();
  if (currentCat_ || !(game->getCatInfo()->catInRoom() || game->getTutorialInfo()->catInRoom())) return;
  currentCat_ = boreCat();
  if (!currentCat_) return;
  currentCat_->wait();
  roomNode_->addChild(currentCat_.get());
}

// Grows with the highest facility: id 0 gives 1/12, about 0.08, and id 10 gives 1/2. Without a
// facility it is 0.5.
float HomeLayer::moveLeftWeight() const {
  FacilityInfo* highest = GameData::getInstance()->getHighestFacilityInfo();
  return highest ? 1.f / static_cast<float>(12 - highest->getId()) : 0.5f;
}

void HomeLayer::autoBirth(float dt, float a) {
  RoomInfo* room = GameData::getInstance()->getRoomInfo();
  float t = static_cast<float>(room->getAutoMouseTime());
  if (t == 0.f) return;
  birthAccumulator_ += dt;
  if (birthAccumulator_ <= t) return;
  if (roomManager_->getLivingMouseCount() >= room->getMouseMax()) {
    // killMouse skips a missing creature and one already dying.
    roomManager_->killMouse(roomManager_->getNewestMouse());
  }
  Mouse* m = boreMouse(roomManager_.get());
  if (!m) return;
  birthAccumulator_ -= t;
  // A random bit chooses between the weight and its mirror, so with a = 0.25 a creature gets
  // either 0.25 or 0.75.
  m->setMoveLeftWeight(scene_random::bit() ? a : 1.f - a);
  if (tutorialStep() == 6) checkTutorial();
}

void HomeLayer::stackFloors() {
  for (engine::Sprite* area : areaNodes_) {
    if (!area) continue;
    float h = area->getContentSize().height;
    // The loop walks a copy, because reorderChild() may change the area's own list.
    std::vector<engine::Node*> children = area->getChildren();
    for (engine::Node* child : children) {
      int z = static_cast<int>(h - child->getPositionY());
      if (child->getZOrder() != z) area->reorderChild(child, z);
    }
  }
}

// Fills a floor in proportion to its first row of units. A floor 640 wide with units 100 wide has
// 6 per row, so a maximum of 30 gives 5 creatures per unit: 4 units aim at 20, and 6 or more at
// the full 30. Floors without units or already full are skipped.
void HomeLayer::topUpFloors() {
  float w = getContentSize().width;
  GameData* game = GameData::getInstance();
  for (int i = 0; i < kFacilities; ++i) {
    MouseManager* manager = facilityManagers_[i].get();
    engine::Sprite* area = areaNodes_[i];
    if (!manager || !area) continue;
    FacilityInfo* facility = game->getFacilityInfo(i);
    int c = facility->getCount();
    int m = facility->getMouseMax();
    if (c <= 0 || manager->getLivingMouseCount() >= m) continue;
    engine::Node* firstUnit = area->getChildByTag(kUnitTagBase);
    if (!firstUnit) continue;
    float u = firstUnit->getContentSize().width;
    // A unit wider than the floor still makes one row.
    int perRow = u > 0.f ? std::max(1, static_cast<int>(w / u)) : 1;
    // At most the facility's own maximum, whatever the rounding.
    int target = std::min(m, static_cast<int>((static_cast<double>(m) / perRow) * std::min(c, perRow)));
    for (int made = manager->getLivingMouseCount(); made < target; ++made) {
      Mouse* mouse = manager->boreMouseSomewhere();
      if (!mouse) break;
      mouse->appear(Mouse::kAppearStand);
    }
  }
}

// ---- creatures ----

Mouse* HomeLayer::boreMouse(MouseManager* manager) {
  if (!manager || !gate_) return nullptr;
  Mouse* m = manager->boreMouse(gate_->getBirthPoint());
  if (!m) return nullptr;
  switch (GameData::getInstance()->getCurrentGateLevel()) {
    case 1:
    case 4:
      m->appear(Mouse::kAppearJump);
      break;
    case 5:
      m->appear(Mouse::kAppearPop);
      break;
    default:
      m->appear(Mouse::kAppearWalk);
      break;
  }
  return m;
}

// Gate creatures go through two stages: when the entrance ends they are sent out, and when that
// ends they are killed. gateManager_ is the right owner, as onGateClick() installs this listener
// on creatures it bore there.
void HomeLayer::cbMouseWentOut(Mouse* mouse) {
  if (mouse->getCompletedMarker() == Mouse::kAppear) {
    mouse->goOut();
  } else if (mouse->getCompletedMarker() == Mouse::kGoOut) {
    gateManager_->killMouse(mouse);
  }
}

void HomeLayer::onGateClick(Gate*) {
  Mouse* m = boreMouse(gateManager_.get());
  // A tap that bears no creature isn't counted and gives no label or sound.
  if (!m) return;
  m->setCompletionListener([this](Mouse* mouse) { cbMouseWentOut(mouse); });
  GameData* game = GameData::getInstance();
  game->countTap();
  showTapLabels();
  SoundManager::getInstance()->playSeTap();
  runAction(engine::Sequence::create({engine::DelayTime::create(kVoiceDelay), engine::CallFunc::create([this] { voice(); })}));
  if (GateInfo* next = game->getGateInfo(game->getCurrentGateLevel() + 1)) {
    // Equality posts the notice on the tap that reaches the number: with an unlock at 100, tap 101
    // posts nothing. It relies on countTap() having run above.
    if (static_cast<unsigned long long>(next->getUnlockTap()) == game->getTapCount()) {
      engine::NotificationCenter::getInstance()->postNotification("item_unlocked");
    }
  }
  if (tutorialStep() == 3) checkTutorial();
}

void HomeLayer::voice() {
  if (GameData::getInstance()->isVoiceEnable()) SoundManager::getInstance()->playSeVoice();
}

// ---- the cat ----

Cat* HomeLayer::boreCat() {
  // The tutorial's cat takes precedence and has level 0; otherwise the newest history entry sets
  // the level, or 0 if there is none. The cat comes back without a parent, so the caller must add
  // it to roomNode_ or call appear().
  GameData* game = GameData::getInstance();
  bool tutorialCat = game->getTutorialInfo()->catInRoom();
  if (!tutorialCat && !game->getCatInfo()->catInRoom()) return nullptr;
  int level = 0;
  if (!tutorialCat) {
    CatHistoryInfo* newest = game->getCatHistory(0);
    level = newest ? newest->getLevel() : 0;
  }
  Cat* cat = Cat::createWithLevel(level);
  if (!cat) return nullptr;
  cat->setCage(&roomManager_->getCage());
  cat->setCatEventListener([this](CatActionEvent* event) { onCatEvent(event); });
  cat->setTouchWindow(visibleWindow_);
  float offsetY = cat->getDisplayFrame() ? cat->getDisplayFrame()->getOffset().y : 0.f;
  cat->setPosition(roomNode_->getContentSize().width / 2.f, -offsetY);
  return cat;
}

// Must run while currentCat_ still points at the cat that holds the meal; once that cat is
// dropped, the frozen creature can't be fetched back through it.
void HomeLayer::releaseUnservedMeal() {
  if (currentCat_) roomManager_->releaseFrozenMouse(currentCat_->takeUnservedMeal());
}

void HomeLayer::cbCatEvent(CatEvent* event) {
  switch (event->type) {
    case CatEvent::kArrive:
      currentCat_ = boreCat();
      if (currentCat_) currentCat_->appear(roomNode_);
      break;
    case CatEvent::kEat: {
      if (GameData::getInstance()->getNumberOfMouse() == 0 || !currentCat_) break;
      Mouse* m = roomManager_->findDeliciousMouse();
      if (!m) break;
      m->freeze();
      // A cat that is playing or going out refuses the meal.
      if (currentCat_->eat(m) == 0) roomManager_->releaseFrozenMouse(m);
      break;
    }
    case CatEvent::kLeave:
      if (!currentCat_) break;
      // The meal is released before the cat is let go. currentCat_ is then emptied at once, while
      // the sprite is still going out, so the layer is ready for the next visit.
      releaseUnservedMeal();
      currentCat_->goOut();
      currentCat_.reset();
      break;
    default:
      break;
  }
}

// Turns the cat's place in the room into layer coordinates. With the room centred at y = 1000 and
// 400 high, its bottom is at 800; a cat at 50 gives 800 + 50 + 100 = 950. Callers must make sure
// currentCat_ is set.
engine::Vec2 HomeLayer::abovePointOfCat() const {
  const engine::Size& room = roomNode_->getContentSize();
  return engine::Vec2(currentCat_->getPositionX(),
                      roomNode_->getPositionY() - room.height / 2.f + currentCat_->getPositionY() + kCatLabelLift);
}

void HomeLayer::onCatEvent(CatActionEvent* event) {
  switch (event->getEventType()) {
    case CatActionEvent::kTapped:
      // A tap mid-meal stops the meal before its bite.
      releaseUnservedMeal();
      if (tutorialStep() == 10) checkTutorial();
      SoundManager::getInstance()->playSeCatPlay();
      if (currentCat_) currentCat_->play();
      break;
    case CatActionEvent::kTouchCancelled:
      releaseUnservedMeal();
      break;
    case CatActionEvent::kAte:
      SoundManager::getInstance()->playSeCatEat();
      roomManager_->killMouse(event->getTargetMouse());
      break;
    case CatActionEvent::kEatDone:
      showMouseEatenLabel(event->getAteMouse());
      break;
    case CatActionEvent::kPlayDone: {
      if (!currentCat_) break;
      unsigned long long bonus = GameData::getInstance()->tapCat();
      // The label takes its place from currentCat_, so it comes before the reset.
      showTapLabels(abovePointOfCat(), bonus);
      currentCat_->goOut();
      currentCat_.reset();
      break;
    }
  }
}

// Drops the cat without an exit animation. Its listener is cleared before the removal so that it
// can't report back here; showDueCat() makes a new one on a later frame if a cat is still due.
void HomeLayer::onSuspend() {
  if (!currentCat_) return;
  releaseUnservedMeal();
  currentCat_->setCatEventListener(nullptr);
  currentCat_->removeFromParentAndCleanup(true);
  currentCat_.reset();
}

namespace {
HomeLayer::SceneFactory& cameraSceneFactory() {
  static HomeLayer::SceneFactory factory;
  return factory;
}
}  // namespace

void HomeLayer::setCameraSceneFactory(SceneFactory factory) { cameraSceneFactory() = std::move(factory); }

void HomeLayer::transitionCamera() {
  const SceneFactory& factory = cameraSceneFactory();
  engine::Scene* scene = factory ? factory() : nullptr;
  if (!scene) {
    android_log_print(ANDROID_LOG_ERROR, "HomeLayer", "no capture scene to register the face");
    return;
  }
  engine::Director::getInstance()->replaceScene(scene);
}
