// What the local notifications of a background entry are: one per planned
// cat visit (the first ones, as many as toys are held, announce the toy),
// forecasts of what offline production will afford, and a come-back
// reminder. Pure planning; GameData hands the requests to the host.
//
// Ids: 100-299 toy visits, 300-999 other visits, 1000-1003 forecasts,
// 0 the reminder. The visit counts are bounded so the ranges never meet.
#pragma once

#include <string>
#include <vector>

struct NotificationRequest {
  std::string text;
  int delay = 0;  // seconds from now
  int id = 0;
  std::string sound;  // empty: the default sound
};

namespace notification_plan {

constexpr int kToyVisitFirstId = 100;
constexpr int kToyVisitMax = 200;
constexpr int kVisitFirstId = 300;
constexpr int kVisitMax = 700;
constexpr int kNextFacilityId = 1000;
constexpr int kNextGateId = 1001;
constexpr int kRecordId = 1002;
constexpr int kPowerOfTenId = 1003;
constexpr int kReminderId = 0;

// The requests for now (nothing when notifications are switched off).
std::vector<NotificationRequest> makeRequests();
// The ids to cancel on the way back, in order.
std::vector<int> cancelIds();

}  // namespace notification_plan
