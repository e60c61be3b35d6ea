#pragma once

#include <filesystem>

namespace arvenhold::platform {

// The folder that holds this user's settings of the launcher's tools:
// %APPDATA%\Arvenhold on Windows, ($XDG_CONFIG_HOME or ~/.config)/arvenhold
// elsewhere (relative to the working folder when neither variable is set).
// Any thread; does not create the folder.
std::filesystem::path userSettingsFolder();

}  // namespace arvenhold::platform
