// Local notifications through the host activity.
#pragma once

#include <string>

class LocalNotification {
 public:
  // Shows text after delay seconds under id (a later request with the same
  // id replaces it); no sound given passes "".
  static void show(const std::string* text, int delay, int id, const std::string* sound);
  // Drops the pending notification of id; a host without the method is
  // skipped without a log line.
  static void cancel(int id);
  static void cancelAll() {}
};
