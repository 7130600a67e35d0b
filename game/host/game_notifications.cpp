// GameData's local notifications reach the host here, beside the bridges,
// so the state library stays free of JNI; the plan itself is
// game/state/notification_plan.
#include "game/host/local_notification.h"
#include "game/state/game_data.h"
#include "game/state/notification_plan.h"

void GameData::scheduleNotification() {
  for (const NotificationRequest& request : notification_plan::makeRequests()) {
    LocalNotification::show(&request.text, request.delay, request.id, &request.sound);
  }
}

void GameData::cancelNotification() {
  for (int id : notification_plan::cancelIds()) LocalNotification::cancel(id);
}
