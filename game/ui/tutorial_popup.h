// The picture that explains one tutorial step. It rises from below the
// screen, tilted, and straightens; until then it takes no touches and its
// OK button is disabled. OK sends it back down and closes it, which calls
// the playfield's close listener.
#pragma once

#include "game/ui/modal_layer.h"
#include "platform/engine/control_button.h"
#include "platform/engine/sprite.h"

class TutorialPopup : public ModalLayer {
 public:
  // Null for a step without a picture (steps other than 2, 4, 7, 9, 11, 13).
  static TutorialPopup* createWithTutorialStep(int step);
  virtual bool initWithTutorialStep(int step);
  // The picture of a step, 0 when it has none.
  static int pictureForStep(int step);

  void cbEnterActionDone();
  void onTapOK(engine::Ref* sender, engine::ControlButton::ControlEvent event);
  void cbActionDone();
  void onTouchEnded(engine::Touch* touch) override;

  engine::ControlButton* getOkButton() const { return okButton_; }
  bool isReady() const { return ready_; }

 protected:
  TutorialPopup() = default;
  engine::Node* createView() override;
  engine::Action* createEnterAction(engine::Node* view) override;

 private:
  engine::Vec2 belowScreen() const;

  engine::Sprite* picture_ = nullptr;
  engine::ControlButton* okButton_ = nullptr;
  int pictureNumber_ = 0;
  bool ready_ = false;
};
