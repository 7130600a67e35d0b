// The configuration singleton: "init.json" of the writable directory, read
// and parsed once on first use into the records of init_records.h.
//
// A document is taken whole or not at all: when anything the game relies on
// is missing, of another type, out of its field's range or of the wrong
// count, no record is created and hasError() answers true (the reason is
// logged and kept in errorMessage()). The range of each value stands beside
// its field in the reader (init_data.cpp).
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/state/init_records.h"

class InitData {
 public:
  static constexpr int kFacilities = 11;
  static constexpr int kGateLevels = 6;
  static constexpr int kItemsPerFacility = 3;
  static constexpr int kCaseLevels = 5;
  static constexpr int kCatLevels = 6;
  static constexpr const char* kFileName = "init.json";

  // Built on first use from the writable directory's "init.json".
  static InitData* getInstance();
  // Drops the singleton; the next getInstance() reads the file again (tests).
  static void destroyInstance();
  // Whether "init.json" exists in the writable directory.
  static bool exists();

  // An empty configuration (every record absent) until load().
  InitData();
  virtual ~InitData();
  InitData(const InitData&) = delete;
  InitData& operator=(const InitData&) = delete;

  // Parses the document (strict JSON) and builds the records; refuses it
  // whole on error, with a reason that is never empty. Returns whether the
  // document was taken. The first form reads up to the first NUL byte.
  bool load(const char* text);
  bool load(const char* text, size_t length);
  // True when the configuration is unusable.
  bool hasError() const;
  const std::string& errorMessage() const { return error_; }

  const Facility* getFacility(int index) const;
  const GateConfig* getGate(int level) const;
  const Item* getItem(int facility, int position) const;
  const JarashiCase* getJarashiCase(int level) const;
  const CatDetail* getCatDetail(int level) const;

  const Jarashi* getJarashi() const { return jarashi_.get(); }
  const CatData* getCatData() const { return catData_.get(); }
  const InactiveInfo* getInactiveInfo() const { return inactiveInfo_.get(); }
  const Room* getRoom() const { return room_.get(); }
  const ShareData* getShareData() const { return shareData_.get(); }
  const TutorialData* getTutorialData(int i) const;
  const IncentiveShareData* getIncentiveShareData() const { return incentiveShareData_.get(); }
  const SrwsData* getRewardItems() const { return rewardItems_.get(); }
  const PhotoShareData* getPhotoShareData() const { return photoShareData_.get(); }
  const AdPercentageData* getAdPercentageData() const { return adPercentageData_.get(); }
  bool getWallAdOnOff() const { return wallAdOnOff_; }
  bool getCamo() const { return camo_; }

 private:
  friend class InitDocumentReader;
  void clear();  // every record absent

  std::map<int, std::unique_ptr<Facility>> facilities_;
  std::vector<std::unique_ptr<GateConfig>> gates_;
  std::unique_ptr<Item> items_[kFacilities][kItemsPerFacility];
  std::unique_ptr<JarashiCase> jarashiCases_[kCaseLevels];
  std::unique_ptr<Jarashi> jarashi_;
  std::unique_ptr<CatData> catData_;
  std::unique_ptr<InactiveInfo> inactiveInfo_;
  std::unique_ptr<Room> room_;
  std::unique_ptr<ShareData> shareData_;
  std::unique_ptr<TutorialData> tutorialData_[2];
  bool wallAdOnOff_ = false;
  std::unique_ptr<IncentiveShareData> incentiveShareData_;
  std::unique_ptr<SrwsData> rewardItems_;
  std::unique_ptr<CatDetail> catDetails_[kCatLevels];
  std::unique_ptr<PhotoShareData> photoShareData_;
  std::unique_ptr<AdPercentageData> adPercentageData_;
  bool camo_ = false;
  std::string error_;
};
