// The floating labels of the home tab: "+N" for gate taps and the cat's
// bonus, "-N" for what the cat ate. Each rises 100 units while it fades
// out in 3 s, then goes.
#include <string>

#include "game/scenes/home_layer.h"
#include "game/scenes/scene_random.h"
#include "game/state/text_util.h"
#include "platform/engine/actions_instant.h"
#include "platform/engine/actions_interval.h"

namespace {
constexpr float kFontSize = 30.f;
constexpr float kRiseSeconds = 3.f;
constexpr float kRise = 100.f;
constexpr float kGateLabelLift = 400.f;
const engine::Color3B kEatenColour{250, 31, 5};
}  // namespace

// The label joins the layer itself, not labelNode_, so the point is in layer coordinates. Fade and
// rise share one duration, so the removal callback after them runs when both have ended.
void HomeLayer::runFloatingLabel(engine::Label* label, const engine::Vec2& point) {
  label->setPosition(point);
  label->setVisible(true);
  label->stopAllActions();
  addChild(label);
  label->runAction(engine::Sequence::create(
      {engine::Spawn::create({engine::FadeOut::create(kRiseSeconds), engine::MoveBy::create(kRiseSeconds, engine::Vec2(0.f, kRise))}),
       engine::CallFuncN::create([this](engine::Node* node) { onLabelAnimationFinished(node); })}));
}

void HomeLayer::showTapLabels(const engine::Vec2& point, unsigned long long count) {
  std::string number;
  TextUtil::seperateByComma(number, count);
  engine::Label* label = engine::Label::create("+" + number, kFont, kFontSize);
  if (!label) return;
  label->enableShadow(engine::Size(2.f, -2.f), 0.8f, 0.5f);
  runFloatingLabel(label, point);
}

void HomeLayer::showTapLabels() {
  GameData* game = GameData::getInstance();
  GateInfo* gate = game->getGateInfo(game->getCurrentGateLevel());
  // With no GateInfo for the current level the tap still shows a label, "+0".
  unsigned long long n = gate ? static_cast<unsigned long long>(gate->getIncreasePerTap()) : 0;
  // Moves the label up to 10 units to either side of the layer's centre, so quick taps don't
  // overlap exactly. With a width of 640 and r = 0.25, x is 5 - 10 + 320 = 315. The height counts
  // from the room's bottom edge.
  float r = static_cast<float>(scene_random::unit());
  const engine::Size& room = roomNode_->getContentSize();
  engine::Vec2 point(r * 20.f - 10.f + getContentSize().width / 2.f,
                     roomNode_->getPositionY() + kGateLabelLift - room.height / 2.f);
  showTapLabels(point, n);
}

void HomeLayer::showMouseEatenLabel(unsigned long long count) {
  // abovePointOfCat() below reads currentCat_ without a check, so a cat already gone gets no
  // label.
  if (!currentCat_) return;
  std::string number;
  TextUtil::seperateByComma(number, count);
  engine::Label* label = engine::Label::create("-" + number, kFont, kFontSize);
  if (!label) return;
  label->enableShadow(engine::Size(2.f, -2.f), 0.5f, 0.5f);
  label->setColor(kEatenColour);
  runFloatingLabel(label, abovePointOfCat());
}

void HomeLayer::onLabelAnimationFinished(engine::Node* label) { label->removeFromParentAndCleanup(true); }
