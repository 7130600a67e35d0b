// The ad network drawn per ad kind: 0 or 1, in the order of the
// configuration's percentages (wall 0 "amoad", interstitial 0 "nend",
// banner 0 drawn with the icon-ad "web" percentage).
#pragma once

class AdTypeInfo {
 public:
  AdTypeInfo() = default;
  virtual ~AdTypeInfo() = default;

  virtual int getWallType() const { return wallType_; }
  virtual int getInterstitialType() const { return interstitialType_; }
  virtual int getBannerType() const { return bannerType_; }

  int changeWallAdType();
  int changeInterstitialAdType();
  int changeBannerAdType();

 private:
  int wallType_ = 0;
  int interstitialType_ = 1;
  int bannerType_ = 0;
};
