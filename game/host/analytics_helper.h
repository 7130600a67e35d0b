// Analytics events through the host activity.
#pragma once

class AnalyticsHelper {
 public:
  static void sendTracker(const char* category, const char* action, const char* label, int value);
};
