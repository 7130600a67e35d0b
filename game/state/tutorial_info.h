// The tutorial step (0-14) and its bonuses. Steps 8-10 are the scripted
// first cat, above 10 real cats come, 14 is done.
#pragma once

#include <cstdint>
#include <string>

class TutorialInfo {
 public:
  static constexpr int kDoneStep = 14;

  TutorialInfo() = default;
  virtual ~TutorialInfo() = default;

  int getStep() const;
  bool isDone() const;
  // Next step, saved at once, then "clear_tutorial_step"; nothing when done.
  void nextStep();
  bool catInRoom() const;  // steps 8, 9 and 10
  // Bonus i (0 or 1) has creatures and a message.
  bool existsBonus(int i) const;
  std::string getTutorialBonusMessage(int i) const;
  int getTutorialBonus(int i) const;
  void giveClearBonus(int i);  // not saved here
  void giveInitBonus();        // the first creature; not saved here
  // Records the scripted cat's visit when no visit is stored yet.
  void makeFirstCatHistory(int64_t t);
};
