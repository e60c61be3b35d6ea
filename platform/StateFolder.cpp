#include "platform/StateFolder.h"

#include <cstdlib>

namespace arvenhold::platform {

std::filesystem::path stateFolder() {
#ifdef _WIN32
    // The wide variable: a user name outside the system's code page stays intact.
    if (const wchar_t* local = ::_wgetenv(L"LOCALAPPDATA"); local && *local)
        return std::filesystem::path(local) / "Arvenhold";
    return std::filesystem::temp_directory_path() / "Arvenhold";
#else
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state)
        return std::filesystem::path(state) / "arvenhold";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".local" / "state" / "arvenhold";
    return std::filesystem::temp_directory_path() / "arvenhold";
#endif
}

}  // namespace arvenhold::platform
