#include "game/state/ad_type_info.h"

#include "game/state/init_data.h"
#include "game/state/rand.h"

namespace {

// A percentage roll: 0 to 99, each with chance 1/100 (randomInt stays below
// its max), so the first network is picked with chance p / 100.
constexpr int kRollSpan = 100;

// 1 when the roll reaches the first network's percentage, else 0.
int drawNetwork(int firstPercentage) {
  return Rand::getInstance()->randomInt(0, kRollSpan) >= firstPercentage ? 1 : 0;
}

const AdPercentageData* percentages() { return InitData::getInstance()->getAdPercentageData(); }

}  // namespace

int AdTypeInfo::changeWallAdType() {
  wallType_ = drawNetwork(percentages() ? percentages()->wallAmoad : 0);
  return wallType_;
}

int AdTypeInfo::changeInterstitialAdType() {
  interstitialType_ = drawNetwork(percentages() ? percentages()->interstitialNend : 0);
  return interstitialType_;
}

int AdTypeInfo::changeBannerAdType() {
  bannerType_ = drawNetwork(percentages() ? percentages()->iconWeb : 0);
  return bannerType_;
}
