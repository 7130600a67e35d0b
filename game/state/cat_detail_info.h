// View of one picture-book entry (cat level 0-5).
#pragma once

#include <string>

class CatDetailInfo {
 public:
  explicit CatDetailInfo(int level) : level_(level) {}
  virtual ~CatDetailInfo() = default;

  std::string getName() const;         // "title"
  std::string getDescription() const;  // "desc"

 private:
  int level_;
};
