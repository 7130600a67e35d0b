/*
 * Builds the prologue and leaves it for the main scene. init() turns the ads off, starts the
 * music, loads the sprite sheet and then places the pictures, the roll and the skip button. The
 * roll is timed completely in advance: addRoll() gives the labels delayed moves, and the last one
 * also carries a call to nextScene(). A tap on the skip button reaches the same nextScene(), whose
 * check of the button lets only the first of the two through.
 */
#include "game/scenes/prologue_scene.h"

#include "game/host/ad_util.h"
#include "game/host/platform_utils.h"
#include "game/scenes/hello_world.h"
#include "game/scenes/prologue_roll.h"
#include "game/state/game_data.h"
#include "game/ui/sound_manager.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/control_button.h"
#include "platform/engine/director.h"
#include "platform/engine/label.h"
#include "platform/engine/scale9_sprite.h"
#include "platform/engine/scene.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/transition.h"

namespace {

const char kFont[] = "fonts/FOT-SlumpStd-DB.ttf";
const char kRollSheet[] = "roll.plist";
constexpr int kRollZ = 0;
// Higher than the roll's z, so the text slides behind this picture while it enters and leaves.
constexpr int kFrameOverZ = 2;

}  // namespace

engine::Scene* PrologueScene::scene() {
  engine::Scene* scene = engine::Scene::create();
  if (PrologueScene* layer = create()) scene->addChild(layer);
  return scene;
}

PrologueScene* PrologueScene::create() {
  auto* layer = new PrologueScene();
  return engine::autoreleased(layer, layer->init());
}

bool PrologueScene::init() {
  if (!Layer::init()) return false;
  const engine::Size visible = engine::Director::getInstance()->getVisibleSize();
  AdUtil::setIconAdVisibility(false);
  AdUtil::setBannerAdVisibility(false);
  AdUtil::setWallAdsButtonVisibility(false);
  SoundManager::getInstance()->playBgmCat();

  // The two pictures and the skip button are looked up by frame name, so the sheet has to be
  // loaded before them.
  engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(kRollSheet);
  const engine::Vec2 centre(visible.width / 2, visible.height / 2);
  if (engine::Sprite* under = engine::Sprite::createWithSpriteFrameName("bg_roll_under.png")) {
    under->setPosition(centre);
    addChild(under, kRollZ);
  }
  if (engine::Sprite* over = engine::Sprite::createWithSpriteFrameName("bg_roll_over.png")) {
    over->setPosition(centre);
    addChild(over, kFrameOverZ);
  }
  addRoll(visible);
  addSkipButton(visible);
  return true;
}

void PrologueScene::addRoll(const engine::Size& visible) {
  float delay = kFirstDelay;
  for (int i = 0; i < kPrologueBlocks; ++i) {
    const PrologueBlock& block = kPrologueRoll[i];
    // The width is fixed to the visible area and the height left at 0, so the label's own content
    // height can be measured below.
    engine::Label* label = engine::Label::create(block.text, kFont, block.fontSize, engine::Size(visible.width, 0),
                                                 engine::TextHAlignment::Center);
    if (!label) continue;
    // Anchored by its top edge at y 0, a label waits just below the visible area.
    label->setAnchorPoint(engine::Vec2(0.5f, 1.f));
    label->setPosition(engine::Vec2(visible.width / 2, 0));
    addChild(label, kRollZ);
    const float height = label->getContentSize().height;
    // The move ends when the label's bottom edge reaches the top of the visible area. With a
    // visible height of 1136 and a label 140 high it is 1276 units, or about 18.2 seconds at 70
    // units a second.
    const float travel = visible.height + height;
    const float duration = travel / kRollSpeed;
    engine::FiniteTimeAction* move = engine::MoveBy::create(duration, engine::Vec2(0, travel));
    if (i == kPrologueBlocks - 1) {
      // The spawned sequence waits as long as the move takes, so nextScene() runs when the last
      // block has scrolled out.
      move = engine::Spawn::create(
          {move, engine::Sequence::create({engine::DelayTime::create(duration),
                                           engine::CallFunc::create([this] { nextScene(); })})});
      rollDuration_ = delay + duration;
    }
    label->runAction(engine::Sequence::create({engine::DelayTime::create(delay), move}));
    // The next block starts once this one has risen by its own height, so the two follow without
    // gap or overlap: a label 140 high adds 2 seconds.
    delay += height / kRollSpeed;
  }
}

void PrologueScene::addSkipButton(const engine::Size& visible) {
  engine::Scale9Sprite* off = engine::Scale9Sprite::createWithSpriteFrameName("btn_skip_off.png");
  skipButton_ = engine::ControlButton::create(off);
  if (!skipButton_) return;
  if (engine::Scale9Sprite* on = engine::Scale9Sprite::createWithSpriteFrameName("btn_skip_on.png")) {
    skipButton_->setBackgroundSpriteForState(on, engine::ControlButton::State::Highlighted);
  }
  skipButton_->setAdjustBackgroundImage(false);
  skipButton_->setZoomOnTouchDown(false);
  const engine::Size size = skipButton_->getContentSize();
  skipButton_->setPosition(engine::Vec2(visible.width - size.width / 2, size.height / 2));
  skipButton_->addTargetWithActionForControlEvents(
      [this](engine::Ref* sender, engine::ControlButton::ControlEvent event) { onTapSkip(sender, event); },
      engine::ControlButton::kTouchUpInside);
  addChild(skipButton_);
}

void PrologueScene::onEnter() {
  Layer::onEnter();
  // The roll plays without touches, so the screen is held on while the scene is on the stage;
  // onExit() must give it back.
  PlatformUtils::keepScreenOn(true);
}

void PrologueScene::onExit() {
  PlatformUtils::keepScreenOn(false);
  Layer::onExit();
}

void PrologueScene::onTapSkip(engine::Ref*, unsigned) {
  SoundManager::getInstance()->playSeTap();
  nextScene();
}

void PrologueScene::nextScene() {
  if (skipButton_) {
    // Once disabled the button takes no touch, so this runs once.
    if (!skipButton_->isEnabled()) return;
    skipButton_->setEnabled(false);
  }
  TutorialInfo* tutorial = GameData::getInstance()->getTutorialInfo();
  // Only step 0 is advanced, so coming here at a later step leaves the tutorial's progress alone.
  if (tutorial->getStep() == 0) tutorial->nextStep();
  // After a skip the last label still has its call to nextScene() pending; stopping the actions
  // drops it.
  for (engine::Node* child : getChildren()) child->stopAllActions();
  // The frames go before HelloWorld::scene() runs on the next line, so frames which that scene
  // loads are not removed with them.
  engine::SpriteFrameCache::getInstance()->removeSpriteFrames();
  engine::Director::getInstance()->replaceScene(engine::TransitionFadeTR::create(kFadeSeconds, HelloWorld::scene()));
}
