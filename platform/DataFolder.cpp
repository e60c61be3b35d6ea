/*
 * Derives per-user folders from environment variables alone: the names are tried in order and the
 * first one that is set and not empty wins. Nothing is created or checked on the disk, so a
 * returned path need not exist.
 */
#include "platform/DataFolder.h"

#include <cstdlib>

namespace arvenhold::platform {
namespace {

#ifdef _WIN32
// The wide variable: a user name outside the system's code page stays intact.
std::optional<std::filesystem::path> variable(const wchar_t* name) {
    if (const wchar_t* value = ::_wgetenv(name); value && *value) return std::filesystem::path(value);
    return std::nullopt;
}
#else
std::optional<std::filesystem::path> variable(const char* name) {
    // An empty variable counts as unset; otherwise the folder appended to it would become a path
    // relative to the current directory.
    if (const char* value = std::getenv(name); value && *value) return std::filesystem::path(value);
    return std::nullopt;
}
#endif

}  // namespace

std::optional<std::filesystem::path> userDataFolder() {
#ifdef _WIN32
    if (auto local = variable(L"LOCALAPPDATA")) return *local / "Arvenhold";
    if (auto roaming = variable(L"APPDATA")) return *roaming / "Arvenhold";
    return std::nullopt;
#else
    if (auto data = variable("XDG_DATA_HOME")) return *data / "Arvenhold";
    if (auto home = variable("HOME")) return *home / ".local" / "share" / "Arvenhold";
    return std::nullopt;
#endif
}

std::optional<std::filesystem::path> homeFolder() {
#ifdef _WIN32
    return variable(L"USERPROFILE");
#else
    return variable("HOME");
#endif
}

}  // namespace arvenhold::platform
