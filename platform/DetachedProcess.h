#pragma once

#include "platform/LaunchCommand.h"

namespace arvenhold::platform {

// POSIX: starts the command as a process of its own session that outlives the
// launcher. The launcher keeps no child of it (double fork), so nothing is
// left to reap. Returns true once the program has been executed; false when
// the process could not be made, the directory could not be entered or the
// program could not be executed.
bool startDetached(const LaunchCommand& command);

}  // namespace arvenhold::platform
