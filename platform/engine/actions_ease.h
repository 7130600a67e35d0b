// Easings: an interval action whose progress is bent by a curve.
//
//   EaseIn(rate)      t^rate
//   EaseOut(rate)     t^(1 / rate)
//   EaseInOut(rate)   u = 2t: u < 1: u^rate / 2, else 1 - (2 - u)^rate / 2
//   EaseElasticOut(p) 0 and 1 at the ends, else
//                     2^(-10 t) sin((t - p / 4) 2 pi / p) + 1; p = 0.3 by default
//   EaseBounceOut     the usual four-arc bounce: 7.5625 t^2 below 1 / 2.75, then
//                     arcs centred at 1.5, 2.25 and 2.625 over 2.75 lifted to
//                     0.75, 0.9375 and 0.984375
//   EaseBackOut       u = t - 1: u^2 ((o + 1) u + o) + 1 with o = 1.70158
#pragma once

#include "platform/engine/action.h"
#include "platform/engine/ref.h"

namespace engine {

class ActionEase : public ActionInterval {
 public:
  void startWithTarget(Node* target) override;
  void stop() override;
  void update(float t) override;
  ActionInterval* getInnerAction() const { return inner_.get(); }
  // The curve, t in [0, 1].
  virtual float ease(float t) const = 0;

 protected:
  explicit ActionEase(ActionInterval* action);
  RefPtr<ActionInterval> inner_;
};

class EaseIn : public ActionEase {
 public:
  static EaseIn* create(ActionInterval* action, float rate);
  float ease(float t) const override;

 private:
  EaseIn(ActionInterval* action, float rate) : ActionEase(action), rate_(rate) {}
  float rate_;
};

class EaseOut : public ActionEase {
 public:
  static EaseOut* create(ActionInterval* action, float rate);
  float ease(float t) const override;

 private:
  EaseOut(ActionInterval* action, float rate) : ActionEase(action), rate_(rate) {}
  float rate_;
};

class EaseInOut : public ActionEase {
 public:
  static EaseInOut* create(ActionInterval* action, float rate);
  float ease(float t) const override;

 private:
  EaseInOut(ActionInterval* action, float rate) : ActionEase(action), rate_(rate) {}
  float rate_;
};

class EaseElasticOut : public ActionEase {
 public:
  static EaseElasticOut* create(ActionInterval* action, float period = 0.3f);
  float ease(float t) const override;

 private:
  EaseElasticOut(ActionInterval* action, float period) : ActionEase(action), period_(period) {}
  float period_;
};

class EaseBounceOut : public ActionEase {
 public:
  static EaseBounceOut* create(ActionInterval* action);
  float ease(float t) const override;

 private:
  explicit EaseBounceOut(ActionInterval* action) : ActionEase(action) {}
};

class EaseBackOut : public ActionEase {
 public:
  static EaseBackOut* create(ActionInterval* action);
  float ease(float t) const override;

 private:
  explicit EaseBackOut(ActionInterval* action) : ActionEase(action) {}
};

}  // namespace engine
