// View of one gate level: its record, whether it is bought, and the taps.
#pragma once

#include <string>

struct GateConfig;

class GateInfo {
 public:
  explicit GateInfo(int level) : level_(level) {}
  virtual ~GateInfo() = default;

  int getLevel() const { return level_; }
  std::string getName() const;
  std::string getDesc() const;
  std::string getLockDesc() const;
  unsigned long long getPrice() const;
  int getIncreasePerTap() const;  // "tap_add"
  double getBonus() const;
  int getUnlockTap() const;
  bool isLocked() const;  // taps < "unlock_tap"
  bool isSecret() const;  // level > 0 and the level below not bought
  bool isPurchased() const;
  bool purchase();

 private:
  const GateConfig* record() const;
  int level_;
};
