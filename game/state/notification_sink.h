// Where GameData's local notifications go: the host's bridge in the game
// (game/host/host_notification_sink.h), a recording sink in a test. The
// state only plans them (notification_plan.h).
#pragma once

#include "game/state/notification_plan.h"

class NotificationSink {
 public:
  virtual ~NotificationSink() = default;
  virtual void show(const NotificationRequest& request) = 0;
  virtual void cancel(int id) = 0;
};
