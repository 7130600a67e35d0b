// The capture's result pop-up: face found (retake or ok, with the photo),
// no face or a failure (retake), or the face models done (done, with the
// photo). It neither dims the screen nor claims touches of its own, and the
// back key does nothing on it; a button tells the delegate, plays the tap
// sound and closes the pop-up.
#pragma once

#include "game/ui/modal_layer.h"
#include "platform/engine/control_button.h"

class CameraPopupDelegate;

class CameraPopup : public ModalLayer {
 public:
  enum PopupType { kPopupOk = 0, kPopupNg = 1, kPopupDone = 2 };
  enum ButtonType { kButtonRetake = 0, kButtonOk = 1, kButtonDone = 2 };

  static constexpr float kPhotoWidth = 300;
  static constexpr float kPhotoCentreY = 370;
  static constexpr float kButtonBottom = 20;
  static constexpr float kButtonGap = 12;
  static constexpr const char* kPhotoFile = "temp_face.png";

  static CameraPopup* createWithPopupType(PopupType type);
  virtual bool initWithPopupType(PopupType type);

  virtual CameraPopupDelegate* getDelegate() const { return delegate_; }
  virtual void setDelegate(CameraPopupDelegate* delegate) { delegate_ = delegate; }

  PopupType getPopupType() const { return type_; }
  engine::Node* getView() const { return view_; }

  void onTapButton(engine::Ref* sender);
  void cbActionDone();

  bool onTouchBegan(engine::Touch* touch) override;
  void keyBackClicked() override;
  void onEnter() override;

 protected:
  CameraPopup() = default;
  engine::Node* createView() override;

 private:
  engine::ControlButton* createButton(ButtonType type);
  void addPhoto();

  CameraPopupDelegate* delegate_ = nullptr;
  PopupType type_ = kPopupNg;
  engine::Node* view_ = nullptr;
};

class CameraPopupDelegate {
 public:
  virtual ~CameraPopupDelegate() = default;
  virtual void onTapPopupButton(CameraPopup::ButtonType button) = 0;
};
