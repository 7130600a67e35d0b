/*
 * Holds the player's progress in memory and moves it to and from a key-value store. The first
 * getInstance() builds the one object and loads it; accessors then work on memory alone, and
 * changes raise a shared dirty flag that saveIfChanged() checks before the whole state is written.
 * load() and save() mirror each other, so a key's name and type must be changed in both. Indexed
 * accessors tolerate bad indexes, and visits are kept oldest first in a list of at most five.
 */
#include "game/state/user_data.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "game/state/saturate.h"
#include "game/state/storage_notice.h"
#include "platform/engine/clock.h"
#include "platform/engine/user_default.h"

namespace {

// The holder is a function static, so it is ready even when the first call comes from the static
// initialisation of another source file.
std::unique_ptr<UserData>& instance() {
  static std::unique_ptr<UserData> data;
  return data;
}

engine::UserDefault* store() { return engine::UserDefault::getInstance(); }

// format must take exactly one int: holeLv%d with 2 gives holeLv2.
std::string keyOf(const char* format, int a) {
  char key[64];
  std::snprintf(key, sizeof key, format, a);
  return key;
}

// The numbers fill format in the order given: item%dLv%d with 3 and 1 gives item3Lv1.
std::string keyOf(const char* format, int a, int b) {
  char key[64];
  std::snprintf(key, sizeof key, format, a, b);
  return key;
}

// "%llu" text read back with base detection; text that is not a whole
// non-negative number gives the default.
unsigned long long readCount(const std::string& key, unsigned long long fallback = 0) {
  const std::string text = store()->getStringForKey(key.c_str(), "");
  // strtoull accepts a minus sign and wraps the result, so -1 would come back as the largest
  // count; such text is turned away first.
  if (text.empty() || text.find('-') != std::string::npos) return fallback;
  // strtoull sets errno on overflow but never clears it, so an older error would otherwise spoil a
  // good value.
  errno = 0;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text.c_str(), &end, 0);
  // Refuses overflow, text without digits, and trailing characters as in 12x.
  if (errno != 0 || end == text.c_str() || *end != '\0') return fallback;
  return value;
}

// Decimal text keeps all 64 bits, where a double would round many counts above 2^53. The longest
// value has 20 digits and fits the buffer.
void writeCount(const std::string& key, unsigned long long value) {
  char text[32];
  std::snprintf(text, sizeof text, "%llu", value);
  store()->setStringForKey(key.c_str(), text);
}

// Times and steps are stored as doubles and truncated toward zero on load.
// A time beyond +-2^40 s (the year 36812) is not one the game wrote: it is
// held there, so the rules can add intervals to it and subtract it from now.
constexpr int64_t kMaxStoredTime = int64_t(1) << 40;
int64_t readTime(const std::string& key) {
  const int64_t t = saturatingCast<int64_t>(store()->getDoubleForKey(key.c_str(), 0.0));
  return t < -kMaxStoredTime ? -kMaxStoredTime : (t > kMaxStoredTime ? kMaxStoredTime : t);
}

// A double holds whole numbers exactly up to 2^53, so times within the limit readTime() applies
// come back unchanged.
void writeTime(const std::string& key, int64_t t) { store()->setDoubleForKey(key.c_str(), static_cast<double>(t)); }

}  // namespace

UserData* UserData::getInstance() {
  auto& data = instance();
  if (!data) {
    data.reset(new UserData());
    data->load();
    // Assigned directly rather than through change(), which would raise dirty_. It must follow
    // load(), which overwrites the whole array from the store.
    data->gatePurchased_[0] = true;  // level 0 is always owned; not a change
  }
  return data.get();
}

// Pointers obtained earlier from getInstance() or getCatHistory() dangle after this call.
void UserData::destroyInstance() { instance().reset(); }

UserData::UserData() = default;
UserData::~UserData() = default;

void UserData::setReservedRewardItem(const char* key) {
  // A null key becomes the empty text, as a std::string must not be built from null.
  reservedRewardItem_ = key ? key : "";
  dirty_ = true;
}

// An unknown facility reads as zero units, and the setter ignores it without raising dirty_.
int UserData::getFacilityCount(int i) const { return (i >= 0 && i < kFacilities) ? facilityCount_[i] : 0; }

void UserData::setFacilityCount(int i, int n) {
  if (i >= 0 && i < kFacilities) change(facilityCount_[i], n);
}

bool UserData::getGatePurchased(int level) const {
  return level >= 0 && level < kGateLevels && gatePurchased_[level];
}

void UserData::setGatePurchased(int level, bool b) {
  if (level >= 0 && level < kGateLevels) change(gatePurchased_[level], b);
}

bool UserData::getItemPurchased(int facility, int position) const {
  return facility >= 0 && facility < kFacilities && position >= 0 && position < kItemsPerFacility &&
         itemPurchased_[facility][position];
}

void UserData::setItemPurchased(int facility, int position, bool b) {
  // Both indexes are checked on their own: position 3 of facility 0 would otherwise land in the
  // row of facility 1.
  if (facility >= 0 && facility < kFacilities && position >= 0 && position < kItemsPerFacility) {
    change(itemPurchased_[facility][position], b);
  }
}

bool UserData::getJarashiCasePurchased(int level) const {
  return level >= 0 && level < kCaseLevels && casePurchased_[level];
}

void UserData::setJarashiCasePurchased(int level, bool b) {
  if (level >= 0 && level < kCaseLevels) change(casePurchased_[level], b);
}

int UserData::getGateLevel() const {
  // Looks for the first owned level followed by one not owned. With 0, 1 and 2 owned it returns 2;
  // with 0 and 2 owned but not 1 it returns 0. When all are owned no such pair exists and the last
  // level, 5, is returned.
  for (int i = 0; i < kGateLevels - 1; ++i) {
    if (gatePurchased_[i] && !gatePurchased_[i + 1]) return i;
  }
  return kGateLevels - 1;
}

const CatHistory* UserData::getCatHistory(int k) const {
  if (k < 0 || k >= static_cast<int>(catHistory_.size())) return nullptr;
  // The newest record is at the back, so with three stored k = 0 reads index 2 and k = 2 reads
  // index 0. The list keeps ownership; the pointer stays good while other records are added, until
  // its own record is dropped.
  return catHistory_[catHistory_.size() - 1 - static_cast<size_t>(k)].get();
}

// Appends the visit as the newest; a sixth record pushes out the oldest. load() also rebuilds the
// list through this method, so the order of its calls sets the order of the records.
void UserData::putCatHistory(int64_t time, int level, bool usedToy, unsigned long long eatenTotal, bool tapped) {
  auto record = std::make_unique<CatHistory>();
  record->visitTime = time;
  record->catLevel = level;
  record->userNekojarashi = usedToy;
  record->eatenOnVisitTime = eatenTotal;
  record->tapExterminate = tapped;
  catHistory_.push_back(std::move(record));
  while (catHistory_.size() > static_cast<size_t>(kHistorySize)) catHistory_.erase(catHistory_.begin());
  dirty_ = true;
}

void UserData::setTapExterminate() {
  if (catHistory_.empty()) return;
  catHistory_.back()->tapExterminate = true;
  dirty_ = true;
}

// Reads every field, using the given default where the store has no value. Some keys differ from
// their fields, such as holeLv for gatePurchased_ and retakeCount for the flag retakeEnable_;
// renaming one would lose the value players already have stored.
void UserData::load() {
  auto* s = store();
  // Without a usable stamp the current time is taken, so a first run does not seem to have been
  // last saved in 1970.
  lastSaveTime_ = readCount("lastSaveTime", static_cast<unsigned long long>(engine::Clock::nowMilliseconds()));
  for (int i = 0; i < kFacilities; ++i) facilityCount_[i] = s->getIntegerForKey(keyOf("facility%d", i).c_str(), 0);
  for (int i = 0; i < kGateLevels; ++i) gatePurchased_[i] = s->getBoolForKey(keyOf("holeLv%d", i).c_str(), false);
  for (int f = 0; f < kFacilities; ++f) {
    for (int p = 0; p < kItemsPerFacility; ++p) {
      itemPurchased_[f][p] = s->getBoolForKey(keyOf("item%dLv%d", f, p).c_str(), false);
    }
  }
  for (int i = 0; i < kCaseLevels; ++i) casePurchased_[i] = s->getBoolForKey(keyOf("caseLv%d", i).c_str(), false);
  tapCount_ = readCount("tapCount");
  catTapCount_ = readCount("catTapCount");
  mouseCountByTap_ = readCount("mouseCountByTap");
  mouseCountByFacility_ = readCount("mouseCountByFacility");
  paidMouse_ = readCount("paidMouse");
  mouseEatenByCat_ = readCount("mouseEatenByCat");
  catVisitedCount_ = readCount("catVisitedCount");
  bonusMouse_ = readCount("bonusMouse");
  catMaxLevelOnSave_ = s->getIntegerForKey("catMaxLevelOnSave", 0);
  dayMouseBornFirst_ = readTime("dayMouseBornFirst");
  nekojarashiCount_ = s->getIntegerForKey("nekojarashiCount", 0);
  jarashiConsumedCount_ = readCount("jarashiConsumedCount");
  numberOfRecord_ = readCount("numberOfRecord");

  catHistory_.clear();
  // Slot 0 holds the oldest visit, so reading upward restores the order in memory.
  for (int i = 0; i < kHistorySize; ++i) {
    const int64_t visitTime = readTime(keyOf("catHist%d_visitTime", i));
    // A visit time of zero marks the end of the list, which is also what an absent key reads as.
    // Zero therefore cannot serve as a real visit time.
    if (visitTime == 0) break;
    putCatHistory(visitTime, saturatingCast<int>(s->getDoubleForKey(keyOf("catHist%d_catLevel", i).c_str(), 0.0)),
                  s->getBoolForKey(keyOf("catHist%d_userNekojarashi", i).c_str(), false),
                  readCount(keyOf("catHist%d_eatenOnVisitTime", i)),
                  s->getBoolForKey(keyOf("catHist%d_tapExterminate", i).c_str(), false));
  }

  notificationEnable_ = s->getBoolForKey("notificationEnable", true);
  lastEatenTime_ = readTime("lastEatenTime");
  tutorialStep_ = saturatingCast<int>(s->getDoubleForKey("tutorialStep", 0.0));
  otherBonus_ = readCount("otherBonus");
  shareTime_ = readTime("shareTime");
  bonusTimeByShare_ = s->getDoubleForKey("bonusTimeByShare", 0.0);
  bonusRateByReward_ = s->getDoubleForKey("bonusRateByReward", 0.0);
  bonusTimeByReward_ = s->getDoubleForKey("bonusTimeByReward", 0.0);
  reservedRewardItem_ = s->getStringForKey("reservedRewardItem", "");
  retakeEnable_ = s->getBoolForKey("retakeCount", false);
  photoRetakeTime_ = readTime("photoRetakeTime");
  voiceEnable_ = s->getBoolForKey("voiceEnable", true);
}

// The stamp is renewed in memory first and stays renewed even when the flush is refused. dirty_ is
// not touched here; saveIfChanged() lowers it.
bool UserData::save() {
  auto* s = store();
  lastSaveTime_ = static_cast<uint64_t>(engine::Clock::nowMilliseconds());
  writeCount("lastSaveTime", lastSaveTime_);
  for (int i = 0; i < kFacilities; ++i) s->setIntegerForKey(keyOf("facility%d", i).c_str(), facilityCount_[i]);
  for (int i = 0; i < kGateLevels; ++i) s->setBoolForKey(keyOf("holeLv%d", i).c_str(), gatePurchased_[i]);
  for (int f = 0; f < kFacilities; ++f) {
    for (int p = 0; p < kItemsPerFacility; ++p) {
      s->setBoolForKey(keyOf("item%dLv%d", f, p).c_str(), itemPurchased_[f][p]);
    }
  }
  for (int i = 0; i < kCaseLevels; ++i) s->setBoolForKey(keyOf("caseLv%d", i).c_str(), casePurchased_[i]);
  writeCount("tapCount", tapCount_);
  writeCount("catTapCount", catTapCount_);
  writeCount("mouseCountByTap", mouseCountByTap_);
  writeCount("mouseCountByFacility", mouseCountByFacility_);
  writeCount("paidMouse", paidMouse_);
  writeCount("mouseEatenByCat", mouseEatenByCat_);
  writeCount("catVisitedCount", catVisitedCount_);
  writeCount("bonusMouse", bonusMouse_);
  s->setIntegerForKey("catMaxLevelOnSave", catMaxLevelOnSave_);
  writeTime("dayMouseBornFirst", dayMouseBornFirst_);
  s->setIntegerForKey("nekojarashiCount", nekojarashiCount_);
  writeCount("jarashiConsumedCount", jarashiConsumedCount_);
  writeCount("numberOfRecord", numberOfRecord_);

  for (int i = 0; i < static_cast<int>(catHistory_.size()); ++i) {
    const CatHistory& h = *catHistory_[static_cast<size_t>(i)];
    writeTime(keyOf("catHist%d_visitTime", i), h.visitTime);
    // The level is written as a double because load() reads it as one; tutorialStep is handled the
    // same way.
    s->setDoubleForKey(keyOf("catHist%d_catLevel", i).c_str(), static_cast<double>(h.catLevel));
    s->setBoolForKey(keyOf("catHist%d_userNekojarashi", i).c_str(), h.userNekojarashi);
    writeCount(keyOf("catHist%d_eatenOnVisitTime", i), h.eatenOnVisitTime);
    s->setBoolForKey(keyOf("catHist%d_tapExterminate", i).c_str(), h.tapExterminate);
  }
  // A slot past the stored records is marked empty, so records left over in
  // the store behind a gap do not come back at the next load.
  if (catHistory_.size() < static_cast<size_t>(kHistorySize)) {
    const int next = static_cast<int>(catHistory_.size());
    // One zero is enough, since load() stops at the first: with two records left, slot 2 is
    // cleared and slots 3 and 4 are no longer reached. A key that does not exist already reads as
    // zero and is not created.
    const std::string key = keyOf("catHist%d_visitTime", next);
    if (s->hasKey(key.c_str())) writeTime(key, 0);
  }

  s->setBoolForKey("notificationEnable", notificationEnable_);
  writeTime("lastEatenTime", lastEatenTime_);
  s->setDoubleForKey("tutorialStep", static_cast<double>(tutorialStep_));
  writeCount("otherBonus", otherBonus_);
  writeTime("shareTime", shareTime_);
  s->setDoubleForKey("bonusTimeByShare", bonusTimeByShare_);
  s->setDoubleForKey("bonusRateByReward", bonusRateByReward_);
  s->setDoubleForKey("bonusTimeByReward", bonusTimeByReward_);
  s->setStringForKey("reservedRewardItem", reservedRewardItem_);
  s->setBoolForKey("retakeCount", retakeEnable_);
  writeTime("photoRetakeTime", photoRetakeTime_);
  s->setBoolForKey("voiceEnable", voiceEnable_);
  // The values above reach the store one by one; this result alone tells whether it accepted them.
  return s->flush();
}

// Cheap to call often, because without a change nothing is written and the stamp stays as it was.
void UserData::saveIfChanged() {
  if (!dirty_) return;
  // A refused flush keeps dirty up, so the next save tries again.
  if (save()) {
    dirty_ = false;
  } else {
    storage_notice::reportWriteFailure("the player state");
  }
}
