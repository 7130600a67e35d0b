// The plain records the configuration document is read into. One field per
// key, named after it; texts are owned copies; times are seconds.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct Facility {
  int id = 0;  // the element's position in "facilities"
  std::string name;
  std::string desc;
  uint64_t price = 0;
  double mps = 0.0;
  double coefficient = 0.0;
  int max = 0;
  double autoMouseTime = 0.0;  // seconds (the document gives milliseconds)
  int initMouseView = 0;
  int mouseMax = 0;
};

struct GateConfig {
  std::string name;
  std::string desc;
  std::string lockDesc;
  uint64_t price = 0;
  int tapAdd = 0;
  int unlockTap = 0;
  double bonus = 0.0;
};

struct Item {
  std::string name;
  std::string desc;
  std::string lockDesc;
  uint64_t price = 0;
  int facility = 0;
  int unlockLevel = 0;
  double bonus = 0.0;
};

struct JarashiCase {
  std::string name;
  std::string desc;
  uint64_t price = 0;
  int max = 0;
};

struct Jarashi {
  std::string jarashiDesc;
  uint64_t jarashiPrice = 0;
  double jarashiCoefficient = 0.0;
};

struct CatData {
  static constexpr int kLevels = 6;
  uint32_t catMinInterval = 0;
  uint32_t catMaxInterval = 0;
  uint32_t catActiveMinInterval = 0;
  uint32_t catActiveMaxInterval = 0;
  double catEatRate[kLevels] = {};
  int catEatCount = 0;
  int catEatInterval = 0;
  double catBonus = 0.0;
};

struct InactiveInfo {
  double inactiveMpsRate = 0.0;
  uint32_t inactiveValidTime = 0;
};

struct Room {
  int mouseMax = 0;
};

struct ShareData {
  std::string shareText;
  std::string shareUrl;
};

struct TutorialData {
  std::string message;
  int bonus = 0;
};

struct IncentiveShareData {
  double incentiveShareBonus = 0.0;
  int64_t incentiveShareBonusTime = 0;
  std::string incentiveShareTitle;
  std::string incentiveShareDesc;
  int64_t incentiveShareInvalidTime = 0;
  std::string incentiveShareInvalidDesc;
};

struct PhotoShareData {
  std::string photoShareTitle;
  std::string photoShareDesc;
  int64_t photoInvalidTime = 0;
};

struct CatDetail {
  std::string title;
  std::string desc;
};

struct AdPercentageData {
  int wallAmoad = 0;
  int wallImobile = 0;
  int interstitialNend = 0;
  int interstitialImobile = 0;
  int iconWeb = 0;
  int iconAppvador = 0;
};

struct SrwsItem {
  std::string name;
  double rate = 0.0;
  int64_t time = 0;
};

// Reward items: no key of the document fills it, so it is never created.
struct SrwsData {
  std::vector<std::unique_ptr<SrwsItem>> items;
  bool enabled = false;
};
