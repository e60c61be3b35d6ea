#pragma once

#include <filesystem>

namespace arvenhold::platform {

// The folder that holds this user's settings of the launcher's tools:
// %APPDATA%\Arvenhold on Windows, ($XDG_CONFIG_HOME or ~/.config)/arvenhold
// elsewhere (relative to the working folder when neither variable is set).
// Any thread; does not create the folder.
std::filesystem::path userSettingsFolder();

// The folder of the machine's settings, which an administrator or a package
// provides for every user: /etc/arvenhold; empty on Windows, which has none.
// Any thread; does not look whether the folder exists.
std::filesystem::path systemSettingsFolder();

}  // namespace arvenhold::platform
