// The capture scene's loading layer: an endless frame animation while the
// photo is analysed or the models are built, with a progress bar and the
// synthesis tips during the building.
#include <cstdio>

#include "game/face/camera_scene.h"
#include "game/face/character_templates.h"
#include "platform/engine/actions_interval.h"
#include "platform/engine/animation.h"
#include "platform/engine/director.h"

namespace {

constexpr int kLoadingFrames = 12;
constexpr float kLoadingFrameSeconds = 0.07f;
constexpr float kProgressFrameY = -30;
constexpr float kProgressFrameScaleY = 4;
constexpr float kTipsAboveLoading = 50;
constexpr float kTipsFontSize = 28;
constexpr float kTipsMargin = 80;
constexpr const char* kFont = "fonts/FOT-SlumpStd-DB.ttf";

std::string frameName(const char* format, int n) {
  char name[96];
  std::snprintf(name, sizeof name, format, n);
  return name;
}

}  // namespace

// Starts from nothing by removing any earlier layer. The progress bar and tips are added only if
// the state is already kStateSynthesising, and the first tip is taken from tipsShown_, so the
// caller has to set both before the call.
void CameraScene::addLoadingLayer(const char* frameFormat) {
  removeLoadingLayer();
  engine::Director* director = engine::Director::getInstance();
  const engine::Size visible = director->getVisibleSize();
  const engine::Vec2 origin = director->getVisibleOrigin();
  // If this sprite can't be made, the method ends with all three layer pointers null, which
  // advanceProgress and changeTips both tolerate.
  loadingLayer_ = engine::Sprite::createWithSpriteFrameName("bar_animation.png");
  if (!loadingLayer_) return;
  loadingLayer_->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
  baseLayer_->addChild(loadingLayer_);
  const engine::Size size = loadingLayer_->getContentSize();

  if (engine::Sprite* animation = engine::Sprite::createWithSpriteFrameName(frameName(frameFormat, 0))) {
    animation->setPosition(size.width / 2, size.height / 2);
    loadingLayer_->addChild(animation);
    std::vector<engine::SpriteFrame*> frames;
    for (int i = 0; i < kLoadingFrames; ++i) {
      // A frame that can't be resolved is skipped, so the loop gets shorter instead of failing.
      // With all 12 frames one pass lasts 12 * 0.07 = 0.84 seconds.
      if (engine::SpriteFrame* frame = engine::resolveSpriteFrame(frameName(frameFormat, i))) frames.push_back(frame);
    }
    engine::Animation* loop = engine::Animation::create(frames, kLoadingFrameSeconds);
    loop->setRestoreOriginalFrame(true);
    animation->runAction(engine::RepeatForever::create(engine::Animate::create(loop)));
  }

  if (getCameraSceneState() != kStateSynthesising) return;
  engine::Sprite* frame = engine::Sprite::createWithSpriteFrameName("bg_howlong.png");
  progressBar_ = engine::Sprite::createWithSpriteFrameName("howlong.png");
  tipsLabel_ = engine::Label::create("", kFont, kTipsFontSize, engine::Size(0, 0), engine::TextHAlignment::Left);
  if (!frame || !progressBar_ || !tipsLabel_) return;
  frame->setPosition(size.width / 2, kProgressFrameY);
  frame->setScaleY(kProgressFrameScaleY);
  loadingLayer_->addChild(frame);
  // Anchored at its left edge, so a growing X scale extends the bar to the right only.
  progressBar_->setAnchorPoint(engine::Vec2(0, 0.5f));
  progressBar_->setPosition(0, frame->getContentSize().height / 2);
  progressBar_->setScaleX(0);
  frame->addChild(progressBar_);
  tipsLabel_->setColor(engine::Color3B(0, 0, 0));
  // Anchored at its bottom edge, so a tip with more lines grows upwards, away from the layer.
  tipsLabel_->setAnchorPoint(engine::Vec2(0.5f, 0));
  tipsLabel_->setPosition(size.width / 2, size.height + kTipsAboveLoading);
  loadingLayer_->addChild(tipsLabel_);
  changeTips();
}

// Shows the tip with index tipsShown_ and then counts it. Once all ten have been shown the index
// is 10 and the last tip stays on screen.
void CameraScene::changeTips() {
  const int n = tipsShown_;
  if (n > kSynthesisTipCount - 1 || !tipsLabel_) return;
  const float limit = engine::Director::getInstance()->getVisibleSize().width - kTipsMargin;
  // The limit set for an earlier long tip is cleared first, so the width measured below is the new
  // text's own. Only a text wider than the limit gets a fixed width to wrap in.
  tipsLabel_->setDimensions(engine::Size(0, 0));
  tipsLabel_->setString(kSynthesisTips[n]);
  if (tipsLabel_->getContentSize().width > limit) tipsLabel_->setDimensions(engine::Size(limit, 0));
  tipsShown_ = n + 1;
}

// The bar and label sit under the layer and go with it, so their pointers are cleared here too.
// Calling this without a layer does no harm.
void CameraScene::removeLoadingLayer() {
  if (loadingLayer_) loadingLayer_->removeFromParent();
  loadingLayer_ = nullptr;
  progressBar_ = nullptr;
  tipsLabel_ = nullptr;
}
