// View of one facility item (facility 0-10, position 0-2 by unlock level).
#pragma once

#include <string>

struct Item;

class ItemInfo {
 public:
  ItemInfo(int facility, int position) : facility_(facility), position_(position) {}
  virtual ~ItemInfo() = default;

  int getType() const { return facility_; }   // its facility index
  int getLevel() const { return position_; }  // its position
  std::string getName() const;
  std::string getDesc() const;
  std::string getLockDesc() const;
  unsigned long long getPrice() const;
  int getFacility() const;  // the record's "facility"
  int getUnlockLevel() const;
  double getBonus() const;
  bool isLocked() const;  // units of its facility < "unlock_level"
  bool isSecret() const;  // no unit of its facility owned
  bool isPurchased() const;
  bool purchase();

 private:
  const Item* record() const;
  int facility_;
  int position_;
};
