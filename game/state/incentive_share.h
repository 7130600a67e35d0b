// The production bonus earned by sharing the game.
#pragma once

#include <cstdint>
#include <string>

class IncentiveShare {
 public:
  IncentiveShare() = default;
  virtual ~IncentiveShare() = default;

  std::string getTitle() const;
  std::string getDesc() const;
  std::string getInvalidDesc() const;
  double getBonus() const;  // production multiplier
  double getRemainingBonusTime() const;
  bool inBonusTime() const;
  void elapse(float dt);
  // After a successful share: stamps the share, adds the bonus time, saves.
  void completed();
  // The moment a share pays again.
  int64_t getTimeLimit() const;
  bool canShare() const;
};
