// The game singleton: owns one view object per configured thing and
// computes the economy (counts, production, taps), offline progress and the
// local notifications.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "game/state/ad_type_info.h"
#include "game/state/case_info.h"
#include "game/state/cat_detail_info.h"
#include "game/state/cat_history_info.h"
#include "game/state/cat_info.h"
#include "game/state/facility_info.h"
#include "game/state/gate_info.h"
#include "game/state/incentive_share.h"
#include "game/state/item_info.h"
#include "game/state/mps_boost.h"
#include "game/state/nekojarashi_info.h"
#include "game/state/notification_sink.h"
#include "game/state/photo_retake_info.h"
#include "game/state/room_info.h"
#include "game/state/tutorial_info.h"

class GameData {
 public:
  enum TAB { TAB_HOME = 0, TAB_SHOP = 1, TAB_STATUS = 2 };

  static constexpr int kFacilities = 11;
  static constexpr int kGateLevels = 6;
  static constexpr int kItemsPerFacility = 3;
  static constexpr int kCaseLevels = 5;
  static constexpr int kHistoryViews = 4;
  static constexpr int kCatLevels = 6;

  // Built on first use (after InitData and UserData); CatInfo loads its plan.
  static GameData* getInstance();
  // Drops the singleton (tests and restarts).
  static void destroyInstance();

  virtual ~GameData();
  GameData(const GameData&) = delete;
  GameData& operator=(const GameData&) = delete;

  virtual TAB getTab() const { return tab_; }
  virtual void setTab(TAB tab) { tab_ = tab; }
  virtual bool getExitFlag() const { return exitFlag_; }
  // Raised when the main scene goes: the moment is stamped, so the time
  // away is counted from there by the next elapseBg().
  virtual void setExitFlag(bool flag);
  // The main scenes alive, counted from their building to their release.
  // The game is away from the main scene only while none lives: the last
  // one released raises the exit flag, and the first one built applies the
  // time away when the flag is up. A main scene built while another still
  // lives finds the game online and drops a stamp raised meanwhile, so no
  // order of building and releasing counts production twice.
  void mainSceneBuilt();
  void mainSceneReleased();

  FacilityInfo* getFacilityInfo(int i) const;
  FacilityInfo* getHighestFacilityInfo() const;
  GateInfo* getGateInfo(int level) const;
  int getCurrentGateLevel() const;
  ItemInfo* getItemInfo(int facility, int position) const;
  CaseInfo* getNekojarashiCaseInfo(int level) const;
  NekojarashiInfo* getNekojarashiInfo() const { return nekojarashiInfo_.get(); }
  CatInfo* getCatInfo() const { return catInfo_.get(); }
  RoomInfo* getRoomInfo() const { return roomInfo_.get(); }
  TutorialInfo* getTutorialInfo() const { return tutorialInfo_.get(); }
  IncentiveShare* getIncentiveShare() const { return incentiveShare_.get(); }
  MpsBoost* getMpsBoost() const { return mpsBoost_.get(); }
  PhotoRetakeInfo* getPhotoRetakeInfo() const { return photoRetakeInfo_.get(); }
  AdTypeInfo* getAdTypeInfo() const { return adTypeInfo_.get(); }
  CatHistoryInfo* getCatHistory(int k) const;
  CatDetailInfo* getCatDetailInfo(int level) const;
  int getPurchasedItemCount() const;
  std::string getShareText() const;
  std::string getShareUrl() const;

  unsigned long long getNumberOfMouseBorn() const;
  // Current creatures; raises the record when passed (in memory).
  unsigned long long getNumberOfMouse();
  unsigned long long getNumberOfMouseEatenByCat() const;
  unsigned long long getNumberOfRecord() const;
  unsigned long long getTapCount() const;
  unsigned long long getMouseCountByTap() const;
  int64_t getDayMouseBornFirst() const;

  // Production per second, saturated at kMaxMps (price.h).
  double getTotalMpsWithoutBoost() const;
  double getTotalMps() const;
  // Per-frame production with a fractional carry, then the bonus timers and
  // the live visit.
  void elapse(float dt);
  void countTap();
  // The cat tapped away; returns the bonus creatures.
  unsigned long long tapCat();
  void save();
  void setNotificationEnable(bool enable);
  bool isNotificationEnable() const;
  bool isVoiceEnable() const;
  void changeVoiceEnable();
  bool isWallAdVisibile() const;
  bool isInReview() const;

  // Applies the time away in one step (offline_progress.cpp).
  void elapseBg();
  // Requests and cancels the planned local notifications through the sink;
  // nothing without one.
  void scheduleNotification();
  void cancelNotification();
  // The process-wide sink (not owned; it outlives every GameData), or null.
  static void setNotificationSink(NotificationSink* sink);

  double getCarry() const { return carry_; }

 private:
  GameData();
  // The moment from which elapseBg() counts the time away.
  int64_t awayFromMs() const;

  TAB tab_ = TAB_HOME;
  bool exitFlag_ = false;
  int liveMainScenes_ = 0;
  std::unique_ptr<FacilityInfo> facilityInfos_[kFacilities];
  std::unique_ptr<GateInfo> gateInfos_[kGateLevels];
  std::unique_ptr<ItemInfo> itemInfos_[kFacilities * kItemsPerFacility];
  std::unique_ptr<CaseInfo> caseInfos_[kCaseLevels];
  std::unique_ptr<NekojarashiInfo> nekojarashiInfo_;
  std::unique_ptr<RoomInfo> roomInfo_;
  std::unique_ptr<CatInfo> catInfo_;
  std::unique_ptr<CatHistoryInfo> catHistoryInfos_[kHistoryViews];
  std::unique_ptr<TutorialInfo> tutorialInfo_;
  std::unique_ptr<IncentiveShare> incentiveShare_;
  std::unique_ptr<MpsBoost> mpsBoost_;
  std::unique_ptr<CatDetailInfo> catDetailInfos_[kCatLevels];
  std::unique_ptr<PhotoRetakeInfo> photoRetakeInfo_;
  std::unique_ptr<AdTypeInfo> adTypeInfo_;
  double carry_ = 0.0;
  // Milliseconds since the epoch: when the main scene was left (0 when it
  // was not), and when the last elapseBg() ran (0 before the first). Online
  // frames produce up to those moments, so the time away starts there.
  int64_t leftMainSceneAtMs_ = 0;
  int64_t elapsedBgAtMs_ = 0;
};
