// A production multiplier for a time, keyed by a reward item. The
// configuration fills no reward items, so the boost only runs down what the
// store already holds.
#pragma once

struct SrwsItem;

class MpsBoost {
 public:
  MpsBoost() = default;
  virtual ~MpsBoost() = default;

  double getBonus() const;
  double getRemainingBonusTime() const;
  bool inBonusTime() const;
  void elapse(float dt);
  bool isEnable() const { return false; }
  const SrwsItem* findItem(const char* key) const;
  bool hasKey(const char* key) const { return findItem(key) != nullptr; }
  void reserve(const char* key);
  bool purchase(const char* key);
  void cancelReserve();
};
