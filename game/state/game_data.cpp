/*
 * Holds the running game together: lasting counters live in UserData, while this object keeps the
 * view objects, the fractional production carry and the main scene bookkeeping. Each frame,
 * elapse() turns the facilities' combined rate into whole creatures, then runs down the bonus
 * timers and advances the cat visit. The current number of creatures is not stored but worked out
 * as born minus spent. Scene building and release decide when the time away is applied.
 */
#include "game/state/game_data.h"

#include "game/state/init_data.h"
#include "game/state/price.h"
#include "game/state/saturate.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"

namespace {
std::unique_ptr<GameData>& instance() {
  static std::unique_ptr<GameData> data;
  return data;
}
}  // namespace

GameData* GameData::getInstance() {
  auto& data = instance();
  // The pointer is stored only after the constructor returns, so nothing run by the constructor
  // may call getInstance(): it would find null and start building another GameData.
  if (!data) data.reset(new GameData());
  return data.get();
}

void GameData::destroyInstance() { instance().reset(); }

GameData::GameData() {
  for (int i = 0; i < kFacilities; ++i) facilityInfos_[i] = std::make_unique<FacilityInfo>(i);
  for (int i = 0; i < kGateLevels; ++i) gateInfos_[i] = std::make_unique<GateInfo>(i);
  for (int f = 0; f < kFacilities; ++f) {
    for (int p = 0; p < kItemsPerFacility; ++p) {
      // Items lie in one flat array, facility by facility: with three per facility, facility 2
      // position 1 is at index 7. getItemInfo() uses the same formula.
      itemInfos_[f * kItemsPerFacility + p] = std::make_unique<ItemInfo>(f, p);
    }
  }
  for (int i = 0; i < kCaseLevels; ++i) caseInfos_[i] = std::make_unique<CaseInfo>(i);
  nekojarashiInfo_ = std::make_unique<NekojarashiInfo>();
  roomInfo_ = std::make_unique<RoomInfo>();
  catInfo_ = std::make_unique<CatInfo>();
  for (int k = 0; k < kHistoryViews; ++k) catHistoryInfos_[k] = std::make_unique<CatHistoryInfo>(k);
  tutorialInfo_ = std::make_unique<TutorialInfo>();
  incentiveShare_ = std::make_unique<IncentiveShare>();
  mpsBoost_ = std::make_unique<MpsBoost>();
  for (int i = 0; i < kCatLevels; ++i) catDetailInfos_[i] = std::make_unique<CatDetailInfo>(i);
  photoRetakeInfo_ = std::make_unique<PhotoRetakeInfo>();
  adTypeInfo_ = std::make_unique<AdTypeInfo>();
}

GameData::~GameData() = default;

// Raising the flag again moves the stamp to the new moment. Lowering it leaves the stamp alone,
// which is why mainSceneBuilt() zeroes it separately when scenes overlap.
void GameData::setExitFlag(bool flag) {
  exitFlag_ = flag;
  if (flag) leftMainSceneAtMs_ = engine::Clock::nowMilliseconds();
}

void GameData::mainSceneBuilt() {
  // Tests the count before this scene was added. When a new scene is built before the old one
  // goes, the count runs 1, 2, 1 and never reaches zero, so no time away is applied.
  if (liveMainScenes_++ > 0) {
    exitFlag_ = false;
    leftMainSceneAtMs_ = 0;
    return;
  }
  // The flag is down on the first build after a start, so nothing is applied from here then.
  if (!exitFlag_) return;
  // Runs while the flag is still up; the flag is lowered only once the time away has been applied.
  elapseBg();
  setExitFlag(false);
}

void GameData::mainSceneReleased() {
  // The check for a positive count keeps an unmatched release from driving it below zero or
  // raising the flag.
  if (liveMainScenes_ > 0 && --liveMainScenes_ == 0) setExitFlag(true);
}

FacilityInfo* GameData::getFacilityInfo(int i) const {
  return (i >= 0 && i < kFacilities) ? facilityInfos_[i].get() : nullptr;
}

FacilityInfo* GameData::getHighestFacilityInfo() const {
  const UserData* user = UserData::getInstance();
  for (int i = kFacilities - 1; i >= 0; --i) {
    if (user->getFacilityCount(i) > 0) return facilityInfos_[i].get();
  }
  return nullptr;
}

GateInfo* GameData::getGateInfo(int level) const {
  return (level >= 0 && level < kGateLevels) ? gateInfos_[level].get() : nullptr;
}

// The highest bought level wins even if lower ones are missing. With none bought the answer is 0,
// so level 0's tap gain and bonus apply from the start, and the result is always a valid index for
// getGateInfo().
int GameData::getCurrentGateLevel() const {
  const UserData* user = UserData::getInstance();
  for (int level = kGateLevels - 1; level >= 0; --level) {
    if (user->getGatePurchased(level)) return level;
  }
  return 0;
}

ItemInfo* GameData::getItemInfo(int facility, int position) const {
  if (facility < 0 || facility >= kFacilities || position < 0 || position >= kItemsPerFacility) return nullptr;
  return itemInfos_[facility * kItemsPerFacility + position].get();
}

CaseInfo* GameData::getNekojarashiCaseInfo(int level) const {
  return (level >= 0 && level < kCaseLevels) ? caseInfos_[level].get() : nullptr;
}

CatHistoryInfo* GameData::getCatHistory(int k) const {
  // A view is handed out only while UserData has a record for that slot, so callers must expect
  // null for an index within range too.
  if (k < 0 || k >= kHistoryViews || !UserData::getInstance()->getCatHistory(k)) return nullptr;
  return catHistoryInfos_[k].get();
}

CatDetailInfo* GameData::getCatDetailInfo(int level) const {
  return (level >= 0 && level < kCatLevels) ? catDetailInfos_[level].get() : nullptr;
}

// Counts one-time purchases only: gates, cases and items, at most 6 + 5 + 33 = 44. Facility units
// are not included.
int GameData::getPurchasedItemCount() const {
  const UserData* user = UserData::getInstance();
  int count = 0;
  for (int i = 0; i < kGateLevels; ++i) count += user->getGatePurchased(i) ? 1 : 0;
  for (int i = 0; i < kCaseLevels; ++i) count += user->getJarashiCasePurchased(i) ? 1 : 0;
  for (int f = 0; f < kFacilities; ++f) {
    for (int p = 0; p < kItemsPerFacility; ++p) count += user->getItemPurchased(f, p) ? 1 : 0;
  }
  return count;
}

std::string GameData::getShareText() const {
  const ShareData* share = InitData::getInstance()->getShareData();
  return share ? share->shareText : std::string();
}

std::string GameData::getShareUrl() const {
  const ShareData* share = InitData::getInstance()->getShareData();
  return share ? share->shareUrl : std::string();
}

unsigned long long GameData::getNumberOfMouseBorn() const {
  const UserData* user = UserData::getInstance();
  return user->getMouseCountByFacility() + user->getMouseCountByTap() + user->getBonusMouse() + user->getOtherBonus();
}

unsigned long long GameData::getNumberOfMouse() {
  UserData* user = UserData::getInstance();
  const unsigned long long born = getNumberOfMouseBorn();
  const unsigned long long spent = user->getPaidMouse() + user->getMouseEatenByCat();
  // The counts are unsigned, so 5 born less 8 spent would wrap to a huge number instead of going
  // negative.
  if (born < spent) return 0;
  const unsigned long long current = born - spent;
  // Reading the count is what raises the record, so getNumberOfRecord() can lag behind until this
  // method is called.
  if (current > user->getNumberOfRecord()) user->setNumberOfRecord(current);
  return current;
}

unsigned long long GameData::getNumberOfMouseEatenByCat() const { return UserData::getInstance()->getMouseEatenByCat(); }
unsigned long long GameData::getNumberOfRecord() const { return UserData::getInstance()->getNumberOfRecord(); }
unsigned long long GameData::getTapCount() const { return UserData::getInstance()->getTapCount(); }
unsigned long long GameData::getMouseCountByTap() const { return UserData::getInstance()->getMouseCountByTap(); }
int64_t GameData::getDayMouseBornFirst() const { return UserData::getInstance()->getDayMouseBornFirst(); }

double GameData::getTotalMpsWithoutBoost() const {
  double total = 0.0;
  // Each facility's rate already includes the current gate's bonus, so it must not be multiplied
  // in again here.
  for (int i = 0; i < kFacilities; ++i) total += facilityInfos_[i]->getTotalMps();
  return boundedRate(total);
}

double GameData::getTotalMps() const {
  double total = getTotalMpsWithoutBoost();
  // Running boosts multiply each other: bonuses of 2 and 3 together give 6 times the rate.
  if (incentiveShare_->inBonusTime()) total *= incentiveShare_->getBonus();
  if (mpsBoost_->inBonusTime()) total *= mpsBoost_->getBonus();
  return boundedRate(total);
}

void GameData::elapse(float dt) {
  // Written as a negation so that a NaN step is rejected along with zero and negative ones.
  if (!(dt > 0)) return;
  // The carry keeps slow production from being lost to rounding. At 2.5 a second and steps of 0.5,
  // the first frame makes 1.25, credits 1 and carries 0.25; the next makes 1.5, credits 1 and
  // carries 0.5.
  const double produced = carry_ + getTotalMps() * dt;
  const unsigned long long whole = saturatingCast<unsigned long long>(produced);
  carry_ = produced - static_cast<double>(whole);
  if (!(carry_ >= 0.0 && carry_ < 1.0)) carry_ = 0.0;  // a saturated or negative total keeps no carry
  UserData* user = UserData::getInstance();
  user->setMouseCountByFacility(user->getMouseCountByFacility() + whole);
  // The timers run down after production is computed, so a boost that ends within this frame still
  // counts for the whole of it. The visit comes last and sees counts that include this frame's
  // creatures.
  incentiveShare_->elapse(dt);
  mpsBoost_->elapse(dt);
  catInfo_->update();
}

void GameData::countTap() {
  UserData* user = UserData::getInstance();
  const GateInfo* gate = getGateInfo(getCurrentGateLevel());
  user->setTapCount(user->getTapCount() + 1);
  user->setMouseCountByTap(user->getMouseCountByTap() + static_cast<unsigned long long>(gate->getIncreasePerTap()));
  // Zero means no first tap has been recorded. That tap stamps the day and saves at once; later
  // taps skip this branch and request no save here.
  if (user->getDayMouseBornFirst() == 0) {
    user->setDayMouseBornFirst(engine::Clock::nowSeconds());
    save();
  }
}

unsigned long long GameData::tapCat() {
  const CatData* cat = InitData::getInstance()->getCatData();
  // The bonus is worth catBonus seconds of the current rate, boosts included: 30 at 2.5 a second
  // gives 75. Without a cat record or any production it comes to 0 and is raised to 1, so a tap
  // always pays something.
  unsigned long long bonus = saturatingCast<unsigned long long>((cat ? cat->catBonus : 0.0) * getTotalMps());
  if (bonus == 0) bonus = 1;
  UserData* user = UserData::getInstance();
  user->setBonusMouse(user->getBonusMouse() + bonus);
  catInfo_->removeCurrentSchedule();
  user->setCatTapCount(user->getCatTapCount() + 1);
  catInfo_->catTapExterminate();
  return bonus;
}

namespace {
// Kept outside GameData so that the sink stays set when destroyInstance() drops the singleton.
NotificationSink* g_notificationSink = nullptr;
}  // namespace

void GameData::setNotificationSink(NotificationSink* sink) { g_notificationSink = sink; }

void GameData::scheduleNotification() {
  if (!g_notificationSink) return;
  for (const NotificationRequest& request : notification_plan::makeRequests()) g_notificationSink->show(request);
}

void GameData::cancelNotification() {
  if (!g_notificationSink) return;
  for (int id : notification_plan::cancelIds()) g_notificationSink->cancel(id);
}

void GameData::save() { UserData::getInstance()->saveIfChanged(); }

void GameData::setNotificationEnable(bool enable) {
  UserData::getInstance()->setNotificationEnable(enable);
  UserData::getInstance()->saveIfChanged();
}

bool GameData::isNotificationEnable() const { return UserData::getInstance()->getNotificationEnable(); }
bool GameData::isVoiceEnable() const { return UserData::getInstance()->getVoiceEnable(); }

void GameData::changeVoiceEnable() {
  UserData::getInstance()->setVoiceEnable(!UserData::getInstance()->getVoiceEnable());
}

bool GameData::isWallAdVisibile() const { return InitData::getInstance()->getWallAdOnOff(); }
bool GameData::isInReview() const { return InitData::getInstance()->getCamo(); }
