// Layers: nodes the size of the visible area that take touches (one at a
// time, swallowing what they claim) and the back key; colour layers add a
// rectangle of one colour.
//
// A layer registers with the touch dispatcher while it is running and
// touch-enabled, at its touch priority (0 unless set), and with the keypad
// dispatcher while it is running and keypad-enabled. Its position is its
// lower-left corner (the anchor is ignored for placing it).
#pragma once

#include "platform/engine/color.h"
#include "platform/engine/keypad_dispatcher.h"
#include "platform/engine/node.h"
#include "platform/engine/touch_dispatcher.h"

namespace engine {

class Layer : public Node, public TouchDelegate, public KeypadDelegate {
 public:
  static Layer* create();
  bool init() override;
  ~Layer() override;

  void setTouchEnabled(bool enabled);
  bool isTouchEnabled() const { return touchEnabled_; }
  // Takes effect at once when registered (after the dispatch in progress).
  void setTouchPriority(int priority);
  int getTouchPriority() const { return touchPriority_; }
  void setKeypadEnabled(bool enabled);
  bool isKeypadEnabled() const { return keypadEnabled_; }

  // Registers this layer as a swallowing targeted handler; override to
  // register differently.
  virtual void registerWithTouchDispatcher();

  void onEnter() override;
  void onExit() override;

  // Refuses by default.
  bool onTouchBegan(Touch* touch) override;

 protected:
  Layer();

 private:
  void unregisterTouches();
  bool touchEnabled_ = false;
  bool keypadEnabled_ = false;
  bool touchRegistered_ = false;
  bool keypadRegistered_ = false;
  int touchPriority_ = 0;
};

// A layer drawn as one rectangle of colour, its opacity the colour's alpha.
// Its opacity does not cascade to its children.
class LayerColor : public Layer {
 public:
  // The size of the visible area.
  static LayerColor* create(const Color4B& color);
  static LayerColor* create(const Color4B& color, float width, float height);
  virtual bool initWithColor(const Color4B& color, float width, float height);
  bool initWithColor(const Color4B& color);
  bool init() override;

  Color4B getColor4B() const;

  void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

 protected:
  LayerColor();
};

}  // namespace engine
