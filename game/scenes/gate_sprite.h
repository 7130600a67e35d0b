// The hole in the room from which creatures come when it is tapped: the
// picture of the current gate level (packaged or composed), a bounce when
// pressed, and one tap listener. It places itself on the room's horizon and
// gives the point where gate creatures are born.
#pragma once

#include <functional>

#include "platform/engine/geometry.h"
#include "platform/engine/sprite.h"
#include "platform/engine/sprite_batch_node.h"
#include "platform/engine/touch_dispatcher.h"

class Gate : public engine::SpriteBatchNode, public engine::TouchDelegate {
 public:
  static constexpr int kTouchPriority = -138;
  static constexpr int kBounceTag = 1;
  static constexpr int kMaxLevel = 5;

  using TouchListener = std::function<void(Gate*)>;

  static Gate* create();
  ~Gate() override;
  // The picture of a level's sheet (composed when there is one), for
  // loading it ahead.
  static std::string sheetPicture(int level);

  bool onTouchBegan(engine::Touch* touch) override;
  void onTouchEnded(engine::Touch* touch) override;
  void onTouchCancelled(engine::Touch* touch) override;
  virtual bool getEnable() const { return enable_; }
  virtual void setEnable(bool enable) { enable_ = enable; }

  void setLevel(int level);
  int getLevel() const { return level_; }
  void setHorizon(float horizon);
  void setRoomRect(const engine::Rect& rect);
  void updatePosition();
  void setTouchListener(TouchListener listener) { listener_ = std::move(listener); }
  // Taps count only inside this window (world coordinates; none = anywhere).
  void setTouchWindow(const engine::Rect& window) { touchWindow_ = window; }

  // Where gate creatures are born, in the room's coordinates.
  const engine::Vec2& getBirthPoint() const { return birthPoint_; }
  engine::Sprite* getMainSprite() const { return mainSprite_; }

  void onEnter() override;
  void onExit() override;

 protected:
  Gate() = default;
  bool init() override;

 private:
  bool loadSheet(int level);
  engine::Sprite* makeMainSprite(int level);

  bool enable_ = true;
  engine::Sprite* mainSprite_ = nullptr;  // a child of the batch
  int level_ = -1;
  float horizon_ = 0.f;
  engine::Rect roomRect_;
  TouchListener listener_;
  engine::Vec2 birthPoint_;
  engine::Rect touchWindow_;
  bool touchRegistered_ = false;
};
