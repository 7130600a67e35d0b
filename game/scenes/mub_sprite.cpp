/*
 * Drives a creature by one behaviour action at a time. Each behaviour sets the state and starts
 * its action through runWithCompletion(); when that ends, cbActionDone() hands over to the
 * listener or picks the next behaviour, so waiting and walking alternate by default. Frame
 * animations and the entry fade run beside the behaviour and have to be stopped separately. The
 * voice timer is scheduled on its own and does not depend on the actions.
 */
#include "game/scenes/mub_sprite.h"

#include <cmath>
#include <vector>

#include "game/ui/sound_manager.h"
#include "game/scenes/scene_random.h"
#include "game/state/game_data.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"

namespace {

const char* const kStanding = "MUB_center_1.png";
const char* const kSurprised = "MUB_center_2.png";
const char* const kWalkFrames[2] = {"MUB_walk1_1.png", "MUB_walk2_1.png"};

constexpr float kMoveEaseRate = 1.5f;
constexpr float kFadeInSeconds = 0.5f;
constexpr float kGoOutSpeed = 240.f;  // units per second
constexpr float kSurpriseSeconds = 6.f;
constexpr float kFreezeSeconds = 3600.f;
constexpr float kEndlessWalkFrames = 65536.f;
const char* const kVoiceKey = "voice";

using engine::Vec2;

// Appearance start height in the cage, by type.
constexpr float kAppearStartK[5] = {0.85f, 0.9f, 0.7f, 0.f, 0.f};

}  // namespace

Mouse* Mouse::create() {
  Mouse* mouse = new Mouse();
  return engine::autoreleased(mouse, mouse->init());
}

bool Mouse::init() {
  // Without the standing frame initialisation fails, so a creature always begins with a picture.
  engine::SpriteFrame* frame = engine::resolveSpriteFrame(kStanding);
  if (!frame || !initWithSpriteFrame(frame)) return false;
  // The position is thus the point between the feet, and that is what cage tests and the pool's z
  // order compare.
  setAnchorPoint(Vec2(0.5f, 0.f));
  return true;
}

void Mouse::showFrame(const char* name) {
  // An unknown name leaves the current picture in place.
  if (engine::SpriteFrame* frame = engine::resolveSpriteFrame(name)) setDisplayFrame(frame);
}

// One behaviour chain per creature: the next action replaces the one that
// runs, so only the latest ends in the completion handling.
void Mouse::runWithCompletion(engine::FiniteTimeAction* action) {
  stopActionByTag(kBehaviourTag);
  engine::Action* chain =
      runAction(engine::Sequence::create({action, engine::CallFunc::create([this] { cbActionDone(); })}));
  chain->setTag(kBehaviourTag);
}

void Mouse::cbActionDone() {
  // Keeps the finished state readable during this call, even after the listener starts a behaviour
  // that changes the state. It is cleared at the end.
  completedMarker_ = state_;
  if (completionListener_) {
    // Calls a copy, so the listener may replace or clear itself while it runs.
    CompletionListener listener = completionListener_;
    listener(this);
  } else {
    switch (state_) {
      case kNone:
      case kWait:
        walk();
        break;
      case kWalk:
      case kJump:
      case kAppear:
        setRotation(0.f);
        wait();
        break;
      case kGoOut:
        // Nothing follows a walk out: the creature stays where it ended until someone else acts on
        // it.
        stopAllActions();
        break;
      case kSurprise:
        showFrame(kStanding);
        if (scene_random::bit()) {
          walk();
        } else {
          wait();
        }
        break;
      default:
        break;
    }
  }
  completedMarker_ = 0;
}

void Mouse::wait(float seconds) {
  state_ = kWait;
  stopActionByTag(kWalkAnimationTag);
  runWithCompletion(engine::DelayTime::create(seconds));
}

void Mouse::wait() {
  // Only this version restores full opacity; the timed one leaves it as it is.
  setOpacity(255);
  wait(scene_random::uniform(1.f, 2.f));
}

// Freezing is an hour-long wait, so the creature stands still until another behaviour replaces it.
// Stopping all actions first also ends a running fade or surprise picture.
void Mouse::freeze() {
  stopAllActions();
  wait(kFreezeSeconds);
}

// The target is drawn around from, but the move begins at the creature's present position, and the
// facing is judged from there too. The two differ when appear() passes its own start point.
void Mouse::walk(const Vec2& from, float distance) {
  state_ = kWalk;
  float duration = scene_random::uniform(0.8f, 1.5f);
  Vec2 target = RandomMoveObject::getNextPoint(from, distance);
  const engine::Rect* cage = getCage();
  // The cage clamps every draw, so a second draw lands inside it at once;
  // the bound only guards a cage of no size.
  for (int tries = 0; inCage_ && cage && !cage->containsPoint(target) && tries < 100; ++tries) {
    target = RandomMoveObject::getNextPoint(from, distance);
  }
  if (target.x > getPositionX()) setFlipX(true);
  else setFlipX(false);
  runWithCompletion(engine::EaseInOut::create(engine::MoveTo::create(duration, target), kMoveEaseRate));
  // The next wait stops this animation by its tag, whatever loops remain.
  animateWalk(duration, 0.2f);
}

void Mouse::walk(float distance) { walk(getPosition(), distance); }

void Mouse::walk() { walk(scene_random::uniform(40.f, 60.f)); }

void Mouse::jump(float distance, float duration, float height) {
  state_ = kJump;
  Vec2 target = getNextPoint(distance);
  runWithCompletion(engine::JumpTo::create(duration, target, height, 1));
}

void Mouse::jump(float duration, float height) { jump(scene_random::uniform(70.f, 100.f), duration, height); }

void Mouse::surprise() {
  state_ = kSurprise;
  // Has to precede both new actions, or it would stop them as well. The picture and the delay then
  // last the same six seconds.
  stopAllActions();
  animateSurprise(kSurpriseSeconds);
  runWithCompletion(engine::DelayTime::create(kSurpriseSeconds));
}

void Mouse::goOut() {
  state_ = kGoOut;
  const engine::Rect* cage = getCage();
  // Without a cage the box has no size and lies at the creature's feet.
  engine::Rect box = cage ? *cage : engine::Rect(getPositionX(), getPositionY(), 0.f, 0.f);
  bool right;
  if (getDirection() == kRight) right = true;
  else if (getDirection() == kLeft) right = false;
  else right = !scene_random::bit();
  float width = getContentSize().width;
  // Aims a full sprite width beyond the edge: with a cage from 0 to 300 and a sprite 40 wide, x
  // becomes 340 or -40.
  Vec2 target(right ? box.getMaxX() + width : box.getMinX() - width,
              scene_random::uniform(box.getMinY(), box.getMaxY()));
  // The speed is constant, so the time follows the distance: 480 units take 2 seconds.
  float duration = getPosition().distance(target) / kGoOutSpeed;
  setFlipX(target.x > getPositionX());
  runWithCompletion(engine::EaseInOut::create(engine::MoveTo::create(duration, target), kMoveEaseRate));
  animateWalk(duration, 0.05f);
}

void Mouse::fadeInFromZero() {
  setOpacity(0);
  // Carries no behaviour tag, so starting or replacing a behaviour leaves the fade running.
  runAction(engine::EaseIn::create(engine::FadeIn::create(kFadeInSeconds), kMoveEaseRate));
}

Vec2 Mouse::appearJumpTarget(const Vec2& start, float minHeight, float maxHeight, float* height) {
  float distance = scene_random::uniform(1.f, 100.f);
  *height = scene_random::uniform(minHeight, maxHeight);
  Vec2 target = RandomMoveObject::getNextPoint(start, distance);
  // Facing is judged from the present position, not from start, since the jump begins there.
  setFlipX(target.x > getPositionX());
  return target;
}

void Mouse::appear(AppearType type) {
  showFrame(kStanding);
  const engine::Rect* cage = getCage();
  engine::Rect box = cage ? *cage : engine::Rect(getPositionX(), getPositionY(), 0.f, 0.f);
  int index = static_cast<int>(type);
  float k = (index >= 0 && index < 5) ? kAppearStartK[index] : 0.f;
  // Only the landing point is drawn around start; the creature is not moved there, so the caller
  // positions it beforehand. In a cage from y 100 to 300, the walking entry uses 100 + 0.85 * 200
  // = 270.
  Vec2 start(box.getMidX(), box.getMinY() + k * box.size.height);
  bool fade = true;
  switch (type) {
    case kAppearWalk:
      setRotation(0.f);
      walk(start, scene_random::uniform(10.f, 60.f));
      break;
    case kAppearJump: {
      float height = 0.f;
      Vec2 target = appearJumpTarget(start, 100.f, 140.f, &height);
      runWithCompletion(engine::JumpTo::create(1.f, target, height, 1));
      break;
    }
    case kAppearPop: {
      float height = 0.f;
      Vec2 target = appearJumpTarget(start, 30.f, 45.f, &height);
      float scale = getScale();
      // Begins at three quarters of the present scale and grows back to it during the jump.
      setScale(0.75f * scale);
      runWithCompletion(engine::Spawn::create(
          {engine::JumpTo::create(0.5f, target, height, 1), engine::ScaleTo::create(0.5f, scale)}));
      fade = false;
      break;
    }
    case kAppearStand:
      setRotation(0.f);
      wait();
      setFlipX(scene_random::bit());
      break;
    case kAppearDrop:
      setFlipX(scene_random::bit());
      setRotation(scene_random::uniform(-30.f, 30.f));
      setScale(0.5f);
      // A jump of height 0 is a straight fall, so the creature lands 90 units below where the
      // caller put it.
      runWithCompletion(engine::Spawn::create({engine::RotateTo::create(0.5f, 0.f),
                                               engine::JumpBy::create(0.5f, Vec2(0.f, -90.f), 0.f, 1),
                                               engine::ScaleTo::create(0.5f, 1.f)}));
      fade = false;
      break;
  }
  // Set after the switch because walk() and wait() store their own states; completion must see an
  // appearance.
  state_ = kAppear;
  if (fade) {
    // Also has to follow the switch, since wait() in the standing entry sets full opacity.
    fadeInFromZero();
  } else {
    // A recycled creature may still be transparent from its fade-out, and these entries do not
    // fade in.
    setOpacity(255);
  }
}

void Mouse::animateWalk(float duration, float frameDelay) {
  stopActionByTag(kSurpriseAnimationTag);
  std::vector<engine::SpriteFrame*> frames;
  for (const char* name : kWalkFrames) {
    if (engine::SpriteFrame* f = engine::resolveSpriteFrame(name)) frames.push_back(f);
  }
  // Part loops are cut off: 1.1 seconds at 0.2 gives 5. A delay of zero or less gives 0 instead of
  // a division by zero.
  unsigned loops = frameDelay > 0.f ? static_cast<unsigned>(duration / frameDelay) : 0u;
  engine::Animation* animation = engine::Animation::create(frames, frameDelay, loops);
  engine::Action* action = runAction(engine::Sequence::create(
      {engine::Animate::create(animation), engine::CallFunc::create([this] { onFrameAnimationEnd(); })}));
  action->setTag(kWalkAnimationTag);
  walkAnimationTag_ = kWalkAnimationTag;
}

void Mouse::animateSurprise(float duration) {
  stopActionByTag(kWalkAnimationTag);
  std::vector<engine::SpriteFrame*> frames;
  if (engine::SpriteFrame* f = engine::resolveSpriteFrame(kSurprised)) frames.push_back(f);
  engine::Action* action = runAction(engine::Sequence::create(
      {engine::Animate::create(engine::Animation::create(frames, duration)),
       engine::CallFunc::create([this] { onFrameAnimationEnd(); })}));
  action->setTag(kSurpriseAnimationTag);
  walkAnimationTag_ = kSurpriseAnimationTag;
}

void Mouse::onFrameAnimationEnd() {
  // The tag remembers which animation was started last. Only a surprise goes on into walking
  // frames, with about 327,680 loops; a finished walk ends here.
  if (walkAnimationTag_ == kSurpriseAnimationTag) animateWalk(kEndlessWalkFrames, 0.2f);
}

// The pool clears this flag only when it frees the creature, so a dying one is still visible and
// still reports living.
void Mouse::setLiving(bool living) {
  living_ = living;
  setVisible(living);
}

// A pause already drawn stands; the new range counts from the next draw.
void Mouse::setVoiceTime(float min, float max) {
  voiceMin_ = min;
  voiceMax_ = max;
}

void Mouse::settingVoice(float min, float max) {
  setVoiceTime(min, max);
  voiceAccumulated_ = 0.f;
  voiceNext_ = scene_random::uniform(min, max);
  setVoiceEnable(true);
}

void Mouse::setVoiceEnable(bool enable) {
  voiceEnabled_ = enable;
  if (enable) {
    schedule([this](float dt) { voiceSchedule(dt); }, kVoiceKey);
  } else {
    unschedule(kVoiceKey);
  }
}

void Mouse::voiceSchedule(float dt) {
  // Time does not add up while voices are off: with 7 seconds left when they are switched off, 7
  // are left when they return.
  if (!GameData::getInstance()->isVoiceEnable()) return;
  voiceAccumulated_ += dt;
  if (voiceNext_ < voiceAccumulated_) {
    voiceAccumulated_ = 0.f;
    voiceNext_ = scene_random::uniform(voiceMin_, voiceMax_);
    SoundManager::getInstance()->playSeVoice();
  }
}
