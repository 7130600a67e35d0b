// Frame animations: a list of frames shown one after the other on a node
// through Node::setDisplayFrame.
//
// Each frame is shown for delayPerUnit seconds (frames carry one delay unit
// each); the whole list runs `loops` times. Frame i of a pass shows from
// progress i / n of that pass on. With restoreOriginalFrame set, the frame
// the node showed when the animation started is shown again when it stops
// (at its end, or when it is stopped early). An animation without frames
// lasts no time and changes nothing.
#pragma once

#include <vector>

#include "platform/engine/action.h"
#include "platform/engine/ref.h"
#include "platform/engine/sprite_frame.h"

namespace engine {

class Animation : public Ref {
 public:
  static Animation* create(const std::vector<SpriteFrame*>& frames, float delayPerUnit,
                           unsigned loops = 1);

  const std::vector<RefPtr<SpriteFrame>>& getFrames() const { return frames_; }
  float getDelayPerUnit() const { return delayPerUnit_; }
  unsigned getLoops() const { return loops_; }
  void setLoops(unsigned loops) { loops_ = loops; }
  bool getRestoreOriginalFrame() const { return restoreOriginalFrame_; }
  void setRestoreOriginalFrame(bool restore) { restoreOriginalFrame_ = restore; }
  // One pass, in seconds.
  float getDuration() const;

 private:
  Animation(const std::vector<SpriteFrame*>& frames, float delayPerUnit, unsigned loops);
  std::vector<RefPtr<SpriteFrame>> frames_;
  float delayPerUnit_;
  unsigned loops_;
  bool restoreOriginalFrame_ = false;
};

class Animate : public ActionInterval {
 public:
  static Animate* create(Animation* animation);
  void startWithTarget(Node* target) override;
  void update(float t) override;
  void stop() override;
  Animation* getAnimation() const { return animation_.get(); }

 private:
  explicit Animate(Animation* animation);
  void show(size_t index);
  RefPtr<Animation> animation_;
  RefPtr<SpriteFrame> originalFrame_;
  long shown_ = -1;  // index of the frame on the node, -1 before the first
  unsigned pass_ = 0;
};

}  // namespace engine
