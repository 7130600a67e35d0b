// View of one facility: its record and the units the player owns.
#pragma once

#include <string>

struct Facility;

class FacilityInfo {
 public:
  explicit FacilityInfo(int id) : id_(id) {}
  virtual ~FacilityInfo() = default;

  int getId() const { return id_; }
  std::string getName() const;
  std::string getDescription() const;
  int getCount() const;
  void setCount(int n);
  unsigned long long getPrice() const;
  double getMps() const;
  bool isSoldOut() const;  // owned units >= "max"
  int getInitMouseCount() const;
  int getMouseMax() const;
  // ((mps * units) * best purchased item's bonus) * current gate's bonus,
  // saturated at kMaxMps (price.h).
  double getTotalMps() const;
  // Buys one unit; posts "item_unlocked" when the new count unlocks an item.
  bool purchase();

 private:
  const Facility* record() const;
  int id_;
};
