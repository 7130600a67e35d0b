// The story shown once before the tutorial: the roll of prologue_roll.h
// scrolls up at 70 units a second between two framing pictures, with the
// cat music; a skip button ends it early. Its end advances the tutorial to
// step 1 (when it has not started) and fades to the main scene.
#pragma once

#include "platform/engine/layer.h"

namespace engine {
class ControlButton;
class Scene;
}  // namespace engine

class PrologueScene : public engine::Layer {
 public:
  static constexpr float kRollSpeed = 70.f;   // units a second
  static constexpr float kFirstDelay = 0.5f;  // before the first block moves
  static constexpr float kFadeSeconds = 1.f;

  static engine::Scene* scene();
  static PrologueScene* create();
  bool init() override;
  void onEnter() override;
  void onExit() override;

  void onTapSkip(engine::Ref* sender, unsigned event);
  // Runs once: the skip button is disabled and the roll stopped.
  void nextScene();

  engine::ControlButton* getSkipButton() const { return skipButton_; }
  // The seconds from set-up until the roll ends by itself.
  float getRollDuration() const { return rollDuration_; }

 private:
  PrologueScene() = default;
  void addRoll(const engine::Size& visible);
  void addSkipButton(const engine::Size& visible);

  engine::ControlButton* skipButton_ = nullptr;
  float rollDuration_ = 0.f;
};
