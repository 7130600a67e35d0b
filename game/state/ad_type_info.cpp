#include "game/state/ad_type_info.h"

#include "game/state/init_data.h"
#include "game/state/rand.h"

namespace {

// 1 when a roll of 0-98 reaches the first network's percentage, else 0.
int drawNetwork(int firstPercentage) { return Rand::getInstance()->randomInt(0, 99) >= firstPercentage ? 1 : 0; }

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
