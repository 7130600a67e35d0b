/*
 * Plans the notifications from the stored visits and from the creature count carried forward at
 * the offline rate. makeRequests() adds visits first, then forecasts, then the reminder, and it
 * leaves early when nothing is produced offline. cancelIds() keeps no record of what was
 * requested: it derives the ids again from the toys held and the plan's size when it is called.
 */
#include "game/state/notification_plan.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "game/state/game_data.h"
#include "game/state/init_data.h"
#include "game/state/saturate.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"

namespace notification_plan {

namespace {

const char* const kToyVisitText = "往復ビンタマシーン起動！REZEを追い払いました！";
const char* const kToyVisitSound = "cat_play";
const char* const kVisitText = "REZE襲来！あなたの種（MUB）を守らねば！！";
const char* const kVisitSound = "pimroy_help";
const char* const kNextFacilityText = "次のMUB施設が購入可能になりそうです！";
const char* const kNextGateText = "MUBの巣窟をバージョンUPできそうです！";
const char* const kRecordText = "MUBの数が過去最高を記録しそうです！";
const char* const kPowerOfTenText = "遂にMUBが%llu匹に達しそうです！さすがMUB主！";
const char* const kReminderText = "MUB達が顔をそろえて、お待ちしてます！";

// A delay beyond INT_MAX seconds is held there instead of wrapping in the cast.
int clampDelay(int64_t seconds) { return seconds > INT_MAX ? INT_MAX : static_cast<int>(seconds); }

int toysHeld() { return std::max(0, UserData::getInstance()->getNekojarashiCount()); }

// Visits already past are skipped before counting, so they take no toy and no id. With 2 toys and
// visits at now-5, now+10, now+20 and now+30, the second and third get ids 100 and 101 and the
// last gets 300.
void addVisits(std::vector<NotificationRequest>& out, int64_t now) {
  const int toys = toysHeld();
  int announced = 0;  // visits with a future time, in plan order
  int toyVisits = 0;
  int plainVisits = 0;
  for (const CatSchedule& visit : GameData::getInstance()->getCatInfo()->getSchedules()) {
    const int64_t delay = visit.time - now;
    if (delay < 0) continue;
    // The count goes on past kToyVisitMax: with 250 toys, future visits 201 to 250 get no request
    // at all rather than the text of a visit without a toy.
    if (announced++ < toys) {
      if (toyVisits < kToyVisitMax) {
        out.push_back({kToyVisitText, clampDelay(delay), kToyVisitFirstId + toyVisits++, kToyVisitSound});
      }
    } else if (plainVisits < kVisitMax) {
      out.push_back({kVisitText, clampDelay(delay), kVisitFirstId + plainVisits++, kVisitSound});
    }
  }
}

// The smallest power of ten above x; false when it does not fit 64 bits.
bool powerOfTenAbove(unsigned long long x, unsigned long long* power) {
  unsigned long long p = 1;
  while (p <= x) {
    // Tested before multiplying, so p cannot wrap. The largest power reached is 10^19; for x at or
    // above that the answer is false.
    if (p > ULLONG_MAX / 10) return false;
    p *= 10;
  }
  *power = p;
  return true;
}

}  // namespace

std::vector<NotificationRequest> makeRequests() {
  std::vector<NotificationRequest> out;
  UserData* user = UserData::getInstance();
  if (!user->getNotificationEnable()) return out;
  GameData* game = GameData::getInstance();
  const InactiveInfo* inactive = InitData::getInstance()->getInactiveInfo();
  const double rate = inactive ? inactive->inactiveMpsRate : 0.0;
  const int64_t horizon = inactive ? inactive->inactiveValidTime : 0;
  addVisits(out, engine::Clock::nowSeconds());

  const unsigned long long c = game->getNumberOfMouse();
  const double b = game->getTotalMps() * rate;  // offline creatures per second
  // Written as a negation so that NaN leaves here too. The visits already added are still
  // returned, but without forecasts or the reminder.
  if (!(b > 0)) return out;
  auto forecast = [&](unsigned long long target, int id, const std::string& text) {
    if (target <= c) return;
    const double t = static_cast<double>(target - c) / b;
    // With c = 100, b = 2 and a target of 400, t is 150 seconds, and the request is made only when
    // the horizon is longer than that.
    if (t < static_cast<double>(horizon)) out.push_back({text, saturatingCast<int>(t), id, ""});
  };

  const FacilityInfo* highest = game->getHighestFacilityInfo();
  // When no facility is owned, the next one is looked up as id 0.
  if (const FacilityInfo* next = game->getFacilityInfo(highest ? highest->getId() + 1 : 0)) {
    forecast(next->getPrice(), kNextFacilityId, kNextFacilityText);
  }
  if (const GateInfo* gate = game->getGateInfo(game->getCurrentGateLevel() + 1)) {
    forecast(gate->getPrice(), kNextGateId, kNextGateText);
  }
  forecast(user->getNumberOfRecord(), kRecordId, kRecordText);
  unsigned long long target = 0;
  // The search starts from the count expected after 10000 seconds, which passes over powers that
  // are close. With c = 50 and b = 1 that count is 10050, so the target is 100000 and not 100.
  if (powerOfTenAbove(saturatingCast<unsigned long long>(static_cast<double>(c) + b * 10000.0), &target)) {
    char text[256];
    std::snprintf(text, sizeof text, kPowerOfTenText, target);
    forecast(target, kPowerOfTenId, text);
  }
  out.push_back({kReminderText, clampDelay(horizon), kReminderId, ""});
  return out;
}

std::vector<int> cancelIds() {
  std::vector<int> ids;
  const int toys = toysHeld();
  const int planned = static_cast<int>(
      std::min<size_t>(GameData::getInstance()->getCatInfo()->getSchedules().size(), static_cast<size_t>(INT_MAX)));
  // Three toys and five planned visits give 100 to 102, then 300 and 301, then the fixed ids.
  for (int k = 0; k < std::min(toys, kToyVisitMax); ++k) ids.push_back(kToyVisitFirstId + k);
  const int plain = planned > toys ? planned - toys : 0;
  for (int k = 0; k < std::min(plain, kVisitMax); ++k) ids.push_back(kVisitFirstId + k);
  for (int id : {kNextFacilityId, kNextGateId, kRecordId, kPowerOfTenId, kReminderId}) ids.push_back(id);
  return ids;
}

}  // namespace notification_plan
