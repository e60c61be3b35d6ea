#pragma once

#include <filesystem>
#include <optional>

namespace arvenhold::platform {

// The folder where the launcher keeps data of its own for the user, such as
// the client folders it makes for servers: $XDG_DATA_HOME/Arvenhold (default
// ~/.local/share/Arvenhold) on Linux, %LOCALAPPDATA%\Arvenhold (else
// %APPDATA%\Arvenhold) on Windows. Nothing when the environment names no
// such place. Any thread; never throws.
std::optional<std::filesystem::path> userDataFolder();

// The user's home folder ($HOME, %USERPROFILE% on Windows); nothing when
// unset. Any thread; never throws.
std::optional<std::filesystem::path> homeFolder();

}  // namespace arvenhold::platform
