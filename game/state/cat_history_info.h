// View of the k-th newest stored cat visit (k 0-3).
#pragma once

#include <cstdint>

class CatHistoryInfo {
 public:
  explicit CatHistoryInfo(int k) : k_(k) {}
  virtual ~CatHistoryInfo() = default;

  int getLevel() const;  // -1 when the visit does not exist
  bool usedNekojarashi() const;
  int64_t getVisitTime() const;
  bool isTapExterminate() const;
  // Creatures eaten during this visit (until the next newer one began).
  unsigned long long getEaten() const;
  // This visit is the one in the room now.
  bool isNow() const;

 private:
  int k_;
};
