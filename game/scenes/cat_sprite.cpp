/*
 * Runs a cat as a state machine whose steps are engine actions. Starting a step sets state_ and
 * runs a sequence that ends in cbActionDone, which reads state_ to choose what follows: appearing
 * and waiting lead to a walk, a walk or a finished meal leads to a wait. Taps, bites and finished
 * steps reach the listener through one reused event object. A cat that was hit stays in kPlay
 * until its owner acts on kPlayDone, because walk, wait and eat refuse in that state. A cage must
 * be set before the cat can walk.
 */
#include "game/scenes/cat_sprite.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "game/scenes/scene_random.h"
#include "game/scenes/touch_window.h"
#include "game/state/game_data.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/clock.h"
#include "platform/engine/director.h"

namespace {

constexpr float kInnerMargin = 0.1f;
constexpr float kInnerShare = 0.8f;
constexpr float kAppearSeconds = 1.f;
constexpr float kGoOutSeconds = 1.f;
constexpr float kWalkFrameSeconds = 0.2f;
constexpr float kPlayFrameSeconds = 0.25f;
constexpr unsigned kPlayLoops = 4;
constexpr float kEatApproachSeconds = 0.3f;
constexpr float kEatFrameSeconds = 0.5f;
// Equal to one eating frame, so the splash appears together with the second frame.
constexpr float kSplashDelay = 0.5f;
constexpr float kSplashSeconds = 0.5f;
constexpr float kEatOffsetLift = 30.f;
constexpr float kPressedScale = 0.95f;
constexpr float kBounceSeconds = 0.5f;
constexpr float kMoveEaseRate = 1.5f;
const char* const kSplashFrame = "REZE_effect_splash.png";

bool tapsBlockedByTutorial() {
  int step = GameData::getInstance()->getTutorialInfo()->getStep();
  return step == 8 || step == 9;
}

}  // namespace

CatActionEvent* CatActionEvent::create() { return engine::autoreleased(new CatActionEvent()); }

Cat* Cat::createWithLevel(int level) {
  Cat* cat = new Cat();
  return engine::autoreleased(cat, cat->initWithLevel(level));
}

Cat::~Cat() { touch_window::unregisterOffStage(this, &touchRegistered_); }

bool Cat::initWithLevel(int level) {
  if (level < 0 || level > kMaxLevel) return false;
  level_ = level;
  engine::SpriteFrame* frame = engine::resolveSpriteFrame(frameName("normal"));
  if (!frame || !initWithSpriteFrame(frame)) return false;
  setAnchorPoint(engine::Vec2(0.5f, 0.f));
  event_ = CatActionEvent::create();
  return true;
}

std::string Cat::frameName(const char* suffix) const {
  // Levels count from 0 but file names from 1: level 0 with "normal" gives REZE_1_normal.png.
  char name[48];
  std::snprintf(name, sizeof name, "REZE_%d_%s.png", level_ + 1, suffix);
  return name;
}

void Cat::showFrame(const char* suffix) {
  if (engine::SpriteFrame* frame = engine::resolveSpriteFrame(frameName(suffix))) setDisplayFrame(frame);
}

engine::Animation* Cat::animation(const char* first, const char* second, float delay, unsigned loops) const {
  std::vector<engine::SpriteFrame*> frames;
  for (const char* suffix : {first, second}) {
    // A frame that can't be resolved is left out, so the animation may have fewer than two.
    if (engine::SpriteFrame* f = engine::resolveSpriteFrame(frameName(suffix))) frames.push_back(f);
  }
  return engine::Animation::create(frames, delay, loops);
}

void Cat::setCage(const engine::Rect* cage) {
  RandomMoveObject::setCage(cage);
  if (!cage) return;
  // Leaves a tenth of the cage free on each side: a cage from x 0 to 200 gives an inner range of
  // 20 to 180. Margin and share must be changed together to keep it centred.
  innerRect_ = engine::Rect(cage->getMinX() + kInnerMargin * cage->size.width,
                            cage->getMinY() + kInnerMargin * cage->size.height, kInnerShare * cage->size.width,
                            kInnerShare * cage->size.height);
}

engine::Vec2 Cat::getNextPoint(const engine::Vec2& from, float step) {
  const engine::Rect* cage = getCage();
  // From inside the inner rectangle the cat may go anywhere in the cage; from the outer margin its
  // target is clamped to the inner rectangle, which brings it back from the edge.
  engine::Rect clamp = (cage && innerRect_.containsPoint(from)) ? *cage : innerRect_;
  float angle = randomAngle();
  float dx = horizontalStep(angle, step, false);
  float dy = std::sin(angle) * step;
  return clampInto(engine::Vec2(from.x + dx, from.y + dy), clamp);
}

void Cat::runWithCompletion(engine::FiniteTimeAction* action, int tag) {
  // The completion is the last part of the sequence, so stopping the actions also cancels it: an
  // interrupted step never advances the state by itself.
  engine::Action* sequence =
      runAction(engine::Sequence::create({action, engine::CallFunc::create([this] { cbActionDone(); })}));
  if (tag != engine::Action::kInvalidTag) sequence->setTag(tag);
}

void Cat::send(CatActionEvent::CatEventType type, unsigned long long count, Mouse* target) {
  // The event object is overwritten by the next send, so a listener has to read the count and
  // mouse during its call.
  event_->setEventType(type);
  event_->setAteMouse(count);
  event_->setTargetMouse(target);
  if (listener_) {
    // The copy lets the listener replace itself while it runs, and the extra reference lets it
    // release this cat.
    Listener listener = listener_;
    engine::RefPtr<Cat> keep(this);
    listener(event_.get());
  }
}

void Cat::appear(engine::Node* parent) {
  if (state_ == kGoOut || state_ == kPlay || !parent || getParent()) return;
  state_ = kAppear;
  stopAllActions();
  showFrame("normal");
  setOpacity(0);
  runWithCompletion(engine::FadeIn::create(kAppearSeconds));
  parent->addChild(this);
}

void Cat::walk() {
  if (state_ == kGoOut || state_ == kPlay || !getCage()) return;
  state_ = kWalk;
  stopAllActions();
  engine::Vec2 target = getNextPoint(getPosition(), scene_random::uniform(80.f, 100.f));
  // Flipped means facing right; splash relies on this to choose its side.
  setFlipX(target.x > getPositionX());
  float duration = scene_random::uniform(1.5f, 2.f);
  runWithCompletion(engine::EaseInOut::create(engine::MoveTo::create(duration, target), kMoveEaseRate));
  // The legs run as a separate tagged action, so the end of the move doesn't stop them; wait does.
  animateWalk(duration);
}

void Cat::wait() {
  if (state_ == kGoOut || state_ == kPlay) return;
  state_ = kWait;
  // A press can cut off the fade-in halfway, and this makes the cat opaque again.
  setOpacity(255);
  stopActionByTag(kWalkTag);
  stopActionByTag(kPlayTag);
  showFrame("normal");
  runWithCompletion(engine::DelayTime::create(scene_random::uniform(1.f, 2.f)));
}

void Cat::animateWalk(float duration) {
  // Rounded down: a walk of 1.5 s gives 7 loops. With two frames of 0.2 s each, they last 2.8 s,
  // so the legs outlast the move until wait stops them.
  unsigned loops = static_cast<unsigned>(duration / kWalkFrameSeconds);
  engine::Action* action = runAction(engine::Animate::create(animation("walk_1", "walk_2", kWalkFrameSeconds, loops)));
  action->setTag(kWalkTag);
  actionTag_ = kWalkTag;
}

void Cat::play() {
  // Has no state check, so a hit interrupts any step. A meal cut off before the bite stays pending
  // until takeUnservedMeal collects it.
  state_ = kPlay;
  stopAllActions();
  runWithCompletion(engine::Animate::create(animation("hit_1", "hit_2", kPlayFrameSeconds, kPlayLoops)), kPlayTag);
  actionTag_ = kPlayTag;
}

void Cat::goOut() {
  if (!getParent()) return;
  // Also accepted in kPlay, which makes it the way out after a hit.
  state_ = kGoOut;
  stopAllActions();
  runWithCompletion(engine::FadeOut::create(kGoOutSeconds));
}

unsigned long long Cat::eat(Mouse* mouse) {
  if (state_ == kGoOut || state_ == kPlay) return 0;
  unsigned long long n = GameData::getInstance()->getNumberOfMouse();
  if (n == 0) return 0;
  double rate = GameData::getInstance()->getCatInfo()->getEatRate(level_);
  // Rounded down, then raised to at least one: at a rate of 0.1, 25 mice give 2 and 5 mice give 1.
  // The count is fixed here but reported only in bite; a return of 0 means no meal started.
  unsigned long long count = static_cast<unsigned long long>(static_cast<double>(n) * rate);
  eatenCount_ = std::max(1ull, count);
  target_ = mouse;
  mealPending_ = true;

  stopAllActions();
  // Without a mouse the cat eats near where it stands.
  engine::Vec2 destination = mouse ? mouse->getPosition() : getPosition();
  float offsetY = getDisplayFrame() ? getDisplayFrame()->getOffset().y : 0.f;
  // Takes off the display frame's vertical offset and adds the lift: with an offset of 10 the cat
  // ends 20 above the mouse's position.
  destination.y -= offsetY - kEatOffsetLift;
  setFlipX(destination.x > getPositionX());
  engine::Animate* frames = engine::Animate::create(animation("eat_1", "eat_2", kEatFrameSeconds, 1));
  engine::FiniteTimeAction* splashLater =
      engine::Sequence::create({engine::DelayTime::create(kSplashDelay), engine::CallFunc::create([this] { splash(); })});
  runWithCompletion(engine::Sequence::create({engine::MoveTo::create(kEatApproachSeconds, destination),
                                              engine::CallFunc::create([this] { bite(); }),
                                              engine::Spawn::create({frames, splashLater})}),
                    kPlayTag);
  actionTag_ = kEatTag;
  state_ = kEat;
  return eatenCount_;
}

void Cat::bite() {
  if (state_ != kEat) return;
  // Cleared before the event goes out, so a listener that calls takeUnservedMeal can't get back a
  // mouse already eaten.
  mealPending_ = false;
  GameData::getInstance()->getCatInfo()->catEatMouse(eatenCount_, engine::Clock::nowSeconds());
  send(CatActionEvent::kAte, eatenCount_, target_.get());
}

void Cat::splash() {
  engine::Node* parent = getParent();
  if (!parent) return;
  engine::Sprite* effect = engine::Sprite::createWithSpriteFrameName(kSplashFrame);
  if (!effect) return;
  // A quarter of the width towards the side the cat faces: 50 to the right for a flipped cat 200
  // wide.
  float side = getContentSize().width * 0.25f;
  effect->setPosition(isFlipX() ? getPositionX() + side : getPositionX() - side,
                      getPositionY() + effect->getContentSize().height / 2.f);
  // Added to the parent, one layer below the cat, so it stays in place when the cat moves on.
  parent->addChild(effect, getZOrder() - 1);
  effect->runAction(engine::Sequence::create({engine::DelayTime::create(kSplashSeconds), engine::RemoveSelf::create()}));
}

// Hands out a meal that was never bitten, once. The cat drops its own reference before returning,
// so the mouse needs another owner; null can also mean a meal without a mouse.
Mouse* Cat::takeUnservedMeal() {
  if (!mealPending_) return nullptr;
  mealPending_ = false;
  Mouse* mouse = target_.get();
  target_.reset();
  return mouse;
}

void Cat::cbActionDone() {
  switch (state_) {
    case kIdle:
    case kWait:
    case kAppear:
      walk();
      break;
    case kWalk:
      wait();
      break;
    case kGoOut: {
      stopAllActions();
      // Removal may drop the last outside reference while state_ is still to be written. Back in
      // kIdle, the same cat can appear again.
      engine::RefPtr<Cat> keep(this);
      removeFromParentAndCleanup(false);
      state_ = kIdle;
      break;
    }
    case kPlay:
      send(CatActionEvent::kPlayDone, 0, nullptr);
      break;
    case kEat: {
      // Moved to a local first, so the mouse survives the event while the cat no longer holds it.
      engine::RefPtr<Mouse> target = target_;
      target_.reset();
      send(CatActionEvent::kEatDone, eatenCount_, target.get());
      // If the listener has just hit the cat or sent it out, wait refuses and that step stands.
      wait();
      break;
    }
    default:
      break;
  }
}

engine::Rect Cat::visibleBox() const {
  engine::Rect box = boundingBox();
  // Narrows the box to the drawn picture, so the empty border of a frame doesn't take taps. An
  // offset of 10 at scale 0.95 moves the edge by 9.5.
  const engine::Rect& picture = getTextureRect();
  return engine::Rect(box.origin.x + getOffsetPosition().x * getScaleX(), box.origin.y + getOffsetPosition().y * getScaleY(),
                      picture.size.width * getScaleX(), picture.size.height * getScaleY());
}

bool Cat::onTouchBegan(engine::Touch* touch) {
  if (state_ == kGoOut || state_ == kPlay || !getParent() || tapsBlockedByTutorial()) return false;
  if (!touch_window::canTake(this, touchWindow_, touch->getLocation())) return false;
  engine::Vec2 p = getParent()->convertToNodeSpace(touch->getLocation());
  if (!visibleBox().containsPoint(p)) return false;
  // This also cancels the pending completion, so the end or cancellation of the touch has to get
  // the cat going again.
  stopAllActions();
  setScale(kPressedScale);
  return true;
}

void Cat::onTouchEnded(engine::Touch*) {
  if (state_ == kGoOut || state_ == kPlay) return;
  // Nothing here resumes the stopped step; the listener has to start the next one.
  send(CatActionEvent::kTapped, 0, nullptr);
  // Started after the event, because a listener that calls play stops all actions, which would
  // leave the cat at its pressed size.
  runAction(engine::EaseElasticOut::create(engine::ScaleTo::create(kBounceSeconds, 1.f)));
}

// The press stopped every action: the listener gives back the meal that
// had not been bitten yet, and the cat takes up its walk again (a meal
// already bitten ends as its completion would).
void Cat::onTouchCancelled(engine::Touch*) {
  // Done before the state check, so a cat that was hit or sent out during the press regains full
  // size too.
  setScale(1.f);
  if (state_ == kGoOut || state_ == kPlay) return;
  send(CatActionEvent::kTouchCancelled, 0, nullptr);
  if (state_ == kEat && !mealPending_) {
    cbActionDone();
    return;
  }
  mealPending_ = false;
  target_.reset();
  wait();
}

void Cat::onEnter() {
  engine::Sprite::onEnter();
  touch_window::registerOnStage(this, kTouchPriority, &touchRegistered_);
}

void Cat::onExit() {
  touch_window::unregisterOffStage(this, &touchRegistered_);
  engine::Sprite::onExit();
}
