// Starts the capture's worker threads: POSIX threads with default
// attributes, detached at once, never joined. A worker reports only through
// the state word it was given (camera_scene.h).
#pragma once

#include <functional>

namespace capture_worker {

using Work = std::function<void()>;
// Starts work on a thread of its own; false (logged) when no thread could be
// made, in which case work never runs.
using Launcher = std::function<bool(Work work)>;

bool start(Work work);

// Replaces how workers start (null: POSIX threads again). Tests use it to
// refuse threads or to run the work before start() returns.
void setLauncher(Launcher launcher);

}  // namespace capture_worker
