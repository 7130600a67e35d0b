// GameData's notifications to the host activity's local notifications.
#pragma once

#include "game/state/notification_sink.h"

class HostNotificationSink : public NotificationSink {
 public:
  // The one sink of the process; install() hands it to GameData.
  static HostNotificationSink* getInstance();
  static void install();

  void show(const NotificationRequest& request) override;
  void cancel(int id) override;
};
