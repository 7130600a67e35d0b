// The base of every modal dialog and pop-up: a dimmed full-screen layer that
// swallows every touch at priority -140, gives its content lower (earlier)
// priorities by depth, brings the content in with an enter action, closes
// on the back key and tells one listener when it closes.
//
// Creation: a subclass's static create...() allocates it, its initWith...()
// stores the parameters and runs ModalLayer::init(); the caller sets the tag
// and the close listener and calls show(). A dialog that closes itself from
// one of its own call-backs stays valid until that call-back has returned:
// the engine destroys released nodes only at the end of the tick.
//
// Back key: only the dialog shown last closes, so one key closes one
// dialog even when several are on the stage.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/engine/action.h"
#include "platform/engine/layer.h"

class ModalLayer : public engine::LayerColor {
 public:
  static constexpr int kLayerTouchPriority = -140;
  static constexpr int kViewTouchPriority = -141;
  static constexpr uint8_t kDimOpacity = 144;
  static constexpr float kEnterSeconds = 0.5f;

  // Stores the listener; a later call replaces it. (nullptr, nullptr) removes it.
  template <typename T>
  void setOnCloseListener(T* target, void (T::*callback)(engine::Node*)) {
    if (!target || !callback) {
      closeListener_ = nullptr;
      return;
    }
    closeListener_ = [target, callback](engine::Node* dialog) { (target->*callback)(dialog); };
  }
  bool hasCloseListener() const { return static_cast<bool>(closeListener_); }

  // Adds the dialog to the topmost ancestor of node (the running scene).
  void show(engine::Node* node);
  // Calls the listener, removes the dialog with clean-up and clears the
  // visible flag.
  void close();

  // True from the moment any dialog enters the stage until any dialog closes
  // or the last one on the stage leaves it (with its scene).
  static bool isVisibled();

  // 1 until a purchase dialog made a purchase.
  int32_t cancelled = 1;

  bool onTouchBegan(engine::Touch* touch) override;
  void keyBackClicked() override;
  void onEnter() override;
  void onExit() override;

  // Gives node the priority when it is a layer, and its children one less
  // per depth.
  static void setTouchPriorityRecursive(engine::Node* node, int priority);

 protected:
  ModalLayer();
  ~ModalLayer() override;

  // The set-up: the dimmed layer, touches, the view and its enter action.
  // False when the layer or the view cannot be made.
  bool init() override;

  // The node that holds the dialog's whole content.
  virtual engine::Node* createView() = 0;
  // The action that brings the view in, or null. The default drops it from
  // above the visible area back to its place with a back-out easing.
  virtual engine::Action* createEnterAction(engine::Node* view);

  // The centre of the visible area, where the dialogs' panels sit.
  static engine::Vec2 visibleCentre();
  // Anchors a close button at its right middle on the panel's upper-right corner.
  static void placeCloseButton(engine::Node* button, const engine::Size& panel);

  // The subclass's factory tail: autoreleased when initialised, else
  // destroyed and null.
  template <typename T>
  static T* finishCreate(T* dialog, bool initialised) {
    return engine::autoreleased(dialog, initialised);
  }

 private:
  bool isTopDialog() const;

  std::function<void(engine::Node*)> closeListener_;
  static bool visibled_;
  static std::vector<const ModalLayer*> onStage_;  // in the order they entered
};
