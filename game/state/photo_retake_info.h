// Face-photo retakes: a free one at the first local noon after the last free
// retake (or after "photo_invalid_time", whichever comes first), and one
// earned by a photo share.
#pragma once

#include <cstdint>
#include <string>

class PhotoRetakeInfo {
 public:
  PhotoRetakeInfo() = default;
  virtual ~PhotoRetakeInfo() = default;

  std::string getTitle() const;
  std::string getDesc() const;
  bool isRetakeEnable() const;
  // Seconds until the free retake; 0 or less means it is due.
  int64_t getTimeLimit() const;
  bool canRetake() const;
  void retakeEnd();
  void completed();
};
