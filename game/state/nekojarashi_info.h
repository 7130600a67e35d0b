// View of the cat toy: toys held, their growing price and the capacity the
// bought cases give.
#pragma once

#include <string>

class NekojarashiInfo {
 public:
  static constexpr const char* kName = "自動往復ビンタマシーン";

  NekojarashiInfo() = default;
  virtual ~NekojarashiInfo() = default;

  std::string getName() const { return kName; }
  std::string getDesc() const;
  int getCount() const;
  unsigned long long getPrice() const;
  // "max" of the highest bought case; 0 when none is bought.
  int getMax() const;
  // Uses up one held toy; false when none is held. Not saved here.
  bool consumed();
  unsigned long long getConsumedCount() const;
  bool purchase();
};
