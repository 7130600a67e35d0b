/*
 * Turns the game's ad requests into static calls on the host activity through host_bridge. The
 * visibility setters pass their flag straight on, the wall and interstitial set-up first reads
 * network percentages from InitData, and changeWallAd asks GameData which network to name. Only
 * the banner height comes back; the other calls return nothing, so a caller can't tell a missing
 * host method from one that ran.
 */
#include "game/host/ad_util.h"

#include "game/host/host_call.h"
#include "game/state/game_data.h"
#include "game/state/init_data.h"

namespace {
constexpr int kMissingBannerHeight = 100;
}  // namespace

void AdUtil::setIconAdVisibility(bool visible) { host_bridge::callVoidBool("setIconAdVisibility", visible); }

void AdUtil::setBannerAdVisibility(bool visible) { host_bridge::callVoidBool("setBannerAdVisibility", visible); }

void AdUtil::setWallAdsButtonVisibility(bool visible) {
  host_bridge::callVoidBool("setWallAdsButtonVisibility", visible);
}

void AdUtil::showInterstitialAds() { host_bridge::callVoid("showInterstitialAds"); }

void AdUtil::initWallAds() {
  const AdPercentageData* ads = InitData::getInstance()->getAdPercentageData();
  host_bridge::callVoidIntInt("initWallAds", ads ? ads->wallAmoad : 0, ads ? ads->wallImobile : 0);
}

void AdUtil::initInterstitialAds() {
  const AdPercentageData* ads = InitData::getInstance()->getAdPercentageData();
  host_bridge::callVoidIntInt("initInterstitialAds", ads ? ads->interstitialNend : 0,
                              ads ? ads->interstitialImobile : 0);
}

int AdUtil::getBannerHeight() {
  android_host::JniMethodInfo info;
  if (!host_bridge::findMethod(info, "getBannerHeight", "()I")) return kMissingBannerHeight;
  const jint height = info.env->CallStaticIntMethod(info.classID, info.methodID);
  // Read before finishCall, which clears the exception; the result of a throwing call must not be
  // used, so 100 stands in.
  const bool threw = info.env->ExceptionCheck();
  host_bridge::finishCall(info);
  return threw ? kMissingBannerHeight : static_cast<int>(height);
}

void AdUtil::changeWallAd(int tab) {
  const int wallType = GameData::getInstance()->getAdTypeInfo()->changeWallAdType();
  host_bridge::callVoidInt(wallType == 0 ? "setWallAdAMoAd" : "setWallAdImobile", tab);
}
