/*
 * Gives a node touch and back-key input while it is running, and builds the single-colour layer on
 * top of that. The enabled flags hold what the caller wants, the registered flags what the
 * dispatchers have been told. onEnter registers what is wanted; onExit withdraws the registrations
 * but keeps the wishes, so a layer that enters again gets its input back.
 */
#include "platform/engine/layer.h"

#include "platform/engine/director.h"

namespace engine {

namespace {
TouchDispatcher* touches() { return Director::getInstance()->getTouchDispatcher(); }
KeypadDispatcher* keypad() { return Director::getInstance()->getKeypadDispatcher(); }
}  // namespace

Layer::Layer() = default;

Layer::~Layer() {
  if (touchRegistered_) touches()->removeDelegate(this);
  // The keypad dispatcher holds a bare pointer, so a layer destroyed while still registered has to
  // take itself out here.
  if (keypadRegistered_) keypad()->removeDelegate(this);
}

Layer* Layer::create() {
  auto* layer = new Layer();
  return autoreleased(layer, layer->init());
}

bool Layer::init() {
  coverVisibleArea();
  return true;
}

void Layer::registerWithTouchDispatcher() { touches()->addTargetedDelegate(this, touchPriority_, true); }

void Layer::unregisterTouches() {
  if (!touchRegistered_) return;
  touches()->removeDelegate(this);
  touchRegistered_ = false;
}

void Layer::setTouchEnabled(bool enabled) {
  if (touchEnabled_ == enabled) return;
  touchEnabled_ = enabled;
  // Outside the running state only the wish is recorded, and onEnter acts on it later.
  if (!isRunning()) return;
  if (enabled) {
    registerWithTouchDispatcher();
    touchRegistered_ = true;
  } else {
    unregisterTouches();
  }
}

void Layer::setTouchPriority(int priority) {
  if (touchPriority_ == priority) return;
  touchPriority_ = priority;
  // Without a registration storing the value is enough, as registerWithTouchDispatcher passes it
  // on next time.
  if (touchRegistered_) touches()->setPriority(this, priority);
}

void Layer::setKeypadEnabled(bool enabled) {
  if (keypadEnabled_ == enabled) return;
  keypadEnabled_ = enabled;
  if (!isRunning()) return;
  if (enabled) {
    keypad()->addDelegate(this);
  } else {
    keypad()->removeDelegate(this);
  }
  keypadRegistered_ = enabled;
}

void Layer::onEnter() {
  if (touchEnabled_ && !touchRegistered_) {
    registerWithTouchDispatcher();
    touchRegistered_ = true;
  }
  if (keypadEnabled_ && !keypadRegistered_) {
    keypad()->addDelegate(this);
    keypadRegistered_ = true;
  }
  Node::onEnter();
}

void Layer::onExit() {
  unregisterTouches();
  if (keypadRegistered_) {
    keypad()->removeDelegate(this);
    keypadRegistered_ = false;
  }
  Node::onExit();
}

bool Layer::onTouchBegan(Touch*) { return false; }

LayerColor::LayerColor() = default;

LayerColor* LayerColor::create(const Color4B& color) {
  Size size = Director::getInstance()->getVisibleSize();
  return create(color, size.width, size.height);
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
  auto* layer = new LayerColor();
  return autoreleased(layer, layer->initWithColor(color, width, height));
}

bool LayerColor::init() { return initWithColor(Color4B(0, 0, 0, 0)); }

bool LayerColor::initWithColor(const Color4B& color) {
  Size size = Director::getInstance()->getVisibleSize();
  return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
  if (!Layer::init()) return false;
  // The alpha belongs to the fill alone, so a half-clear background does not fade its children.
  setCascadeOpacityEnabled(false);
  setColor(Color3B(color.r, color.g, color.b));
  setOpacity(color.a);
  // Set after Layer::init, which runs coverVisibleArea, so that the size asked for is the one that
  // stands.
  setContentSize(Size(width, height));
  return true;
}

Color4B LayerColor::getColor4B() const {
  // The alpha is the displayed opacity, which can differ from the one given to initWithColor.
  return Color4B(getColor().r, getColor().g, getColor().b, getDisplayedOpacity());
}

}  // namespace engine
