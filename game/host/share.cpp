#include "game/host/share.h"

void Share::callListener(ShareResult r) {
  if (!listenerTarget_ || !listener_) return;
  auto listener = listener_;  // the listener may replace itself
  listener(this, r);
}
