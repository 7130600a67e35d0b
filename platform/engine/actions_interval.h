// Interval actions: changes spread over a duration, and their composites.
//
// Closed forms, with t the progress (action.h) and the start values read
// when the action starts:
//   MoveBy   position = start + delta t          MoveTo: delta = end - start
//   JumpBy   x = start.x + delta.x t, y = start.y + delta.y t + 4 h f (1 - f),
//            f = frac(t jumps)                   JumpTo: delta = end - start
//   ScaleTo  scale = start + (end - start) t, x and y apart; ScaleBy: end = start s
//   RotateBy rotation = start + angle t
//   RotateTo rotation = start + d t, d = end - start brought into [-180, 180]
//            (the shorter way round)
//   FadeTo   opacity = trunc(start + (end - start) t); FadeIn ends at 255 and
//            FadeOut at 0, both from the current opacity
//   TintTo   each channel trunc(start + (end - start) t)
//   TintBy   each channel trunc(start + delta t), kept within 0..255
//   Blink    hidden while frac(t n) >= 0.5, i.e. in the second half of each
//            of the n blinks; the visibility the node had is restored when
//            the blink stops
// Composites call update() on their parts. Every part of a sequence is
// started when the sequence reaches it and finished (update(1), stop) exactly
// once, so zero-length parts and call-backs run exactly once, in order, even
// when one tick passes several of them. A spawn runs its parts together for
// the longest one's duration. A repeat runs its action n times back to back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "platform/engine/action.h"
#include "platform/engine/color.h"
#include "platform/engine/geometry.h"
#include "platform/engine/ref.h"

namespace engine {

class MoveBy : public ActionInterval {
 public:
  static MoveBy* create(float duration, const Vec2& delta);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  MoveBy(float duration, const Vec2& delta) : ActionInterval(duration), delta_(delta) {}
  Vec2 delta_;
  Vec2 start_;
};

class MoveTo : public MoveBy {
 public:
  static MoveTo* create(float duration, const Vec2& position);
  void startWithTarget(Node* target) override;

 private:
  MoveTo(float duration, const Vec2& position) : MoveBy(duration, Vec2()), end_(position) {}
  Vec2 end_;
};

class JumpBy : public ActionInterval {
 public:
  static JumpBy* create(float duration, const Vec2& delta, float height, int jumps);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  JumpBy(float duration, const Vec2& delta, float height, int jumps)
      : ActionInterval(duration), delta_(delta), height_(height), jumps_(jumps) {}
  Vec2 delta_;
  float height_;
  int jumps_;
  Vec2 start_;
};

class JumpTo : public JumpBy {
 public:
  static JumpTo* create(float duration, const Vec2& position, float height, int jumps);
  void startWithTarget(Node* target) override;

 private:
  JumpTo(float duration, const Vec2& position, float height, int jumps)
      : JumpBy(duration, Vec2(), height, jumps), end_(position) {}
  Vec2 end_;
};

class ScaleTo : public ActionInterval {
 public:
  static ScaleTo* create(float duration, float scale);
  static ScaleTo* create(float duration, float scaleX, float scaleY);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  ScaleTo(float duration, float sx, float sy) : ActionInterval(duration), endX_(sx), endY_(sy) {}
  float endX_, endY_;
  float startX_ = 1.f, startY_ = 1.f;
};

class ScaleBy : public ScaleTo {
 public:
  static ScaleBy* create(float duration, float scale);
  static ScaleBy* create(float duration, float scaleX, float scaleY);
  void startWithTarget(Node* target) override;

 private:
  ScaleBy(float duration, float sx, float sy) : ScaleTo(duration, sx, sy), byX_(sx), byY_(sy) {}
  float byX_, byY_;
};

class RotateBy : public ActionInterval {
 public:
  static RotateBy* create(float duration, float degrees);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  RotateBy(float duration, float degrees) : ActionInterval(duration), angle_(degrees) {}
  float angle_;
  float start_ = 0.f;
};

class RotateTo : public RotateBy {
 public:
  static RotateTo* create(float duration, float degrees);
  void startWithTarget(Node* target) override;

 private:
  RotateTo(float duration, float degrees) : RotateBy(duration, 0.f), end_(degrees) {}
  float end_;
};

class FadeTo : public ActionInterval {
 public:
  static FadeTo* create(float duration, uint8_t opacity);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 protected:
  FadeTo(float duration, uint8_t opacity) : ActionInterval(duration), end_(opacity) {}
  uint8_t end_;
  uint8_t start_ = 255;
};

class FadeIn : public FadeTo {
 public:
  static FadeIn* create(float duration);

 private:
  explicit FadeIn(float duration) : FadeTo(duration, 255) {}
};

class FadeOut : public FadeTo {
 public:
  static FadeOut* create(float duration);

 private:
  explicit FadeOut(float duration) : FadeTo(duration, 0) {}
};

class TintTo : public ActionInterval {
 public:
  static TintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  TintTo(float duration, const Color3B& color) : ActionInterval(duration), end_(color) {}
  Color3B end_;
  Color3B start_;
};

class TintBy : public ActionInterval {
 public:
  static TintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
  void startWithTarget(Node* target) override;
  void update(float t) override;

 private:
  TintBy(float duration, int16_t r, int16_t g, int16_t b)
      : ActionInterval(duration), deltaR_(r), deltaG_(g), deltaB_(b) {}
  int16_t deltaR_, deltaG_, deltaB_;
  Color3B start_;
};

class Blink : public ActionInterval {
 public:
  static Blink* create(float duration, int blinks);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  Blink(float duration, int blinks) : ActionInterval(duration), blinks_(blinks) {}
  int blinks_;
  bool originalVisible_ = true;
};

class DelayTime : public ActionInterval {
 public:
  static DelayTime* create(float duration);

 private:
  explicit DelayTime(float duration) : ActionInterval(duration) {}
};

class Sequence : public ActionInterval {
 public:
  // Null parts are left out; null when nothing is left.
  static Sequence* create(std::initializer_list<FiniteTimeAction*> actions);
  static Sequence* create(const std::vector<FiniteTimeAction*>& actions);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  Sequence(const std::vector<FiniteTimeAction*>& actions, float duration);
  std::vector<RefPtr<FiniteTimeAction>> actions_;
  std::vector<float> starts_;
  std::size_t next_ = 0;
  bool currentStarted_ = false;
};

class Spawn : public ActionInterval {
 public:
  static Spawn* create(std::initializer_list<FiniteTimeAction*> actions);
  static Spawn* create(const std::vector<FiniteTimeAction*>& actions);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  Spawn(const std::vector<FiniteTimeAction*>& actions, float duration);
  std::vector<RefPtr<FiniteTimeAction>> actions_;
  std::vector<bool> finished_;
};

class Repeat : public ActionInterval {
 public:
  static Repeat* create(FiniteTimeAction* action, unsigned times);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;

 private:
  Repeat(FiniteTimeAction* action, unsigned times);
  RefPtr<FiniteTimeAction> inner_;
  unsigned times_;
  unsigned completed_ = 0;
  bool innerStarted_ = false;
};

}  // namespace engine
