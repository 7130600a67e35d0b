#include "game/state/photo_retake_info.h"

#include <algorithm>
#include <ctime>

#include "game/state/init_data.h"
#include "game/state/user_data.h"
#include "platform/engine/clock.h"

namespace {

const PhotoShareData* data() { return InitData::getInstance()->getPhotoShareData(); }

// Local 12:00:00 of t's calendar day, or of the next day when t is at 12:00
// or later. Daylight saving is left to mktime and the next day is built on
// the calendar, so noon is noon on the wall clock all year.
int64_t nextLocalNoon(int64_t t) {
  const std::time_t value = static_cast<std::time_t>(t);
  std::tm tm{};
  if (!localtime_r(&value, &tm)) return t;
  const bool afternoon = tm.tm_hour >= 12;
  tm.tm_hour = 12;
  tm.tm_min = 0;
  tm.tm_sec = 0;
  if (afternoon) tm.tm_mday += 1;  // mktime normalises the date
  tm.tm_isdst = -1;
  const std::time_t noon = std::mktime(&tm);
  return noon == static_cast<std::time_t>(-1) ? t : static_cast<int64_t>(noon);
}

}  // namespace

std::string PhotoRetakeInfo::getTitle() const { return data() ? data()->photoShareTitle : std::string(); }

std::string PhotoRetakeInfo::getDesc() const { return data() ? data()->photoShareDesc : std::string(); }

bool PhotoRetakeInfo::isRetakeEnable() const { return UserData::getInstance()->getRetakeEnable(); }

int64_t PhotoRetakeInfo::getTimeLimit() const {
  const int64_t now = engine::Clock::nowSeconds();
  const int64_t t = UserData::getInstance()->getPhotoRetakeTime();
  const int64_t limit = t + (data() ? data()->photoInvalidTime : 0);
  if (now > limit) return 0;
  return std::min(limit, nextLocalNoon(t)) - now;
}

bool PhotoRetakeInfo::canRetake() const { return getTimeLimit() <= 0 || isRetakeEnable(); }

void PhotoRetakeInfo::retakeEnd() {
  UserData* user = UserData::getInstance();
  if (getTimeLimit() <= 0) user->setPhotoRetakeTime(engine::Clock::nowSeconds());
  user->setRetakeEnable(false);
  user->saveIfChanged();
}

void PhotoRetakeInfo::completed() {
  UserData::getInstance()->setRetakeEnable(true);
  UserData::getInstance()->saveIfChanged();
}
