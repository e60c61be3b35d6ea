/*
 * Asks the system for the path of the running executable and returns its parent directory, through
 * GetModuleFileNameW on Windows and the /proc/self/exe link elsewhere.
 */
#include "platform/ExecutableLocation.h"

#ifdef _WIN32
#include <windows.h>

#include <stdexcept>
#include <string>
#endif

namespace arvenhold::platform {

#ifdef _WIN32

std::filesystem::path executableDirectory() {
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) throw std::runtime_error("GetModuleFileNameW failed");
        // A name that was cut off returns the whole buffer size, so only a smaller length proves
        // it complete: with 260 characters of room, 259 is accepted and 260 leads to a retry with
        // 520.
        if (length < buffer.size()) {
            buffer.resize(length);
            return std::filesystem::path(buffer).parent_path();
        }
        // The name was cut off: try again with room for a longer one.
        buffer.resize(buffer.size() * 2);
    }
}

#else

std::filesystem::path executableDirectory() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

#endif

}  // namespace arvenhold::platform
