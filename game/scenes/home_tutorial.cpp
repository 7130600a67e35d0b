// The tutorial steps played on the home tab: each frame the current step is
// set up once (an arrow, the picture to tap, the scripted cat, a pop-up
// after a delay), its clearing condition is checked where it can change,
// and a cleared step advances the tutorial. Step 1 leads to the capture
// scene.
#include "game/scenes/home_layer.h"
#include "game/ui/sound_manager.h"
#include "game/ui/modal_layer.h"
#include "game/ui/sprites.h"
#include "game/ui/tutorial_popup.h"
#include "game/scenes/scene_random.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/clock.h"
#include "platform/engine/director.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite_frame_cache.h"

namespace {

constexpr int64_t kShortPopupDelay = 2;
constexpr int64_t kLastPopupDelay = 6;
constexpr int64_t kScriptedCatDelay = 5;
constexpr int kArrowZ = 4;
constexpr int kWordZ = 1000;
constexpr int kShakeMoves = 10;
constexpr float kShakeMoveSeconds = 0.05f;
constexpr float kCurtainFadeSeconds = 0.5f;
constexpr unsigned long long kStepThreeTaps = 15;

bool isPopupStep(int step) {
  return step == 2 || step == 4 || step == 7 || step == 9 || step == 11 || step == 13;
}

int64_t now() { return engine::Clock::nowSeconds(); }

}  // namespace

// tutorialActive_ is the latch: set at the end here and dropped by clearTutorialStep(), it makes
// the setup of a step run once although this is called each frame. It is set even if an arrow or
// picture could not be made, so that isn't retried.
void HomeLayer::setupTutorial() {
  int step = tutorialStep();
  if (tutorialActive_ || step <= 0 || step >= TutorialInfo::kDoneStep) return;
  const engine::Size& room = roomNode_->getContentSize();
  float roomY = roomNode_->getPositionY();
  auto placeArrow = [this](engine::Sprite* arrow, float rotation, const engine::Vec2& at) {
    if (!arrow) return;
    arrow->setRotation(rotation);
    arrow->setPosition(at);
    addChild(arrow, kArrowZ);
    tutorialArrow_ = arrow;
  };
  switch (step) {
    case 1:
      if (gate_) gate_->setEnable(false);
      if (!stepOneTarget_) {
        stepOneTarget_ = engine::Sprite::createWithSpriteFrameName("MUB_back.png");
        if (stepOneTarget_) {
          stepOneTarget_->setPosition(room.width / 2.f, room.height / 2.f);
          roomNode_->addChild(stepOneTarget_.get());
        }
      }
      if (!tutorialArrow_ && stepOneTarget_) {
        if (engine::Sprite* arrow = Sprites::createTutorialArrowForCat()) {
          const engine::Size& target = stepOneTarget_->getContentSize();
          // Rests the arrow on the picture: with a picture 100 high and an arrow 40 high, the
          // arrow's centre is at 120 and its lower edge at 100.
          arrow->setPosition(target.width / 2.f, target.height + arrow->getContentSize().height / 2.f);
          stepOneTarget_->addChild(arrow);
          tutorialArrow_ = arrow;
        }
      }
      setTouchPriority(kTouchPriority);
      setTouchEnabled(true);
      break;
    case 2:
    case 7:
    case 9:
    case 11:
      // delayPopup() waits for this time; set at 1000, the pop-up is due at 1002.
      popupTime_ = now() + kShortPopupDelay;
      break;
    case 3:
      placeArrow(Sprites::createTutorialArrow(), 0.f, engine::Vec2(room.width / 2.f, roomY + 10.f));
      break;
    case 4:
      popupTime_ = now();
      break;
    case 5:
      // y starts at the room's bottom edge, half its height below its centre, and goes 50 further
      // down. Step 12 works the same way, but one facility floor lower.
      placeArrow(Sprites::createTutorialArrow(), 180.f, engine::Vec2(room.width - 65.f, roomY - room.height / 2.f - 50.f));
      break;
    case 8:
      // The same time goes into the first history entry and into the check for step 8, which sends
      // the cat its meal once that time has passed.
      scriptedCatTime_ = now() + kScriptedCatDelay;
      GameData::getInstance()->getTutorialInfo()->makeFirstCatHistory(scriptedCatTime_);
      if (!currentCat_) {
        currentCat_ = boreCat();
        if (currentCat_) currentCat_->appear(roomNode_);
      }
      break;
    case 10:
      // The arrow is a child of the cat, so it moves along with it. With no cat the step goes on
      // without an arrow.
      if (currentCat_) {
        if (engine::Sprite* arrow = Sprites::createTutorialArrowForCat()) {
          const engine::Size& cat = currentCat_->getContentSize();
          arrow->setPosition(cat.width / 2.f, cat.height / 2.f + arrow->getContentSize().height / 2.f);
          currentCat_->addChild(arrow);
          tutorialArrow_ = arrow;
        }
      }
      break;
    case 12: {
      float floorHeight = areaNodes_[0] ? areaNodes_[0]->getContentSize().height : 0.f;
      placeArrow(Sprites::createTutorialArrow(), 180.f,
                 engine::Vec2(room.width - 66.f, roomY - room.height / 2.f - floorHeight - 63.f));
      break;
    }
    case 13:
      popupTime_ = now() + kLastPopupDelay;
      break;
    default:
      break;
  }
  tutorialActive_ = true;
}

// A popupTime_ of 0 means none is waiting. It goes back to 0 before the pop-up shows, since
// checkTutorial() refuses to clear a step while a time is set, and closing the pop-up is what
// clears it.
void HomeLayer::delayPopup() {
  int step = tutorialStep();
  if (popupTime_ == 0 || now() < popupTime_ || !isPopupStep(step)) return;
  // One modal at a time: the pop-up waits until the open dialog is closed.
  if (ModalLayer::isVisibled()) return;
  TutorialPopup* popup = TutorialPopup::createWithTutorialStep(step);
  popupTime_ = 0;
  if (!popup) return;
  popup->setOnCloseListener(this, &HomeLayer::onCloseTutorialPopup);
  popup->show(this);
}

void HomeLayer::onCloseTutorialPopup(engine::Node*) { checkTutorial(); }

void HomeLayer::removeTutorialArrow() {
  if (tutorialArrow_) tutorialArrow_->removeFromParentAndCleanup(true);
  tutorialArrow_.reset();
}

void HomeLayer::clearTutorialStep() {
  tutorialActive_ = false;
  GameData::getInstance()->getTutorialInfo()->nextStep();
}

// Called after events that can fulfil a step, it leaves the step as it is when the condition is
// not yet met. Step 1 is outside its range, as the touch handlers play it.
void HomeLayer::checkTutorial() {
  int step = tutorialStep();
  if (!tutorialActive_ || popupTime_ != 0 || step < 2 || step > 13) return;
  GameData* game = GameData::getInstance();
  switch (step) {
    case 2:
    case 4:
    case 7:
    case 9:
    case 11:
    case 13:
      clearTutorialStep();
      break;
    case 3:
      if (game->getTapCount() < kStepThreeTaps) return;
      removeTutorialArrow();
      clearTutorialStep();
      break;
    case 5:
      if (game->getFacilityInfo(0)->getCount() <= 0) return;
      removeTutorialArrow();
      clearTutorialStep();
      break;
    case 6:
      if (roomManager_->getLivingMouseCount() <= 0) return;
      clearTutorialStep();
      break;
    case 8: {
      // Strictly later: for a time of 1005 the check passes from 1006. The meal then takes the
      // same path as a planned one, and the step clears whether or not the cat eats.
      if (now() <= scriptedCatTime_) return;
      CatEvent eat;
      eat.type = CatEvent::kEat;
      cbCatEvent(&eat);
      clearTutorialStep();
      break;
    }
    case 10:
      if (currentCat_) currentCat_->removeAllChildrenWithCleanup(true);
      tutorialArrow_.reset();
      clearTutorialStep();
      break;
    case 12: {
      FacilityInfo* highest = game->getHighestFacilityInfo();
      // Step 5 already asked for facility 0, so this one waits for a higher id.
      if (!highest || highest->getId() <= 0) return;
      removeTutorialArrow();
      clearTutorialStep();
      break;
    }
    default:
      break;
  }
}

bool HomeLayer::onTouchBegan(engine::Touch* touch) {
  if (tutorialStep() != 1 || !stepOneTarget_ || !stepOneTarget_->getParent()) return false;
  // boundingBox() is in the parent's coordinates, so the touch is converted to those first.
  engine::Vec2 p = stepOneTarget_->getParent()->convertToNodeSpace(touch->getLocation());
  return stepOneTarget_->boundingBox().containsPoint(p);
}

// Tests the place again, so a finger that slid off the picture before lifting starts nothing.
void HomeLayer::onTouchEnded(engine::Touch* touch) {
  if (!stepOneTarget_ || !stepOneTarget_->getParent()) return;
  engine::Vec2 p = stepOneTarget_->getParent()->convertToNodeSpace(touch->getLocation());
  if (!stepOneTarget_->boundingBox().containsPoint(p)) return;
  startStepOneTransition();
}

void HomeLayer::startStepOneTransition() {
  // Touches go off first, so a second tap can't start the transition twice.
  setTouchEnabled(false);
  if (tutorialArrow_) {
    tutorialArrow_->stopAllActions();
    tutorialArrow_->setVisible(false);
  }
  SoundManager::getInstance()->playSeVoice();
  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bar_2.plist");
  if (engine::Sprite* word = engine::Sprite::createWithSpriteFrameName("word_0.png")) {
    engine::Vec2 origin = roomNode_->getPosition();
    word->setPosition(origin);
    addChild(word, kWordZ);
    std::vector<engine::FiniteTimeAction*> shake;
    for (int j = 0; j < kShakeMoves; ++j) {
      float s = (j % 2 == 0) ? -1.f : 1.f;
      // Even moves lean left and odd ones right, by whole units. With j = 0 and both draws 0.7, dx
      // is -3 and dy is -1, as the casts cut 3.5 and -1.5 towards zero. Targets are measured from
      // origin, so the offsets don't add up.
      float dx = s * static_cast<float>(static_cast<int>(5.0 * scene_random::unit()));
      float dy = static_cast<float>(static_cast<int>(5.0 * scene_random::unit() - 5.0));
      shake.push_back(engine::MoveTo::create(kShakeMoveSeconds, engine::Vec2(origin.x + dx, origin.y + dy)));
    }
    word->runAction(engine::Sequence::create(shake));
  }
  engine::Scene* scene = engine::Director::getInstance()->getRunningScene();
  engine::LayerColor* curtain = engine::LayerColor::create(engine::Color4B(0, 0, 0, 0));
  if (!scene || !curtain) {
    transitionCamera();
    return;
  }
  scene->addChild(curtain);
  // The wait of 10 * 0.05 = 0.5 s covers the shake and the fade takes another 0.5 s, so
  // transitionCamera() runs after 1 s, behind a closed curtain.
  curtain->runAction(engine::Sequence::create({engine::DelayTime::create(kShakeMoves * kShakeMoveSeconds),
                                               engine::FadeIn::create(kCurtainFadeSeconds),
                                               engine::CallFunc::create([this] { transitionCamera(); })}));
}
