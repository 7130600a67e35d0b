// View of one cat-toy case level (0-4). A case is never locked.
#pragma once

#include <string>

struct JarashiCase;

class CaseInfo {
 public:
  explicit CaseInfo(int level) : level_(level) {}
  virtual ~CaseInfo() = default;

  int getLevel() const { return level_; }
  std::string getName() const;
  std::string getDesc() const;
  unsigned long long getPrice() const;
  int getMax() const;
  bool isSecret() const;  // level > 0 and the level below not bought
  bool isPurchased() const;
  bool purchase();

 private:
  const JarashiCase* record() const;
  int level_;
};
