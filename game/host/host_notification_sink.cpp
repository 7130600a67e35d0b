/*
 * Gives GameData a sink that forwards notification requests and cancellations to
 * LocalNotification. The sink is a function static, so the pointer that install registers outlives
 * scenes.
 */
#include "game/host/host_notification_sink.h"

#include "game/host/local_notification.h"
#include "game/state/game_data.h"

HostNotificationSink* HostNotificationSink::getInstance() {
  static HostNotificationSink sink;
  return &sink;
}

void HostNotificationSink::install() { GameData::setNotificationSink(getInstance()); }

void HostNotificationSink::show(const NotificationRequest& request) {
  LocalNotification::show(&request.text, request.delay, request.id, &request.sound);
}

void HostNotificationSink::cancel(int id) { LocalNotification::cancel(id); }
