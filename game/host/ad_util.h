// Ads through the host activity.
#pragma once

class AdUtil {
 public:
  static void setIconAdVisibility(bool visible);
  static void setBannerAdVisibility(bool visible);
  static void setWallAdsButtonVisibility(bool visible);
  static void showInterstitialAds();
  // The configuration's wall percentages ("amoad", "imobile").
  static void initWallAds();
  // The configuration's interstitial percentages ("nend", "imobile").
  static void initInterstitialAds();
  static void initBannerAds() {}
  // The banner height in pixels; 100 when the host has no such method.
  static int getBannerHeight();
  // Draws the wall network and tells the host which one to use for tab.
  static void changeWallAd(int tab);
};
