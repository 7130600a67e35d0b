// What the generic purchase dialog reads and buys through: a gate level, a
// facility item or a cat-toy case (the shop's adapters).
#pragma once

#include <string>

class DialogItemAdapter {
 public:
  virtual ~DialogItemAdapter() = default;
  virtual std::string getIconFrameName() const = 0;
  virtual std::string getName() const = 0;
  virtual std::string getDesc() const = 0;
  virtual std::string getLockDesc() const = 0;
  virtual bool isLocked() const = 0;
  virtual unsigned long long getPrice() const = 0;
  // True when the creatures were paid and the thing recorded (and saved).
  virtual bool purchase() = 0;
};
