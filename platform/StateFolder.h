#pragma once

#include <filesystem>

namespace arvenhold::platform {

// The folder where the platform keeps an application's state and logs:
// $XDG_STATE_HOME/arvenhold (default ~/.local/state/arvenhold) on Linux,
// %LOCALAPPDATA%\Arvenhold on Windows. Any thread; never throws for a
// missing variable (falls back to the temporary folder).
std::filesystem::path stateFolder();

}  // namespace arvenhold::platform
