// The player state over the engine's stored settings. Loaded once on first
// use; setters change memory and raise dirty only on a real change;
// saveIfChanged() stamps, writes every key and flushes when dirty.
//
// Counts are unsigned 64-bit; times are seconds since the epoch held in 64
// bits (the last-save stamp in milliseconds). Stored key types are those of
// the store's layout: counts as decimal text, times as doubles.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/state/cat_history.h"

class UserData {
 public:
  static constexpr int kFacilities = 11;
  static constexpr int kGateLevels = 6;
  static constexpr int kItemsPerFacility = 3;
  static constexpr int kCaseLevels = 5;
  static constexpr int kHistorySize = 5;

  static UserData* getInstance();
  // Drops the singleton without saving; the next getInstance() loads again
  // (tests and restarts).
  static void destroyInstance();

  virtual ~UserData();
  UserData(const UserData&) = delete;
  UserData& operator=(const UserData&) = delete;

  virtual int getNekojarashiCount() const { return nekojarashiCount_; }
  virtual unsigned long long getTapCount() const { return tapCount_; }
  virtual unsigned long long getCatTapCount() const { return catTapCount_; }
  virtual unsigned long long getMouseCountByTap() const { return mouseCountByTap_; }
  virtual unsigned long long getMouseCountByFacility() const { return mouseCountByFacility_; }
  virtual unsigned long long getPaidMouse() const { return paidMouse_; }
  virtual unsigned long long getMouseEatenByCat() const { return mouseEatenByCat_; }
  virtual unsigned long long getCatVisitedCount() const { return catVisitedCount_; }
  virtual unsigned long long getBonusMouse() const { return bonusMouse_; }
  virtual int getCatMaxLevelOnSave() const { return catMaxLevelOnSave_; }
  virtual int64_t getDayMouseBornFirst() const { return dayMouseBornFirst_; }
  virtual unsigned long long getJarashiConsumedCount() const { return jarashiConsumedCount_; }
  virtual unsigned long long getNumberOfRecord() const { return numberOfRecord_; }
  virtual bool getNotificationEnable() const { return notificationEnable_; }
  virtual int64_t getLastEatenTime() const { return lastEatenTime_; }
  virtual int getTutorialStep() const { return tutorialStep_; }
  virtual unsigned long long getOtherBonus() const { return otherBonus_; }
  virtual int64_t getShareTime() const { return shareTime_; }
  virtual double getBonusTimeByShare() const { return bonusTimeByShare_; }
  virtual double getBonusRateByReward() const { return bonusRateByReward_; }
  virtual double getBonusTimeByReward() const { return bonusTimeByReward_; }
  virtual std::string getReservedRewardItem() const { return reservedRewardItem_; }
  virtual bool getRetakeEnable() const { return retakeEnable_; }
  virtual int64_t getPhotoRetakeTime() const { return photoRetakeTime_; }
  virtual bool getVoiceEnable() const { return voiceEnable_; }

  void setNekojarashiCount(int v) { change(nekojarashiCount_, v); }
  void setTapCount(unsigned long long v) { change(tapCount_, v); }
  void setCatTapCount(unsigned long long v) { change(catTapCount_, v); }
  void setMouseCountByTap(unsigned long long v) { change(mouseCountByTap_, v); }
  void setMouseCountByFacility(unsigned long long v) { change(mouseCountByFacility_, v); }
  void setPaidMouse(unsigned long long v) { change(paidMouse_, v); }
  void setMouseEatenByCat(unsigned long long v) { change(mouseEatenByCat_, v); }
  void setCatVisitedCount(unsigned long long v) { change(catVisitedCount_, v); }
  void setBonusMouse(unsigned long long v) { change(bonusMouse_, v); }
  void setCatMaxLevelOnSave(int v) { change(catMaxLevelOnSave_, v); }
  void setDayMouseBornFirst(int64_t v) { change(dayMouseBornFirst_, v); }
  void setJarashiConsumedCount(unsigned long long v) { change(jarashiConsumedCount_, v); }
  void setNumberOfRecord(unsigned long long v) { change(numberOfRecord_, v); }
  void setNotificationEnable(bool v) { change(notificationEnable_, v); }
  void setLastEatenTime(int64_t v) { change(lastEatenTime_, v); }
  void setTutorialStep(int v) { change(tutorialStep_, v); }
  void setOtherBonus(unsigned long long v) { change(otherBonus_, v); }
  void setShareTime(int64_t v) { change(shareTime_, v); }
  void setBonusTimeByShare(double v) { change(bonusTimeByShare_, v); }
  void setBonusRateByReward(double v) { change(bonusRateByReward_, v); }
  void setBonusTimeByReward(double v) { change(bonusTimeByReward_, v); }
  void setRetakeEnable(bool v) { change(retakeEnable_, v); }
  void setPhotoRetakeTime(int64_t v) { change(photoRetakeTime_, v); }
  void setVoiceEnable(bool v) { change(voiceEnable_, v); }
  // Raises dirty even when the text is unchanged.
  void setReservedRewardItem(const char* key);

  int getFacilityCount(int i) const;
  void setFacilityCount(int i, int n);
  bool getGatePurchased(int level) const;
  void setGatePurchased(int level, bool b);
  bool getItemPurchased(int facility, int position) const;
  void setItemPurchased(int facility, int position, bool b);
  bool getJarashiCasePurchased(int level) const;
  void setJarashiCasePurchased(int level, bool b);
  // The first level i (0-4) purchased while i + 1 is not; 5 when none.
  int getGateLevel() const;

  // k-th newest stored visit (0 = newest); null outside the stored range.
  const CatHistory* getCatHistory(int k) const;
  int getCatHistoryCount() const { return static_cast<int>(catHistory_.size()); }
  void putCatHistory(int64_t time, int level, bool usedToy, unsigned long long eatenTotal, bool tapped);
  // Marks the newest stored visit as tapped away.
  void setTapExterminate();

  void load();
  // Stamps lastSaveTime with now, writes every key and flushes; false when
  // the store refused the flush.
  bool save();
  // save() when dirty; a refused flush keeps dirty up and is reported to
  // storage_notice.
  void saveIfChanged();
  bool isDirty() const { return dirty_; }
  uint64_t getLastSaveTime() const { return lastSaveTime_; }

 private:
  UserData();
  template <typename T>
  void change(T& field, T value) {
    if (field != value) {
      field = value;
      dirty_ = true;
    }
  }

  int nekojarashiCount_ = 0;
  unsigned long long tapCount_ = 0;
  unsigned long long catTapCount_ = 0;
  unsigned long long mouseCountByTap_ = 0;
  unsigned long long mouseCountByFacility_ = 0;
  unsigned long long paidMouse_ = 0;
  unsigned long long mouseEatenByCat_ = 0;
  unsigned long long catVisitedCount_ = 0;
  unsigned long long bonusMouse_ = 0;
  int catMaxLevelOnSave_ = 0;
  int64_t dayMouseBornFirst_ = 0;
  unsigned long long jarashiConsumedCount_ = 0;
  unsigned long long numberOfRecord_ = 0;
  bool notificationEnable_ = true;
  int64_t lastEatenTime_ = 0;
  int tutorialStep_ = 0;
  unsigned long long otherBonus_ = 0;
  int64_t shareTime_ = 0;
  double bonusTimeByShare_ = 0.0;
  double bonusRateByReward_ = 0.0;
  double bonusTimeByReward_ = 0.0;
  std::string reservedRewardItem_;
  bool retakeEnable_ = false;
  int64_t photoRetakeTime_ = 0;
  bool voiceEnable_ = true;
  int facilityCount_[kFacilities] = {};
  bool gatePurchased_[kGateLevels] = {};
  bool itemPurchased_[kFacilities][kItemsPerFacility] = {};
  bool casePurchased_[kCaseLevels] = {};
  std::vector<std::unique_ptr<CatHistory>> catHistory_;  // oldest first
  bool dirty_ = false;
  uint64_t lastSaveTime_ = 0;
};
