/*
 * Builds the settings folder paths from environment variables and fixed names, without touching
 * the disk.
 */
#include "platform/SettingsFolder.h"

#include <cstdlib>

namespace arvenhold::platform {

#ifdef _WIN32

std::filesystem::path userSettingsFolder() {
    const wchar_t* appData = ::_wgetenv(L"APPDATA");
    // An empty APPDATA counts as unset.
    return std::filesystem::path(appData && *appData ? appData : L".") / "Arvenhold";
}

std::filesystem::path systemSettingsFolder() { return {}; }

#else

std::filesystem::path userSettingsFolder() {
    // An empty XDG_CONFIG_HOME falls through to HOME; with HOME at /home/user the result is
    // /home/user/.config/arvenhold.
    if (const char* configHome = std::getenv("XDG_CONFIG_HOME"); configHome && *configHome)
        return std::filesystem::path(configHome) / "arvenhold";
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home && *home ? home : ".") / ".config" / "arvenhold";
}

std::filesystem::path systemSettingsFolder() { return "/etc/arvenhold"; }

#endif

}  // namespace arvenhold::platform
