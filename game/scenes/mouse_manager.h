// A pool of creatures for one cage: living, dying and free lists. A
// creature cycles living -> dying -> free -> living and keeps the tag it was
// made with. The pool is a picture of the population only; it never
// changes the game's counts. Owned by the playfield (new/delete).
#pragma once

#include <vector>

#include "game/scenes/mub_sprite.h"
#include "platform/engine/geometry.h"
#include "platform/engine/action.h"
#include "platform/engine/node.h"
#include "platform/engine/ref.h"

class MouseManager {
 public:
  static constexpr int kFirstTag = 10000;

  MouseManager(engine::Node* parent, const engine::Rect& cage, int max, float scale, bool voice);
  ~MouseManager();
  MouseManager(const MouseManager&) = delete;
  MouseManager& operator=(const MouseManager&) = delete;

  // A creature at p (in the parent's coordinates), or null when the pool is
  // full.
  Mouse* boreMouse(const engine::Vec2& p);
  Mouse* boreMouseSomewhere();
  // Kills a living creature of this pool; anything else (null, dying, free,
  // another pool's) is skipped, so a creature dies at most once.
  void killMouse(Mouse* mouse);
  void fallMouse(Mouse* mouse);
  void killMouseOutsideRect(const engine::Rect* rect);
  void fallLowerMouse();
  void surpriseAllMice();
  void reorderMouse();
  // A creature frozen for a meal that did not happen walks on again (when
  // it still lives in this pool).
  void releaseFrozenMouse(Mouse* mouse);

  Mouse* findDeliciousMouse() const;
  Mouse* getOldestMouse() const;
  Mouse* getNewestMouse() const;
  int getNumberOfLivingMouse() const { return static_cast<int>(living_.size()); }
  int getLivingMouseCount() const { return getNumberOfLivingMouse(); }
  int getDyingMouseCount() const { return static_cast<int>(dying_.size()); }
  int getFreeMouseCount() const { return static_cast<int>(free_.size()); }
  bool isLiving(const Mouse* mouse) const;
  // Creatures made so far; each is in exactly one list.
  int getMadeCount() const { return made_; }

  void setVoiceTime(Mouse* mouse, bool first);

  const engine::Rect& getCage() const { return cage_; }
  int getMax() const { return max_; }
  engine::Node* getParent() const { return parent_; }

 private:
  using List = std::vector<engine::RefPtr<Mouse>>;
  static bool take(List& list, Mouse* mouse);
  // Runs action on a dying creature, then moves it to the free list.
  void retireAfter(Mouse* mouse, engine::FiniteTimeAction* action);
  void moveToFree(Mouse* mouse);
  // The living creatures as the loop begins.
  std::vector<Mouse*> livingSnapshot() const;

  List living_;
  List dying_;
  List free_;
  engine::Node* parent_;
  engine::Rect cage_;
  int max_;
  float scale_;
  bool voice_;
  int made_ = 0;
};
