// A write to the writable directory failed (a full or read-only disk): the
// failure is logged every time and reported to the player once per
// process, through the listener the application sets (a host dialog). Play
// goes on; what could not be stored stays in memory and the next save
// tries again.
#pragma once

#include <functional>

namespace storage_notice {

using Listener = std::function<void()>;

// Main thread. Replaces the listener; null removes it.
void setListener(Listener listener);
// Logs what could not be written; the first report of the process calls
// the listener.
void reportWriteFailure(const char* what);
// Whether the player has been told (tests).
bool given();
// Forgets that the player was told (tests).
void reset();

}  // namespace storage_notice
