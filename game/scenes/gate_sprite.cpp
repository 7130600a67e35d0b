/*
 * Draws the gate of the current level, places it on the room's horizon and turns a press on it
 * into a listener call. Setting a level drops the old picture, loads the new sheet into the batch,
 * adds one main sprite and then recomputes the position. Horizon and room changes go through the
 * same position step. Touches work only while the node is on stage, enabled and has a main sprite,
 * so a level whose picture failed to load cannot be tapped.
 */
#include "game/scenes/gate_sprite.h"

#include <cstdio>
#include <string>
#include <vector>

#include "game/scenes/touch_window.h"
#include "game/state/game_data.h"
#include "platform/engine/actions_ease.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/director.h"
#include "platform/engine/file_utils.h"
#include "platform/engine/sprite_frame_cache.h"
#include "platform/engine/texture_cache.h"

namespace {

constexpr int kAnimatedFrames = 20;
constexpr float kFrameSeconds = 0.1f;
constexpr float kVortexY = 85.f;
constexpr float kVortexScale = 0.7f;
constexpr float kVortexTurnSeconds = 3.f;
constexpr float kPressedScale = 0.95f;
constexpr float kBounceSeconds = 0.5f;

// Offsets for one level. The birth offsets are added to the room's middle and the horizon, while
// drop is subtracted from the horizon to place the gate's foot.
struct LevelPlacement {
  float birthDx;
  float birthDy;  // below the horizon
  float drop;
  float scale;
};

// By level: birth point (hw + dx, H + dy), gate drop and the gate's scale.
constexpr LevelPlacement kPlacements[6] = {
    {0.f, -100.f, 70.f, 0.7f}, {0.f, -30.f, 70.f, 0.7f}, {5.f, -120.f, 70.f, 0.7f},
    {0.f, -90.f, 40.f, 0.8f},  {0.f, -100.f, 50.f, 0.85f}, {0.f, -105.f, 70.f, 0.7f},
};

// Patterns with a single %d simply ignore b. Text longer than 47 characters would be cut off.
std::string format(const char* pattern, int a, int b = 0) {
  char text[48];
  std::snprintf(text, sizeof text, pattern, a, b);
  return text;
}

}  // namespace

Gate* Gate::create() {
  Gate* gate = new Gate();
  return engine::autoreleased(gate, gate->init());
}

Gate::~Gate() { touch_window::unregisterOffStage(this, &touchRegistered_); }

bool Gate::init() {
  if (!engine::SpriteBatchNode::init()) return false;
  // No valid level equals -1, so setLevel cannot take the first level, even 0, for one already
  // shown.
  level_ = -1;
  enable_ = true;
  mainSprite_ = nullptr;
  setLevel(GameData::getInstance()->getCurrentGateLevel());
  return true;
}

namespace {
bool usesComposedSheet(int level) {
  return engine::FileUtils::getInstance()->isFileExist(format("compose_gate%d.plist", level));
}
}  // namespace

// Also used by loadSheet, so a picture loaded ahead has the same name as the one the gate asks for
// later.
std::string Gate::sheetPicture(int level) {
  return usesComposedSheet(level) ? format("compose_gate%d.png", level) : format("gate%d.png", level);
}

bool Gate::loadSheet(int level) {
  const bool useComposed = usesComposedSheet(level);
  std::string plist = useComposed ? format("compose_gate%d.plist", level) : format("gate%d.plist", level);
  std::string picture = sheetPicture(level);
  if (!engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(plist, picture)) return false;
  engine::Texture2D* texture = engine::TextureCache::getInstance()->addImage(picture);
  if (!texture) return false;
  // A batch draws its children from one texture, so this must be set before the main sprite is
  // added. Unused textures are purged afterwards, once the batch has moved to the new sheet.
  setTexture(texture);
  engine::TextureCache::getInstance()->removeUnusedTextures();
  return true;
}

engine::Sprite* Gate::makeMainSprite(int level) {
  // Levels 0 to 2 are frame animations, level 4 is a symbol with a turning vortex on it, and
  // levels 3 and 5 are single still pictures.
  if (level <= 2) {
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName(format("gate%d_0.png", level));
    if (!sprite) return nullptr;
    std::vector<engine::SpriteFrame*> frames;
    for (int i = 0; i < kAnimatedFrames; ++i) {
      // Frames that cannot be resolved are left out, which shortens the loop: all 20 at 0.1 s take
      // 2 s, while 18 would take 1.8 s.
      if (engine::SpriteFrame* f = engine::resolveSpriteFrame(format("gate%d_%d.png", level, i))) frames.push_back(f);
    }
    sprite->runAction(engine::RepeatForever::create(engine::Animate::create(engine::Animation::create(frames, kFrameSeconds))));
    return sprite;
  }
  if (level == 4) {
    engine::Sprite* symbol = engine::Sprite::createWithSpriteFrameName(format("gate%d_symbol.png", 4));
    if (!symbol) return nullptr;
    if (engine::Sprite* vortex = engine::Sprite::createWithSpriteFrameName("vortex.png")) {
      vortex->setPosition(symbol->getContentSize().width / 2.f, kVortexY);
      vortex->setScale(kVortexScale);
      // A full turn ends at the angle where it began, so the repeat shows no jump.
      vortex->runAction(engine::RepeatForever::create(engine::RotateBy::create(kVortexTurnSeconds, 360.f)));
      symbol->addChild(vortex);
    }
    return symbol;
  }
  return engine::Sprite::createWithSpriteFrameName(format("gate%d.png", level));
}

void Gate::setLevel(int level) {
  if (level < 0 || level > kMaxLevel || level == level_) return;
  level_ = level;
  removeAllChildrenWithCleanup(true);
  // The pointer does not own the sprite, so it is cleared along with the children and stays null
  // if a step below fails.
  mainSprite_ = nullptr;
  if (!loadSheet(level)) return;
  engine::Sprite* sprite = makeMainSprite(level);
  if (!sprite) return;
  setScale(kPlacements[level].scale);
  addChild(sprite);
  mainSprite_ = sprite;
  // The node takes the picture's size because the touch test uses its bounding box. With both
  // anchors at bottom centre, a picture 200 wide sits at x 100 inside a node 200 wide, and scaling
  // keeps its foot in place.
  setContentSize(sprite->getContentSize());
  sprite->setPositionX(sprite->getContentSize().width / 2.f);
  setAnchorPoint(engine::Vec2(0.5f, 0.f));
  sprite->setAnchorPoint(engine::Vec2(0.5f, 0.f));
  updatePosition();
}

void Gate::setHorizon(float horizon) {
  horizon_ = horizon;
  updatePosition();
}

void Gate::setRoomRect(const engine::Rect& rect) {
  roomRect_ = rect;
  updatePosition();
}

void Gate::updatePosition() {
  float hw = roomRect_.size.width / 2.f;
  float drop = 0.f;
  if (level_ >= 0 && level_ <= kMaxLevel) {
    const LevelPlacement& p = kPlacements[level_];
    // The birth point is relative to the room, whereas the node's position below adds the room's
    // origin. For level 2, a room 640 wide at (0, 0) and horizon 300, the birth point is (325,
    // 180) and the gate stands at (320, 230).
    birthPoint_ = engine::Vec2(hw + p.birthDx, horizon_ + p.birthDy);
    drop = p.drop;
  }
  setPosition(roomRect_.getMinX() + hw, roomRect_.getMinY() + horizon_ - drop);
}

bool Gate::onTouchBegan(engine::Touch* touch) {
  if (!enable_ || !getParent() || !mainSprite_) return false;
  if (!touch_window::canTake(this, touchWindow_, touch->getLocation())) return false;
  // boundingBox is in the parent's coordinates, so the touch is converted to that space and not to
  // the gate's own.
  engine::Vec2 p = getParent()->convertToNodeSpace(touch->getLocation());
  if (!boundingBox().containsPoint(p)) return false;
  // A bounce still running would overwrite the pressed scale on its next step. Only the main
  // sprite shrinks, so the node's level scale and touch area stay unchanged.
  mainSprite_->stopActionByTag(kBounceTag);
  mainSprite_->setScale(kPressedScale);
  return true;
}

void Gate::onTouchEnded(engine::Touch*) {
  if (listener_) {
    // The call runs on a copy, so a listener that sets a new one does not destroy the function
    // being executed.
    TouchListener listener = listener_;
    engine::RefPtr<Gate> keep(this);
    listener(this);
  }
  if (!mainSprite_) return;
  // Eases from the pressed 0.95 back to 1, swinging past it on the way. The tag lets the next
  // press stop it.
  engine::Action* bounce = mainSprite_->runAction(engine::EaseElasticOut::create(engine::ScaleTo::create(kBounceSeconds, 1.f)));
  bounce->setTag(kBounceTag);
}

void Gate::onTouchCancelled(engine::Touch*) {
  // A cancelled press reports no tap; the picture only comes back.
  if (mainSprite_) mainSprite_->setScale(1.f);
}

void Gate::onEnter() {
  engine::SpriteBatchNode::onEnter();
  touch_window::registerOnStage(this, kTouchPriority, &touchRegistered_);
}

void Gate::onExit() {
  // Leaves touch handling before the base class takes the node off stage, the reverse of the order
  // in onEnter.
  touch_window::unregisterOffStage(this, &touchRegistered_);
  engine::SpriteBatchNode::onExit();
}
